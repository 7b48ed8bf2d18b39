// Runs the built quorle where the system works against it: a file system that
// fills up under its output, and a call stack far smaller than a legal tree is deep.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "coded/CodedHeader.h"
#include "support/CodedFile.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// 'a' on code 0 and the end of data on code 1: each zero byte of the body is eight 'a's.
Bytes manyAs(size_t zeroBytes) {
    Bytes coded{0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 'a', 0x01};  // header
    coded.insert(coded.end(), zeroBytes, 0x00);
    coded.push_back(0x80);  // the end code
    return coded;
}

// Runs `command` in a shell whose stack is limited to 1 MiB.
ProgramRun onSmallStack(const std::string& command) {
    return runShell("ulimit -s 1024 && exec " + command);
}

}  // namespace

TEST(Fault, OutputOnAFullFileSystem) {
    TempDir dir;
    const std::string mountPoint = dir.path("small");
    const ProgramRun probe =
        runShell("mkdir " + quoted(mountPoint) +
                 " && unshare -m mount -t tmpfs -o size=8k quorle-full " + quoted(mountPoint));
    if (probe.exitStatus != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs in a private mount namespace: " << probe.err;
    }
    // 75000 body bytes decode to 600000 'a's: far more than the 8 KiB the file system holds.
    const std::string input = dir.write("in.coded", manyAs(75000));
    const std::string output = mountPoint + "/out";
    const ProgramRun run =
        runShell("unshare -m sh -c " +
                 quoted("mount -t tmpfs -o size=8k quorle-full " + mountPoint + " && " +
                        QUORLE_BINARY + " " + input + " " + output + "; status=$?; cp " + output +
                        " " + dir.path("kept") + "; exit $status"));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(std::regex_match(run.out, std::regex("75010 characters input\\.\n"
                                                     "-1 characters output\\.\n.*"
                                                     " seconds\\.\n.* characters per second\\.\n")))
        << run.out;
    EXPECT_EQ(run.err, "error : unable to write output file '" + output + "'.\n");
    // What did fit is the start of the output.
    const Bytes kept = readFileBytes(dir.path("kept"));
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LE(kept.size(), 8192u);
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](uint8_t byte) { return byte == 'a'; }));
}

TEST(Fault, TreeOf65535LevelsOnA1MiBStack) {
    CodedLayout layout;
    layout.flags = WIDE_SYMBOLS | LONG_COUNT | LONG_LENGTHS;
    for (int32_t i = 0; i < 65535; ++i) {
        layout.leaves.push_back({i, i + 1});
    }
    layout.leaves.push_back({END_SYMBOL, 65535});
    TempDir dir;
    const std::string input = dir.write("deep.coded", codedFile(layout, {65534, 0, 40000, 65534}));

    const ProgramRun run =
        onSmallStack(quoted(QUORLE_BINARY) + " " + quoted(input) + " " + quoted(dir.path("out")));
    EXPECT_EQ(run.exitStatus, 0) << "signal " << run.signal;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFileBytes(dir.path("out")),
              (Bytes{0xFE, 0xFF, 0x00, 0x00, 0x40, 0x9C, 0xFE, 0xFF}));
}
