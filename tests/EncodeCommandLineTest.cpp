// Runs the built quorle-encode, alone and with quorle, and checks its exit
// status, its standard error line, its standard output and its files together.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string USAGE = "usage: quorle-encode [--wide] <file in> <file out>\n";

ProgramRun encoder(const std::vector<std::string>& args) {
    std::vector<std::string> argv{QUORLE_ENCODE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

// The four report lines; time and rate vary from run to run.
void expectStatistics(const ProgramRun& run, int64_t in, int64_t out) {
    const std::string pattern = std::to_string(in) + " characters input\\.\n" +
                                std::to_string(out) +
                                " characters output\\.\n[0-9.e+-]+ seconds\\.\n(\\?|[0-9.e+]+) "
                                "characters per second\\.\n";
    EXPECT_TRUE(std::regex_match(run.out, std::regex(pattern))) << run.out;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

Bytes someText() {
    const std::string line = "wind from the west, sea calm, lamp lit at dusk.\n";
    Bytes text;
    for (int i = 0; i < 300; ++i) {
        text.insert(text.end(), line.begin(), line.end());
        text.push_back(static_cast<uint8_t>('a' + i % 26));
    }
    return text;
}

std::string sourcePath(const std::string& name) {
    return std::string(QUORLE_SOURCE_DIR) + "/" + name;
}

}  // namespace

TEST(EncodeCommandLine, RoundTripThroughBothPrograms) {
    Bytes oddLength = someText();
    oddLength.push_back('!');
    for (const auto& [options, input] :
         {std::pair{std::vector<std::string>{}, someText()}, {{"--wide"}, oddLength}}) {
        TempDir dir;
        std::vector<std::string> args = options;
        args.push_back(dir.write("in", input));
        args.push_back(dir.path("coded"));
        const ProgramRun run = encoder(args);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.err, "");
        const auto codedSize = static_cast<int64_t>(readFileBytes(dir.path("coded")).size());
        expectStatistics(run, static_cast<int64_t>(input.size()), codedSize);

        const ProgramRun decode = runProgram({QUORLE_BINARY, dir.path("coded"), dir.path("out")});
        EXPECT_EQ(decode.exitStatus, 0);
        EXPECT_EQ(readFileBytes(dir.path("out")), input);
    }
}

TEST(EncodeCommandLine, EmptyInputGivesAnEmptyCodedFile) {
    TempDir dir;
    const ProgramRun run = encoder({dir.write("empty", {}), dir.path("coded")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    expectStatistics(run, 0, 0);
    EXPECT_TRUE(exists(dir.path("coded")));
    EXPECT_EQ(readFileBytes(dir.path("coded")), Bytes{});
}

TEST(EncodeCommandLine, PipedInputIsCodedLikeTheFile) {
    TempDir dir;
    const std::string input = dir.write("in", someText());
    ASSERT_EQ(encoder({input, dir.path("from-file")}).exitStatus, 0);
    const ProgramRun run = runShell("cat '" + input + "' | '" + QUORLE_ENCODE_BINARY +
                                    "' /dev/stdin '" + dir.path("from-pipe") + "'");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    expectStatistics(run, static_cast<int64_t>(someText().size()),
                     static_cast<int64_t>(readFileBytes(dir.path("from-file")).size()));
    EXPECT_EQ(readFileBytes(dir.path("from-pipe")), readFileBytes(dir.path("from-file")));
}

TEST(EncodeCommandLine, ShippedSampleIsWhatTheEncoderMakes) {
    TempDir dir;
    const ProgramRun run = encoder({sourcePath("samples/sample.txt"), dir.path("coded")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(readFileBytes(dir.path("coded")), readFileBytes(sourcePath("samples/sample.coded")));
}

TEST(EncodeCommandLine, PathsAfterTheEndOfOptionsMayStartWithADash) {
    TempDir dir;
    dir.write("-in", someText());
    const ProgramRun run =
        runShell("cd '" + dir.path("") + "' && '" + QUORLE_ENCODE_BINARY + "' -- -in -coded");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(readFileBytes(dir.path("-coded")).empty());
}

TEST(EncodeCommandLine, HelpAndVersion) {
    const ProgramRun version = encoder({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(
        std::regex_match(version.out, std::regex("quorle-encode [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;

    const ProgramRun help = encoder({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.substr(0, USAGE.size()), USAGE);
}

TEST(EncodeCommandLine, UsageUnlessTwoPathsAndKnownOptions) {
    TempDir dir;
    const std::string input = dir.write("in", someText());
    for (const auto& args : {std::vector<std::string>{},
                             {input},
                             {"--wide", input},
                             {input, dir.path("out"), dir.path("more")},
                             {"--fast", input, dir.path("out")}}) {
        const ProgramRun run = encoder(args);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, USAGE);
    }
    EXPECT_FALSE(exists(dir.path("out")));
}

TEST(EncodeCommandLine, InputThatCannotBeOpened) {
    TempDir dir;
    for (const std::string& input : {dir.path("missing"), dir.path("")}) {
        const ProgramRun run = encoder({input, dir.path("out")});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "error : unable to open file '" + input + "' for input.\n");
        EXPECT_FALSE(exists(dir.path("out")));
    }
}

TEST(EncodeCommandLine, OutputThatCannotBeCreated) {
    TempDir dir;
    const std::string input = dir.write("in", someText());
    for (const std::string& output : {dir.path(""), dir.path("no/such/dir/out")}) {
        const ProgramRun run = encoder({input, output});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "error : unable to open output file '" + output + "'.\n");
    }
}

TEST(EncodeCommandLine, RefusesToWriteOverItsInput) {
    TempDir dir;
    const std::string input = dir.write("in", someText());
    std::filesystem::create_hard_link(input, dir.path("hard"));
    std::filesystem::create_symlink(input, dir.path("soft"));
    for (const std::string& output : {input, dir.path("hard"), dir.path("soft")}) {
        const ProgramRun run = encoder({input, output});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "error : input and output are the same file '" + output + "'.\n");
        EXPECT_EQ(readFileBytes(input), someText());
    }
}

TEST(EncodeCommandLine, RefusesToWriteToATerminal) {
    TempDir dir;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    const ProgramRun run = encoder({dir.write("in", someText()), terminal});
    ::close(master);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error : refusing to write coded data to the terminal '" + terminal + "'.\n");
}

TEST(EncodeCommandLine, FailedWriteIsNeverSuccess) {
    TempDir dir;
    const ProgramRun run = encoder({dir.write("in", someText()), "/dev/full"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error : unable to write output file '/dev/full'.\n");
}

// A file size limit makes the writes fail part way; the half file is removed.
TEST(EncodeCommandLine, FailedWriteRemovesTheOutputFile) {
    TempDir dir;
    Bytes big;
    for (int i = 0; i < 40; ++i) {
        const Bytes text = someText();
        big.insert(big.end(), text.begin(), text.end());
    }
    const std::string input = dir.write("in", big);
    const ProgramRun run =
        runShell("trap '' XFSZ; ulimit -f 8; exec '" + std::string(QUORLE_ENCODE_BINARY) + "' '" +
                 input + "' '" + dir.path("coded") + "'");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error : unable to write output file '" + dir.path("coded") + "'.\n");
    EXPECT_FALSE(exists(dir.path("coded")));
}

TEST(EncodeCommandLine, PipedInputWithNowhereToCopyIt) {
    TempDir dir;
    const std::string input = dir.write("in", someText());
    const ProgramRun run =
        runShell("cat '" + input + "' | TMPDIR='" + dir.path("missing") + "' '" +
                 QUORLE_ENCODE_BINARY + "' /dev/stdin '" + dir.path("coded") + "'");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error : unable to keep a temporary copy of input '/dev/stdin'.\n");
    EXPECT_FALSE(exists(dir.path("coded")));
}
