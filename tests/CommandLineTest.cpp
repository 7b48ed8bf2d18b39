// Runs the built quorle and checks its exit status, its standard error line,
// its standard output and the output file together. (What it shares with the
// other programs, usage and the errors of opening and writing files, is in
// ProgramsTest.cpp.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/Examples.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

ProgramRun runQuorle(const std::vector<std::string>& args) {
    std::vector<std::string> argv{QUORLE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

// The four statistics lines; time and rate vary from run to run.
std::string statisticsPattern(int64_t in, int64_t out) {
    return std::to_string(in) + " characters input\\.\n" + std::to_string(out) +
           " characters output\\.\n[0-9.e+-]+ seconds\\.\n(\\?|-?[0-9.e+]+) characters per "
           "second\\.\n";
}

void expectStatistics(const std::string& text, int64_t in, int64_t out) {
    EXPECT_TRUE(std::regex_match(text, std::regex(statisticsPattern(in, out)))) << text;
}

void expectStatistics(const ProgramRun& run, int64_t in, int64_t out) {
    expectStatistics(run.out, in, out);
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

TEST(CommandLine, DecodesTheWorkedExample) {
    TempDir dir;
    const ProgramRun run = runQuorle({dir.write("in.coded", WORKED_FILE), dir.path("out")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    expectStatistics(run, 12, 2);
    EXPECT_EQ(readFileBytes(dir.path("out")), (Bytes{'a', 'b'}));
}

TEST(CommandLine, ExtraArgumentsAreIgnored) {
    TempDir dir;
    const ProgramRun run =
        runQuorle({dir.write("in.coded", WORKED_FILE), dir.path("out"), "more", "-x"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(readFileBytes(dir.path("out")), (Bytes{'a', 'b'}));
}

TEST(CommandLine, EmptyInputGivesEmptyOutput) {
    TempDir dir;
    const ProgramRun run = runQuorle({dir.write("empty", {}), dir.path("out")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    expectStatistics(run, 0, 0);
    EXPECT_TRUE(exists(dir.path("out")));
    EXPECT_EQ(readFileBytes(dir.path("out")), Bytes{});
}

class CommandLineDecodeFailure : public testing::TestWithParam<DamagedFile> {};

TEST_P(CommandLineDecodeFailure, ErrorLineAndTheBytesBeforeIt) {
    TempDir dir;
    const ProgramRun run = runQuorle({dir.write("in.coded", GetParam().bytes), dir.path("out")});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error (" + std::to_string(GetParam().error) + "): not a huffman encoded file.\n");
    EXPECT_EQ(readFileBytes(dir.path("out")), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(DamagedFiles, CommandLineDecodeFailure, testing::ValuesIn(damagedFiles()),
                         [](const auto& info) { return testNameOf(info.param.name); });

// The output path is a file of its own when quorle starts, and a link to the
// input from right before quorle opens it: a check of the path made before the
// open is fooled, and truncating at the open would destroy the input.
TEST(CommandLine, RefusesItsInputWhenTheOutputPathIsSwitchedBeforeTheOpen) {
    TempDir dir;
    const std::string input = dir.write("in.coded", WORKED_FILE);
    const std::string output = dir.write("out", {'o', 'l', 'd'});
    std::filesystem::create_symlink(input, dir.path("link"));
    const ProgramRun run = runShell(
        "QUORLE_SWAP_PATH='" + output + "' QUORLE_SWAP_WITH='" + dir.path("link") +
        "' LD_PRELOAD='" + QUORLE_SWAP_LIBRARY +
        "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" exec '" +
        QUORLE_BINARY + "' '" + input + "' '" + output + "'");
    ASSERT_TRUE(std::filesystem::is_symlink(output)) << "the path was not switched";
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error : input and output are the same file '" + output + "'.\n");
    EXPECT_EQ(readFileBytes(input), WORKED_FILE);
}

// Standard output holds the decoded bytes alone, be it a file or a pipe, when
// the output is standard output itself; the report goes to standard error.
TEST(CommandLine, ReportStaysOutOfAnOutputOnStandardOutput) {
    TempDir dir;
    const std::string input = dir.write("in.coded", WORKED_FILE);
    for (const std::string output : {"/dev/stdout", "/dev/fd/1"}) {
        const ProgramRun toFile = runQuorle({input, output});
        const ProgramRun toPipe =
            runShell(quoted(QUORLE_BINARY) + " " + quoted(input) + " " + output + " | cat");
        for (const ProgramRun& run : {toFile, toPipe}) {
            EXPECT_EQ(run.exitStatus, 0) << output;
            EXPECT_EQ(run.out, "ab") << output;
            expectStatistics(run.err, 12, 2);
        }
    }
    // /dev/null keeps nothing that the report could spoil: it goes there as before.
    const ProgramRun toNull =
        runShell(quoted(QUORLE_BINARY) + " " + quoted(input) + " /dev/null >/dev/null");
    EXPECT_EQ(toNull.exitStatus, 0);
    EXPECT_EQ(toNull.err, "");
}

TEST(CommandLine, FailedWriteAfterADecodeErrorComesSecond) {
    TempDir dir;
    const Bytes cut = withBody(WORKED_HEADER, {0x52});
    const ProgramRun run = runQuorle({dir.write("in.coded", cut), "/dev/full"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error (0): not a huffman encoded file.\n"
              "error : unable to write output file '/dev/full'.\n");
}

TEST(CommandLine, PipesOnBothSides) {
    TempDir dir;
    Bytes padded = WORKED_FILE;
    padded.insert(padded.end(), 5000, 0xEE);  // never decoded, still counted
    const std::string input = dir.write("in.coded", padded);
    // A pipeline's status is its last command's: quorle's is kept in a file.
    const ProgramRun run =
        runShell("cat " + quoted(input) + " | { " + quoted(QUORLE_BINARY) +
                 " /dev/stdin /dev/fd/3 3>&1 >" + quoted(dir.path("stats")) + "; echo $? >" +
                 quoted(dir.path("status")) + "; } | cat >" + quoted(dir.path("out")));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFileBytes(dir.path("status")), (Bytes{'0', '\n'}));
    ProgramRun stats;
    const Bytes printed = readFileBytes(dir.path("stats"));
    stats.out.assign(printed.begin(), printed.end());
    expectStatistics(stats, 12 + 5000, 2);
    EXPECT_EQ(readFileBytes(dir.path("out")), (Bytes{'a', 'b'}));
}

TEST(CommandLine, ShippedSampleDecodesToItsText) {
    TempDir dir;
    const std::string sample = std::string(QUORLE_SOURCE_DIR) + "/samples/sample.coded";
    const ProgramRun run = runQuorle({sample, dir.path("out")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(readFileBytes(dir.path("out")),
              readFileBytes(std::string(QUORLE_SOURCE_DIR) + "/samples/sample.txt"));
}

// The report with its time and rate left out: they vary from run to run.
std::string withoutTimes(const std::string& report) {
    return std::regex_replace(report, std::regex("[0-9.e+]+ seconds\\.\n.*\n"), "");
}

// A file long enough to be decoded on threads gives the same bytes, report
// and errors on any number of them, mapped or read from a pipe: the
// processors it may run on choose the number, one alone on one or two.
TEST(CommandLine, SameRunOnAnyNumberOfThreads) {
    TempDir dir;
    Bytes original(3 << 20);
    uint32_t state = 7;
    for (uint8_t& byte : original) {
        state = state * 1103515245 + 12345;
        byte = static_cast<uint8_t>('a' + (state >> 16) % 7 * (state >> 27));  // skewed letters
    }
    const std::string coded = dir.path("in.coded");
    ASSERT_EQ(runProgram({QUORLE_ENCODE_BINARY, dir.write("original", original), coded}).exitStatus,
              0);
    Bytes cut = readFileBytes(coded);
    cut.resize(cut.size() * 2 / 3);
    const std::string cutPath = dir.write("cut.coded", cut);
    for (const std::string& input : {coded, cutPath}) {
        const std::string out = dir.path("out");
        auto runOn = [&](const std::string& processors) {
            ProgramRun run =
                runShell("exec taskset -c " + processors + " " + quoted(QUORLE_BINARY) + " " +
                         quoted(input) + " " + quoted(out));
            run.out = withoutTimes(run.out);
            return std::pair{run, readFileBytes(out)};
        };
        const auto [alone, aloneOutput] = runOn("0");
        EXPECT_EQ(alone.exitStatus, input == coded ? 0 : 1);
        if (input == coded) {
            EXPECT_EQ(aloneOutput, original);
        }
        for (const std::string processors : {"0-2", "0-3", "0-63"}) {
            const auto [run, output] = runOn(processors);
            EXPECT_EQ(run.exitStatus, alone.exitStatus) << processors;
            EXPECT_EQ(run.out, alone.out) << processors;
            EXPECT_EQ(run.err, alone.err) << processors;
            EXPECT_EQ(output, aloneOutput) << processors;
        }
        // A regular file is mapped; through a pipe, the same file is read.
        ProgramRun piped = runShell("cat " + quoted(input) + " | taskset -c 0-3 " +
                                    quoted(QUORLE_BINARY) + " /dev/stdin " + quoted(out));
        piped.out = withoutTimes(piped.out);
        EXPECT_EQ(piped.exitStatus, alone.exitStatus);
        EXPECT_EQ(piped.out, alone.out);
        EXPECT_EQ(piped.err, alone.err);
        EXPECT_EQ(readFileBytes(out), aloneOutput);
    }
}

// quorle reads no environment variable: with some set that programs often
// read (a locale that writes numbers with a decimal comma, a thread count),
// a run is the one it is with none at all, its report in the same form.
TEST(CommandLine, SameRunWhateverTheEnvironment) {
    TempDir dir;
    Bytes body(20000, 0x00);  // 'a' on code 0: 160000 'a's
    body.push_back(0x80);     // the end code
    const Bytes coded = withBody({0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 'a', 0x01}, body);
    for (const std::string& input :
         {dir.write("in.coded", coded),
          dir.write("cut.coded", Bytes(coded.begin(), coded.end() - 9))}) {
        const std::string command =
            quoted(QUORLE_BINARY) + " " + quoted(input) + " " + quoted(dir.path("out"));
        const ProgramRun bare = runShell("exec env -i " + command);
        const Bytes bareOutput = readFileBytes(dir.path("out"));
        EXPECT_EQ(bare.exitStatus, input.ends_with("in.coded") ? 0 : 1);
        for (const std::string settings :
             {"QUORLE_THREADS=1", "LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 LC_NUMERIC=de_DE.UTF-8",
              "POSIXLY_CORRECT=1 TZ=Asia/Kolkata HOME=/nonexistent"}) {
            const ProgramRun run = runShell("exec env -i " + settings + " " + command);
            EXPECT_EQ(run.exitStatus, bare.exitStatus) << settings;
            if (run.exitStatus == 0) {
                expectStatistics(run, static_cast<int64_t>(coded.size()), 160000);
            }
            EXPECT_EQ(withoutTimes(run.out), withoutTimes(bare.out)) << settings;
            EXPECT_EQ(run.err, bare.err) << settings;
            EXPECT_EQ(readFileBytes(dir.path("out")), bareOutput) << settings;
        }
    }
}
