// The command line of the three programs, parsed one way (getopt_long):
// options may stand anywhere until "--", after which every argument is an
// operand; "-" is an operand (standard input or output, as the program
// takes it). A program with no options, quorle, takes every argument as an
// operand as it stands, "-h" and "--" too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorle::cli {

struct Option {
    char shortName;        // -h
    const char* longName;  // --help
    const char* help;      // its line in --help, after the names
    // The operands the command takes when this option is given, in place of
    // ProgramSyntax::operands; -1 when the option does not change them.
    int operands = -1;
};

// The help and version options, which every program with options has.
inline constexpr char HELP = 'h';
inline constexpr char VERSION = 'V';

struct ProgramSyntax {
    const char* name;   // as the version line gives it
    const char* usage;  // the usage line
    const char* about;  // the lines of --help between the usage line and the options
    std::vector<Option> options;
    size_t operands;            // how many, without an option that changes it
    bool extraOperandsIgnored;  // more than `operands` are then allowed, and ignored
};

struct CommandLine {
    enum class Request { RUN, HELP, VERSION, WRONG_USAGE };
    Request request = Request::RUN;
    std::string given;  // the short names of the options given
    std::vector<std::string> operands;

    bool has(char option) const { return given.find(option) != std::string::npos; }
};

// Parses argv. A wrong command line is reported here, in one line on
// standard error: an unknown option ("error : unknown option '-x'."), an
// argument given to an option that takes none ("error : option '--help'
// takes no argument."), or the usage line for a wrong number of operands.
// --help and --version win over the operands' count.
CommandLine parseCommandLine(const ProgramSyntax& syntax, int argc, char** argv);

// Carries out a command line that asks for no run: prints the help or the
// version on standard output; the exit status then, or none for a run.
std::optional<int> statusWithoutRun(const ProgramSyntax& syntax, const CommandLine& line);

}  // namespace quorle::cli
