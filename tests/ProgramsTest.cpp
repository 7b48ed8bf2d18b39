// What the three programs share, one table of cases over them: the usage
// line, inputs that cannot be opened, outputs that cannot be created, an
// output that is the input (by its path, a hard link or a symbolic link), a
// full disk and a standard output that cannot be written. Each case gives the
// exit status, the exact standard error and standard output, and what is left
// in the folder the run worked in.
//
// Each run works in a folder holding `in` (the program's input: the shipped
// sample, coded or plain), `hard`, a hard link to it, and `soft`, a symbolic
// link to it. In arguments and messages "{}" stands for that folder's path,
// with its closing slash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

enum class Program { DECODE, LIST, ENCODE };

std::string binaryOf(Program program) {
    switch (program) {
        case Program::DECODE:
            return QUORLE_BINARY;
        case Program::LIST:
            return QUORLE_LIST_BINARY;
        case Program::ENCODE:
            return QUORLE_ENCODE_BINARY;
    }
    return "";
}

std::string nameOf(Program program) {
    switch (program) {
        case Program::DECODE:
            return "quorle";
        case Program::LIST:
            return "quorle_list";
        case Program::ENCODE:
            return "quorle_encode";
    }
    return "";
}

std::string samplePath(const std::string& name) {
    return std::string(QUORLE_SOURCE_DIR) + "/samples/" + name;
}

// The program's input, and what a run that succeeds writes from it.
Bytes inputOf(Program program) {
    return readFileBytes(samplePath(program == Program::ENCODE ? "sample.txt" : "sample.coded"));
}

Bytes resultOf(Program program) {
    return readFileBytes(samplePath(program == Program::ENCODE ? "sample.coded" : "sample.txt"));
}

const std::string DECODE_USAGE = "usage: quorle <file in> <file out>\n";
const std::string LIST_USAGE = "usage: quorle-list [options] <coded file>\n";
const std::string ENCODE_USAGE =
    "usage: quorle-encode [options] <file in> <file out> | -c <file in>\n";
const std::string STANDARD_OUTPUT_FAILED = "error : unable to write to standard output.\n";

// quorle's lines stand as they are; the other programs end theirs with the
// system's reason for the failure, if it gave one.
std::string withReason(Program program, const std::string& line, int error) {
    if (program == Program::DECODE) {
        return line;
    }
    return line.substr(0, line.size() - 2) + ": " + std::strerror(error) + ".\n";
}

// What standard output holds when it is not /dev/full.
enum class Printed {
    NOTHING,
    FAILED_WRITE_REPORT,  // the four report lines: the input's size, -1 bytes out
};

struct Case {
    const char* what;
    Program program;
    std::vector<std::string> args;
    int exitStatus = 1;
    std::string err = "";
    Printed printed = Printed::NOTHING;
    bool standardOutputFull = false;  // standard output is /dev/full
    // The one file the run adds to the folder, holding what a run that
    // succeeds writes; none when empty.
    std::string output = "";
    mode_t inputMode = 0644;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << nameOf(c.program) << ": " << c.what;
}

std::string inFolder(std::string text, const std::string& folder) {
    for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) {
        text.replace(at, 2, folder);
        at += folder.size();
    }
    return text;
}

// The program's argv, "{}" in its arguments standing for `folder`.
std::vector<std::string> argvIn(Program program, const std::vector<std::string>& args,
                                const std::string& folder) {
    std::vector<std::string> argv{binaryOf(program)};
    for (const std::string& arg : args) {
        argv.push_back(inFolder(arg, folder));
    }
    return argv;
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The report of a run whose output could not be written; time and rate vary.
std::regex failedWriteReport(size_t inputBytes) {
    return std::regex(std::to_string(inputBytes) +
                      " characters input\\.\n-1 characters output\\.\n[0-9.e+-]+ seconds\\.\n"
                      "(\\?|-?[0-9.e+]+) characters per second\\.\n");
}

class Programs : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(Programs, StatusMessagesAndWhatIsLeft) {
    const Case& c = GetParam();
    TempDir dir;
    const std::string folder = dir.path("");
    const Bytes input = inputOf(c.program);
    const std::string inputPath = dir.write("in", input);
    std::filesystem::create_hard_link(inputPath, dir.path("hard"));
    std::filesystem::create_symlink(inputPath, dir.path("soft"));
    ::chmod(inputPath.c_str(), c.inputMode);

    const std::vector<std::string> argv = argvIn(c.program, c.args, folder);
    ProgramRun run;
    if (c.standardOutputFull) {
        std::string script = "exec";
        for (const std::string& arg : argv) {
            script.append(" ").append(quoted(arg));
        }
        run = runShell(script + " >/dev/full");
    } else {
        run = runProgram(argv);
    }

    EXPECT_EQ(run.exitStatus, c.exitStatus) << "signal " << run.signal;
    EXPECT_EQ(run.err, inFolder(c.err, folder));
    if (c.printed == Printed::FAILED_WRITE_REPORT) {
        EXPECT_TRUE(std::regex_match(run.out, failedWriteReport(input.size()))) << run.out;
    } else {
        EXPECT_EQ(run.out, "");
    }
    std::set<std::string> names{"in", "hard", "soft"};
    if (!c.output.empty()) {
        names.insert(c.output);
        EXPECT_EQ(readFileBytes(dir.path(c.output)), resultOf(c.program));
    }
    EXPECT_EQ(namesIn(folder), names);
    EXPECT_EQ(readFileBytes(inputPath), input);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("soft")));
}

namespace {

using enum Program;

std::vector<Case> usageCases() {
    return {
        {"no arguments", DECODE, {}, 1, DECODE_USAGE},
        {"one path", DECODE, {"{}out"}, 1, DECODE_USAGE},
        {"no arguments", LIST, {}, 1, LIST_USAGE},
        {"two paths", LIST, {"{}in", "{}out"}, 1, LIST_USAGE},
        {"no arguments", ENCODE, {}, 1, ENCODE_USAGE},
        {"one path", ENCODE, {"{}in"}, 1, ENCODE_USAGE},
        {"wide and one path", ENCODE, {"--wide", "{}in"}, 1, ENCODE_USAGE},
        {"three paths", ENCODE, {"{}in", "{}out", "{}more"}, 1, ENCODE_USAGE},
        {"one path to standard output and another",
         ENCODE,
         {"-c", "{}in", "{}out"},
         1,
         ENCODE_USAGE},
    };
}

std::vector<Case> openCases() {
    std::vector<Case> cases;
    for (const Program program : {DECODE, LIST, ENCODE}) {
        const bool hasOutput = program != LIST;
        for (const auto& [what, path] :
             {std::pair{"missing input", "{}missing"}, {"a directory as input", "{}"}}) {
            std::vector<std::string> args{path};
            if (hasOutput) {
                args.push_back("{}out");
            }
            cases.push_back(
                {what, program, args, 1,
                 withReason(program,
                            std::string("error : unable to open file '") + path + "' for input.\n",
                            path == std::string("{}") ? EISDIR : ENOENT)});
        }
    }
    for (const Program program : {DECODE, ENCODE}) {
        for (const auto& [what, path, error] :
             {std::tuple{"a directory as output", "{}", EISDIR},
              {"output in a missing directory", "{}no/such/dir/out", ENOENT}}) {
            cases.push_back(
                {what,
                 program,
                 {"{}in", path},
                 1,
                 withReason(program,
                            std::string("error : unable to open output file '") + path + "'.\n",
                            error)});
        }
    }
    return cases;
}

// The input named again as the output, writable or not: refused, the input
// untouched.
std::vector<Case> sameFileCases() {
    std::vector<Case> cases;
    for (const Program program : {DECODE, ENCODE}) {
        for (const mode_t mode : {0644U, 0444U}) {
            for (const auto& [what, readOnlyWhat, path] :
                 {std::tuple{"output is the input", "output is the read-only input", "{}in"},
                  {"output is a hard link to the input",
                   "output is a hard link to the read-only input", "{}hard"},
                  {"output is a symbolic link to the input",
                   "output is a symbolic link to the read-only input", "{}soft"}}) {
                Case c{mode == 0644U ? what : readOnlyWhat,
                       program,
                       {"{}in", path},
                       1,
                       std::string("error : input and output are the same file '") + path + "'.\n"};
                c.inputMode = mode;
                cases.push_back(c);
            }
        }
    }
    return cases;
}

// A write that fails is never a success. The decoder reports what it read,
// and -1 for what it wrote; the encoder reports nothing. A report, help or
// version that could not be written is a failure too: the output file is in
// place then, only its report was lost.
std::vector<Case> failedWriteCases() {
    const std::string fullDisk = "error : unable to write output file '/dev/full'.\n";
    Case decodeFull{"full disk", DECODE, {"{}in", "/dev/full"}, 1, fullDisk};
    decodeFull.printed = Printed::FAILED_WRITE_REPORT;
    std::vector<Case> cases{
        decodeFull,
        {"full disk", ENCODE, {"{}in", "/dev/full"}, 1, withReason(ENCODE, fullDisk, ENOSPC)}};
    for (Case c : std::vector<Case>{
             {"report to a full standard output", DECODE, {"{}in", "{}out"}},
             {"listing to a full standard output", LIST, {"{}in"}},
             {"help to a full standard output", LIST, {"--help"}},
             {"version to a full standard output", LIST, {"--version"}},
             {"report to a full standard output", ENCODE, {"{}in", "{}coded"}},
             {"help to a full standard output", ENCODE, {"--help"}},
             {"version to a full standard output", ENCODE, {"--version"}},
         }) {
        c.exitStatus = 1;
        c.err = withReason(c.program, STANDARD_OUTPUT_FAILED, ENOSPC);
        c.standardOutputFull = true;
        if (c.args.size() == 2) {
            c.output = c.args[1].substr(2);
        }
        cases.push_back(c);
    }
    return cases;
}

// A test's name: the program's and what the case is.
template <typename Run>
std::string caseName(const testing::TestParamInfo<Run>& info) {
    std::string name = nameOf(info.param.program) + "_";
    for (const char* p = info.param.what; *p != '\0'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Usage, Programs, testing::ValuesIn(usageCases()), caseName<Case>);
INSTANTIATE_TEST_SUITE_P(Open, Programs, testing::ValuesIn(openCases()), caseName<Case>);
INSTANTIATE_TEST_SUITE_P(SameFile, Programs, testing::ValuesIn(sameFileCases()), caseName<Case>);
INSTANTIATE_TEST_SUITE_P(FailedWrite, Programs, testing::ValuesIn(failedWriteCases()),
                         caseName<Case>);

// A program started with some of its standard descriptors closed (by a
// daemon, a cron job) runs as with them open on /dev/null: closing one
// changes nothing but that its text is gone. Without that, the first file
// opened takes the closed descriptor, and the messages or the report are
// written into it. Each program runs once to success and once to a failure
// after its output is open, with each descriptor closed, and 0 with 1 or 2.
namespace {

struct ClosedRun {
    Program program;
    bool succeeds;
    std::vector<int> closed;  // descriptors
};

void PrintTo(const ClosedRun& c, std::ostream* os) {
    *os << nameOf(c.program) << (c.succeeds ? " succeeding" : " failing") << ", closed:";
    for (const int fd : c.closed) {
        *os << " " << fd;
    }
}

bool isClosed(const ClosedRun& c, int fd) {
    return std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end();
}

// What a run leaves: its status, standard output and error, the report's
// time and rate left out, and its output file.
struct Outcome {
    int exitStatus;
    std::string out;
    std::string err;
    Bytes output;
};

std::string withoutTimes(const std::string& text) {
    return std::regex_replace(text, std::regex("[0-9.e+-]+ seconds\\.\n[^\n]*\n"), "");
}

// The run of `c` in `dir`, with the descriptors `closed` closed.
Outcome runIn(const TempDir& dir, const ClosedRun& c, const std::vector<int>& closed) {
    std::string script = "cd " + quoted(dir.path("")) + " && ";
    std::string args;
    switch (c.program) {
        case Program::DECODE:
            args = c.succeeds ? "in out" : "cut out";
            break;
        case Program::LIST:
            args = c.succeeds ? "in" : "header-cut";
            break;
        case Program::ENCODE:
            script += c.succeeds ? "" : "ulimit -f 8 && ";
            args = c.succeeds ? "in out" : "big out";
            break;
    }
    script += "exec " + quoted(binaryOf(c.program)) + " " + args;
    for (const int fd : closed) {
        script += " " + std::to_string(fd) + ">&-";
    }
    const ProgramRun run = runShell(script);
    const Bytes output =
        std::filesystem::exists(dir.path("out")) ? readFileBytes(dir.path("out")) : Bytes{};
    std::filesystem::remove(dir.path("out"));
    return {run.exitStatus, withoutTimes(run.out), withoutTimes(run.err), output};
}

class ProgramsWithClosedDescriptors : public testing::TestWithParam<ClosedRun> {};

}  // namespace

TEST_P(ProgramsWithClosedDescriptors, RunAsWithThemOnDevNull) {
    const ClosedRun& c = GetParam();
    TempDir dir;
    const Bytes input = inputOf(c.program);
    dir.write("in", input);
    dir.write("cut", Bytes(input.begin(), input.begin() + 200));  // inside the body
    dir.write("header-cut", Bytes(input.begin(), input.begin() + 3));
    Bytes big;  // its coded file passes the 4 KiB of `ulimit -f 8`
    for (int i = 0; i < 40; ++i) {
        big.insert(big.end(), input.begin(), input.end());
    }
    dir.write("big", big);

    const Outcome reference = runIn(dir, c, {});
    const Outcome run = runIn(dir, c, c.closed);
    EXPECT_EQ(run.exitStatus, reference.exitStatus);
    EXPECT_EQ(run.output, reference.output);
    if (!isClosed(c, 1)) {
        EXPECT_EQ(run.out, reference.out);
    }
    if (!isClosed(c, 2)) {
        EXPECT_EQ(run.err, reference.err);
    }
}

namespace {

std::vector<ClosedRun> closedRuns() {
    std::vector<ClosedRun> runs;
    for (const Program program : {DECODE, LIST, ENCODE}) {
        for (const bool succeeds : {true, false}) {
            for (const std::vector<int>& closed :
                 std::vector<std::vector<int>>{{0}, {1}, {2}, {0, 1}, {0, 2}}) {
                runs.push_back({program, succeeds, closed});
            }
        }
    }
    return runs;
}

// Valgrind does not start without its standard error: the memcheck run
// leaves out the cases whose names end in "_2_closed".
std::string closedRunName(const testing::TestParamInfo<ClosedRun>& info) {
    std::string name = nameOf(info.param.program) + (info.param.succeeds ? "_ok" : "_failing");
    for (const int fd : info.param.closed) {
        name += "_" + std::to_string(fd);
    }
    return name + "_closed";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(ClosedStandardDescriptors, ProgramsWithClosedDescriptors,
                         testing::ValuesIn(closedRuns()), closedRunName);

// Each option of quorle-encode and quorle-list, with an argument that is
// right and one that is wrong, and quorle, which has none: its arguments are
// paths as they stand. Each run works in a folder holding `in` (the shipped
// sample, coded or plain) and `cut` (its first three bytes); "{}" stands for
// the folder, as above.
namespace {

// What a stream holds after the run.
enum class Text {
    NOTHING,
    REPORT,   // the four report lines of the sample
    HELP,     // the help: the usage line first
    VERSION,  // the program's name and version
    LISTING,  // what quorle-list prints for the sample
    RESULT,   // what the program makes of the sample: the coded file
    WIDE,     // the sample coded in 16-bit symbols
    LINE,     // the line given
};

struct OptionRun {
    const char* what;
    Program program;
    std::vector<std::string> args;
    int exitStatus;
    Text out;
    Text err;
    std::string line = "";    // the line of Text::LINE, on standard error
    std::string output = "";  // the file that then holds Text::RESULT
    std::string input = "";   // standard input, a file of the folder
};

void PrintTo(const OptionRun& c, std::ostream* os) {
    *os << nameOf(c.program) << ": " << c.what;
}

class ProgramsOptions : public testing::TestWithParam<OptionRun> {};

std::string run(Program program, const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv{binaryOf(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, input).out;
}

void expectText(Text text, const std::string& got, const OptionRun& c, const std::string& folder) {
    const std::string version = "quorle-list [0-9]+\\.[0-9]+\\.[0-9]+\n";
    switch (text) {
        case Text::NOTHING:
            EXPECT_EQ(got, "");
            return;
        case Text::REPORT:
            EXPECT_TRUE(std::regex_match(
                got,
                std::regex(std::to_string(inputOf(c.program).size()) + " characters input\\.\n" +
                           std::to_string(resultOf(c.program).size()) +
                           " characters output\\.\n[0-9.e+-]+ seconds\\.\n.*\n")))
                << got;
            return;
        case Text::HELP:
            EXPECT_EQ(got.substr(0, got.find('\n') + 1),
                      c.program == Program::LIST ? LIST_USAGE : ENCODE_USAGE);
            EXPECT_EQ(got, run(c.program, {"--help"}, ""));
            return;
        case Text::VERSION:
            EXPECT_TRUE(std::regex_match(
                got, std::regex(c.program == Program::LIST ? version
                                                           : "quorle-encode" + version.substr(11))))
                << got;
            return;
        case Text::LISTING:
            EXPECT_NE(got, "");
            EXPECT_EQ(got, run(Program::LIST, {samplePath("sample.coded")}, ""));
            return;
        case Text::RESULT: {
            const Bytes result = resultOf(c.program);
            EXPECT_EQ(got, std::string(result.begin(), result.end()));
            return;
        }
        case Text::WIDE: {
            ASSERT_FALSE(got.empty());
            EXPECT_TRUE(got[0] & 0x08) << "WIDE_SYMBOLS";
            TempDir dir;
            const std::string coded = dir.write("wide", Bytes(got.begin(), got.end()));
            EXPECT_EQ(runProgram({QUORLE_BINARY, coded, dir.path("decoded")}).exitStatus, 0);
            EXPECT_EQ(readFileBytes(dir.path("decoded")), inputOf(c.program));
            return;
        }
        case Text::LINE:
            EXPECT_EQ(got, inFolder(c.line, folder) + "\n");
            return;
    }
}

}  // namespace

TEST_P(ProgramsOptions, EachOptionRightAndWrong) {
    const OptionRun& c = GetParam();
    TempDir dir;
    const std::string folder = dir.path("");
    const Bytes input = inputOf(c.program);
    dir.write("in", input);
    dir.write("cut", Bytes(input.begin(), input.begin() + 3));
    const std::vector<std::string> argv = argvIn(c.program, c.args, folder);
    const ProgramRun run = runProgram(argv, c.input.empty() ? "" : dir.path(c.input));
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    expectText(c.out, run.out, c, folder);
    expectText(c.err, run.err, c, folder);
    std::set<std::string> names{"in", "cut"};
    if (!c.output.empty()) {
        names.insert(c.output);
        EXPECT_EQ(readFileBytes(dir.path(c.output)), resultOf(c.program));
    }
    EXPECT_EQ(namesIn(folder), names);
}

namespace {

std::vector<OptionRun> optionRuns() {
    using enum Text;
    auto takesNone = [](const std::string& name) {
        return "error : option '--" + name + "' takes no argument.";
    };
    std::vector<OptionRun> runs{
        {"-w", ENCODE, {"-wqc", "{}in"}, 0, WIDE, NOTHING},
        {"--wide with an argument",
         ENCODE,
         {"--wide=1", "{}in", "{}out"},
         1,
         NOTHING,
         LINE,
         takesNone("wide")},
        {"-c", ENCODE, {"-c", "{}in"}, 0, RESULT, REPORT},
        {"--stdout with a standard input",
         ENCODE,
         {"--stdout", "-"},
         0,
         RESULT,
         REPORT,
         "",
         "",
         "in"},
        {"-c with an argument",
         ENCODE,
         {"--stdout=x", "{}in"},
         1,
         NOTHING,
         LINE,
         takesNone("stdout")},
        {"-f", ENCODE, {"-f", "{}in", "{}out"}, 0, REPORT, NOTHING, "", "out"},
        {"--force with an argument",
         ENCODE,
         {"--force=yes", "{}in", "{}out"},
         1,
         NOTHING,
         LINE,
         takesNone("force")},
        {"-q", ENCODE, {"-q", "{}in", "{}out"}, 0, NOTHING, NOTHING, "", "out"},
        {"-q with -c", ENCODE, {"-qc", "{}in"}, 0, RESULT, NOTHING},
        {"-q beside an unknown option",
         ENCODE,
         {"-qx", "{}in", "{}out"},
         1,
         NOTHING,
         LINE,
         "error : unknown option '-x'."},
        {"an unknown option grouped after a long one",
         ENCODE,
         {"--wide", "-xq", "{}in", "{}out"},
         1,
         NOTHING,
         LINE,
         "error : unknown option '-x'."},
        {"-h", ENCODE, {"-h"}, 0, HELP, NOTHING},
        {"--help with paths", ENCODE, {"{}in", "{}out", "--help"}, 0, HELP, NOTHING},
        {"--help with an argument", ENCODE, {"--help=1"}, 1, NOTHING, LINE, takesNone("help")},
        {"-V", ENCODE, {"-V"}, 0, VERSION, NOTHING},
        {"--version with an argument",
         ENCODE,
         {"--version=2"},
         1,
         NOTHING,
         LINE,
         takesNone("version")},
        {"an unknown long option",
         ENCODE,
         {"--fast", "{}in", "{}out"},
         1,
         NOTHING,
         LINE,
         "error : unknown option '--fast'."},
        {"options after the paths",
         ENCODE,
         {"{}in", "{}out", "-q"},
         0,
         NOTHING,
         NOTHING,
         "",
         "out"},
        {"-- before the paths", ENCODE, {"--", "{}in", "{}out"}, 0, REPORT, NOTHING, "", "out"},
        {"-- before an option",
         ENCODE,
         {"--", "-q", "{}out"},
         1,
         NOTHING,
         LINE,
         "error : unable to open file '-q' for input: No such file or directory."},
        {"- as the output", ENCODE, {"{}in", "-"}, 0, RESULT, REPORT},
        {"- as the input", ENCODE, {"-", "{}out"}, 0, REPORT, NOTHING, "", "out", "in"},

        {"-q", LIST, {"-q", "{}in"}, 0, NOTHING, NOTHING},
        {"-q on a damaged header",
         LIST,
         {"-q", "{}cut"},
         1,
         NOTHING,
         LINE,
         "error (0): not a huffman encoded file."},
        {"--quiet with an argument",
         LIST,
         {"--quiet=1", "{}in"},
         1,
         NOTHING,
         LINE,
         takesNone("quiet")},
        {"-h", LIST, {"-h"}, 0, HELP, NOTHING},
        {"--help with a path", LIST, {"--help", "{}in"}, 0, HELP, NOTHING},
        {"--help with an argument", LIST, {"--help=x"}, 1, NOTHING, LINE, takesNone("help")},
        {"-V", LIST, {"-V"}, 0, VERSION, NOTHING},
        {"-V with an unknown option",
         LIST,
         {"-Vz"},
         1,
         NOTHING,
         LINE,
         "error : unknown option '-z'."},
        {"-c, the encoder's",
         LIST,
         {"-c", "{}in"},
         1,
         NOTHING,
         LINE,
         "error : unknown option '-c'."},
        {"-- before the path", LIST, {"--", "{}in"}, 0, LISTING, NOTHING},
        {"-- before an option",
         LIST,
         {"--", "-q"},
         1,
         NOTHING,
         LINE,
         "error : unable to open file '-q' for input: No such file or directory."},
        {"- as the input", LIST, {"-"}, 0, LISTING, NOTHING, "", "", "in"},
        {"- and another path",
         LIST,
         {"-", "{}in"},
         1,
         NOTHING,
         LINE,
         LIST_USAGE.substr(0, LIST_USAGE.size() - 1)},

        {"-h is a path",
         DECODE,
         {"-h", "{}out"},
         1,
         NOTHING,
         LINE,
         "error : unable to open file '-h' for input."},
        {"-- is a path",
         DECODE,
         {"--", "{}in"},
         1,
         NOTHING,
         LINE,
         "error : unable to open file '--' for input."},
        {"- is a path",
         DECODE,
         {"-", "{}out"},
         1,
         NOTHING,
         LINE,
         "error : unable to open file '-' for input."},
        {"--help alone",
         DECODE,
         {"--help"},
         1,
         NOTHING,
         LINE,
         DECODE_USAGE.substr(0, DECODE_USAGE.size() - 1)},
    };
    return runs;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Options, ProgramsOptions, testing::ValuesIn(optionRuns()),
                         caseName<OptionRun>);

// The man page describes every option --help lists, by both its names, and
// no other.
TEST(ProgramsManPages, HaveTheOptionsOfTheHelp) {
    for (const Program program : {Program::LIST, Program::ENCODE}) {
        const std::string help = run(program, {"--help"}, "");
        const std::string name = program == Program::LIST ? "quorle-list" : "quorle-encode";
        const Bytes page = readFileBytes(std::string(QUORLE_SOURCE_DIR) + "/man/" + name + ".1.in");
        const std::string text(page.begin(), page.end());
        const std::regex helpLine("\n  -(.), --([a-z]+) ");
        const std::regex pageLine("\n\\.BR \\\\-(.) \", \" \\\\-\\\\-([a-z]+)\n");
        std::set<std::string> inHelp;
        for (auto it = std::sregex_iterator(help.begin(), help.end(), helpLine);
             it != std::sregex_iterator(); ++it) {
            inHelp.insert((*it)[1].str() + " " + (*it)[2].str());
        }
        std::set<std::string> inPage;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pageLine);
             it != std::sregex_iterator(); ++it) {
            inPage.insert((*it)[1].str() + " " + (*it)[2].str());
        }
        EXPECT_FALSE(inHelp.empty()) << help;
        EXPECT_EQ(inPage, inHelp) << name;
    }
}
