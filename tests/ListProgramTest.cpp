// Runs the built quorle-list on coded files and compares its exit status,
// standard output and standard error with what they must be. (What it shares
// with the other programs, usage and the errors of opening its input and
// writing its listing, is in ProgramsTest.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Version.h"
#include "support/Examples.h"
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
    testing::Values(Golden{"worked", WORKED_FILE},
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

// A file damaged in its header or its tree gives the decode error's line; one
// damaged in its body is listed, since the body is never read.
class ListProgramDamaged : public testing::TestWithParam<DamagedFile> {};

TEST_P(ListProgramDamaged, ErrorLineUnlessOnlyTheBodyIsDamaged) {
    TempDir dir;
    const ProgramRun run = quorleList({dir.write("in.coded", GetParam().bytes)});
    if (GetParam().part == DamagedPart::BODY) {
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out, "");
        return;
    }
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error (" + std::to_string(GetParam().error) + "): not a huffman encoded file.\n");
}

INSTANTIATE_TEST_SUITE_P(DamagedFiles, ListProgramDamaged, testing::ValuesIn(damagedFiles()),
                         [](const auto& info) { return testNameOf(info.param.name); });

TEST(ListProgram, EmptyFileGivesTheDecodeErrorLine) {
    TempDir dir;
    const ProgramRun run = quorleList({dir.write("in.coded", {})});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error (0): not a huffman encoded file.\n");
}

TEST(ListProgram, ReadsNoFurtherThanTheHeader) {
    // An endless body: the listing ends all the same, and its writer is cut off.
    TempDir dir;
    const std::string header = dir.write("header", WORKED_HEADER);
    const ProgramRun run = runShell("{ cat '" + header + "'; cat /dev/zero; } | '" +
                                    QUORLE_LIST_BINARY + "' /dev/stdin");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, expectedText("worked"));
}

TEST(ListProgram, HelpGoesToStandardOutput) {
    const ProgramRun help = quorleList({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    const std::string usage = "usage: quorle-list [options] <coded file>\n";
    EXPECT_EQ(help.out.substr(0, usage.size()), usage);
    EXPECT_EQ(help.err, "");
}

TEST(ListProgram, Version) {
    const ProgramRun run = quorleList({"--version"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, std::string("quorle-list ") + QUORLE_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}
