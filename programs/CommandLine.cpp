#include "CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>

#include "Messages.h"
#include "Version.h"

namespace quorle::cli {

namespace {

// Every argument that does not start with a dash, and "-" itself, is
// handed back in place as the "option" 1: so options and operands keep
// their order whatever POSIXLY_CORRECT says. No option takes an argument.
std::string shortOptions(const ProgramSyntax& syntax) {
    std::string text = "-";
    for (const Option& option : syntax.options) {
        text += option.shortName;
    }
    return text;
}

std::vector<option> longOptions(const ProgramSyntax& syntax) {
    std::vector<option> options;
    for (const Option& each : syntax.options) {
        options.push_back({each.longName, no_argument, nullptr, each.shortName});
    }
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

// The line for what getopt_long refused, `shortName` being its optopt. A
// short option can only be unknown, none taking an argument; a long option
// is unknown (optopt 0) or was given an argument, and is then the argument
// before optind. (A short option in a group can stand before optind.)
void reportBadOption(const ProgramSyntax& syntax, int shortName, const char* lastWord) {
    const auto known = [&](const Option& option) { return option.shortName == shortName; };
    if (shortName != 0 && std::none_of(syntax.options.begin(), syntax.options.end(), known)) {
        reportLine("error : unknown option '-" + std::string(1, static_cast<char>(shortName)) +
                   "'.");
        return;
    }
    const std::string word = lastWord;
    const std::string name = word.substr(0, word.find('='));
    reportLine(shortName != 0 ? "error : option '" + name + "' takes no argument."
                              : "error : unknown option '" + name + "'.");
}

// The operands wanted with the options given: the last option given that
// changes them decides.
size_t operandsWanted(const ProgramSyntax& syntax, const CommandLine& line) {
    int wanted = -1;
    for (const char given : line.given) {
        for (const Option& option : syntax.options) {
            if (option.shortName == given && option.operands >= 0) {
                wanted = option.operands;
            }
        }
    }
    return wanted >= 0 ? static_cast<size_t>(wanted) : syntax.operands;
}

bool operandsFit(const ProgramSyntax& syntax, const CommandLine& line) {
    const size_t wanted = operandsWanted(syntax, line);
    const size_t count = line.operands.size();
    return count == wanted || (syntax.extraOperandsIgnored && count > wanted);
}

// The options, one "  -x, --name  help" line each, the help aligned.
std::string optionLines(const ProgramSyntax& syntax) {
    size_t widest = 0;
    for (const Option& option : syntax.options) {
        widest = std::max(widest, std::string(option.longName).size());
    }
    std::string text;
    for (const Option& option : syntax.options) {
        const std::string name = option.longName;
        text += std::string("  -") + option.shortName + ", --" + name +
                std::string(widest - name.size() + 2, ' ') + option.help + "\n";
    }
    return text;
}

// The options and operands of argv into `line`; false, after its line, for
// an option refused.
bool parseOptions(const ProgramSyntax& syntax, int argc, char** argv, CommandLine& line) {
    const std::string shorts = shortOptions(syntax);
    const std::vector<option> longs = longOptions(syntax);
    opterr = 0;
    optind = 1;
    for (int got; (got = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr)) != -1;) {
        if (got == '?') {
            reportBadOption(syntax, optopt, argv[optind - 1]);
            return false;
        }
        if (got == 1) {
            line.operands.emplace_back(optarg);
        } else {
            line.given += static_cast<char>(got);
        }
    }
    line.operands.insert(line.operands.end(), argv + optind, argv + argc);
    return true;
}

bool printText(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return closeStandardOutput();
}

}  // namespace

CommandLine parseCommandLine(const ProgramSyntax& syntax, int argc, char** argv) {
    CommandLine line;
    if (syntax.options.empty()) {
        line.operands.assign(argv + std::min(argc, 1), argv + argc);
    } else if (!parseOptions(syntax, argc, argv, line)) {
        line.request = CommandLine::Request::WRONG_USAGE;
        return line;
    }
    if (line.has(HELP)) {
        line.request = CommandLine::Request::HELP;
    } else if (line.has(VERSION)) {
        line.request = CommandLine::Request::VERSION;
    } else if (!operandsFit(syntax, line)) {
        reportLine(syntax.usage);
        line.request = CommandLine::Request::WRONG_USAGE;
    }
    return line;
}

std::optional<int> statusWithoutRun(const ProgramSyntax& syntax, const CommandLine& line) {
    switch (line.request) {
        case CommandLine::Request::RUN:
            return std::nullopt;
        case CommandLine::Request::HELP:
            return printText(std::string(syntax.usage) + "\n\n" + syntax.about + "\n" +
                             optionLines(syntax))
                       ? 0
                       : 1;
        case CommandLine::Request::VERSION:
            return printText(std::string(syntax.name) + " " + QUORLE_VERSION + "\n") ? 0 : 1;
        case CommandLine::Request::WRONG_USAGE:
            break;
    }
    return 1;
}

}  // namespace quorle::cli
