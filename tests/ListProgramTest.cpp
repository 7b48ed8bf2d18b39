// Runs the built quorle-list on coded files and compares its exit status,
// standard output and standard error with what they must be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Version.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

ProgramRun quorleList(const std::vector<std::string>& args) {
    std::vector<std::string> argv{QUORLE_LIST_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

std::string expectedText(const std::string& name) {
    const Bytes bytes =
        readFileBytes(std::string(QUORLE_SOURCE_DIR) + "/tests/data/list/" + name + ".expected");
    return {bytes.begin(), bytes.end()};
}

const Bytes WORKED{
    0x00,                    // flags: none
    0x01,                    // N - 1
    0x00, 0x00, 0x00, 0x02,  // endIndex
    0x02,                    // endLength
    0x61, 0x01,              // 'a', length 1
    0x62, 0x02,              // 'b', length 2
    0x58,                    // body: a, b, end
};

struct Golden {
    const char* name;  // of the expected listing under tests/data/list
    Bytes coded;
};

void PrintTo(const Golden& golden, std::ostream* os) {
    *os << golden.name;
}

class ListProgramGolden : public testing::TestWithParam<Golden> {};

}  // namespace

TEST_P(ListProgramGolden, PrintsTheExpectedListing) {
    TempDir dir;
    const ProgramRun run = quorleList({dir.write("in.coded", GetParam().coded)});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expectedText(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ListProgramGolden,
    testing::Values(Golden{"worked", WORKED},
                    Golden{"wide-trailing",
                           {
                               0x0c,                    // flags: TRAILING_BYTE, WIDE_SYMBOLS
                               0x7a,                    // trailing byte
                               0x01,                    // N - 1
                               0x00, 0x00, 0x00, 0x00,  // endIndex: the first leaf
                               0x02,                    // endLength
                               0x41, 0x42, 0x02,        // 0x4142, length 2
                               0x64, 0x63, 0x01,        // 0x6463, length 1
                               0x68,                    // body
                           }},
                    Golden{"no-end-leaf",
                           {
                               0xf1,                    // flags: LONG_LENGTHS, upper bits ignored
                               0x02,                    // N - 1
                               0x00, 0x00, 0x00, 0x03,  // endIndex: after the last symbol
                               0x00, 0x02,              // endLength
                               0x20, 0x00, 0x01,        // ' ', length 1
                               0x0a, 0x00, 0x02,        // '\n', length 2
                               0x27, 0x00, 0x02,        // '\'', length 2: the tree is complete
                           }}));

TEST(ListProgram, UndecodableHeaderGivesTheDecodeErrorLine) {
    TempDir dir;
    const struct {
        Bytes coded;
        std::string err;
    } cases[] = {
        {{0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x61, 0x01, 0x62, 0x02},  // endLength 0
         "error (100): not a huffman encoded file.\n"},
        {{0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x01, 0x62, 0x03},  // never closes
         "error (100): not a huffman encoded file.\n"},
        {{0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x01, 0x62},  // cut in the last entry
         "error (0): not a huffman encoded file.\n"},
        {{}, "error (0): not a huffman encoded file.\n"},
    };
    for (const auto& [coded, err] : cases) {
        const ProgramRun run = quorleList({dir.write("in.coded", coded)});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, err);
    }
}

TEST(ListProgram, ReadsNoFurtherThanTheHeader) {
    // An endless body: the listing ends all the same, and its writer is cut off.
    TempDir dir;
    const std::string header = dir.write("header", Bytes(WORKED.begin(), WORKED.end() - 1));
    const ProgramRun run = runShell("{ cat '" + header + "'; cat /dev/zero; } | '" +
                                    QUORLE_LIST_BINARY + "' /dev/stdin");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, expectedText("worked"));
}

TEST(ListProgram, Usage) {
    const std::string usage = "usage: quorle-list <coded file>\n";
    for (const auto& args : {std::vector<std::string>{}, {"a", "b"}, {"--help", "a"}}) {
        const ProgramRun run = quorleList(args);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, usage);
    }
    const ProgramRun help = quorleList({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out, usage);
    EXPECT_EQ(help.err, "");
}

TEST(ListProgram, Version) {
    const ProgramRun run = quorleList({"--version"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, std::string("quorle-list ") + QUORLE_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}

TEST(ListProgram, InputThatCannotBeOpened) {
    TempDir dir;
    for (const std::string& path : {dir.path("missing"), dir.path("")}) {
        const ProgramRun run = quorleList({path});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "error : unable to open file '" + path + "' for input.\n");
    }
}

TEST(ListProgram, FailedWriteIsNeverSuccess) {
    TempDir dir;
    const std::string input = dir.write("in.coded", WORKED);
    for (const std::string& argument : {input, std::string("--help"), std::string("--version")}) {
        const ProgramRun run =
            runShell(std::string("'") + QUORLE_LIST_BINARY + "' '" + argument + "' >/dev/full");
        EXPECT_EQ(run.exitStatus, 1) << argument;
        EXPECT_EQ(run.err, "error : unable to write to standard output.\n") << argument;
    }
}
