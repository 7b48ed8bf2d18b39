// Runs the built quorle where the system works against it: a file system that
// fills up under its output, a file size limit, and a call stack far smaller
// than a legal tree is deep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "decode/CodedHeader.h"
#include "support/CodedFile.h"
#include "support/Examples.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

// 'a' on code 0 and the end of data on code 1: each zero byte of the body is eight 'a's.
Bytes manyAs(size_t zeroBytes) {
    Bytes coded{0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 'a', 0x01};  // header
    coded.insert(coded.end(), zeroBytes, 0x00);
    coded.push_back(0x80);  // the end code
    return coded;
}

// A run of manyAs(75000) whose output failed once `kept` was written, at
// most `room` bytes: the report with -1 bytes out, the write error's line.
void expectFailedWrite(const ProgramRun& run, const std::string& output, const Bytes& kept,
                       size_t room) {
    EXPECT_EQ(run.exitStatus, 1) << "signal " << run.signal;
    EXPECT_TRUE(std::regex_match(run.out, std::regex("75010 characters input\\.\n"
                                                     "-1 characters output\\.\n.*"
                                                     " seconds\\.\n.* characters per second\\.\n")))
        << run.out;
    EXPECT_EQ(run.err, "error : unable to write output file '" + output + "'.\n");
    // What did fit is the start of the output.
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LE(kept.size(), room);
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](uint8_t byte) { return byte == 'a'; }));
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
    expectFailedWrite(run, output, readFileBytes(dir.path("kept")), 8192);
}

// Past the file size limit a write fails with EFBIG, as on a full disk: quorle
// ignores SIGXFSZ, which would end it with no word.
TEST(Fault, OutputPastTheFileSizeLimit) {
    TempDir dir;
    const std::string input = dir.write("in.coded", manyAs(75000));
    const std::string output = dir.path("out");
    const ProgramRun run = runShell("ulimit -f 8; exec " + quoted(QUORLE_BINARY) + " " +
                                    quoted(input) + " " + quoted(output));
    expectFailedWrite(run, output, readFileBytes(output), 4096);
}

TEST(Fault, TreeOf65535LevelsOnA1MiBStack) {
    TempDir dir;
    const std::string input =
        dir.write("deep.coded", codedFile(deepestChain(), {65534, 0, 40000, 65534}));

    const ProgramRun run =
        onSmallStack(quoted(QUORLE_BINARY) + " " + quoted(input) + " " + quoted(dir.path("out")));
    EXPECT_EQ(run.exitStatus, 0) << "signal " << run.signal;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFileBytes(dir.path("out")),
              (Bytes{0xFE, 0xFF, 0x00, 0x00, 0x40, 0x9C, 0xFE, 0xFF}));
}

// The listing of the deepest tree is about 2 GB of text: only its line and byte
// counts are kept. Leaf k's line is its index, its symbol and char columns and
// k + 1 code characters; the end leaf's code is as long as the one before.
TEST(Fault, ListingOf65535LevelsOnA1MiBStack) {
    TempDir dir;
    const std::string input = dir.write("deep.coded", codedFile(deepestChain(), {}));
    const std::string status = dir.path("status");
    const ProgramRun run =
        onSmallStack("sh -c " + quoted("{ " + std::string(QUORLE_LIST_BINARY) + " " + input +
                                       "; echo $? >" + status + "; } | wc -lc"));
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    const Bytes exitStatus = readFileBytes(status);
    EXPECT_EQ(std::string(exitStatus.begin(), exitStatus.end()), "0\n");
    long long lines = 0;
    long long bytes = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "%lld %lld", &lines, &bytes), 2) << run.out;
    EXPECT_EQ(lines, 9 + 1 + 65536);
    EXPECT_EQ(bytes, 2148958404);
}

// Symbol counts that follow the Fibonacci numbers give the longest codes a
// file of their size can have: one more bit for each symbol.
TEST(Fault, LongCodesFromTheEncoderOnA1MiBStack) {
    Bytes plain;
    uint64_t previous = 1;
    uint64_t current = 1;
    for (uint8_t symbol = 'A'; symbol < 'A' + 26; ++symbol) {
        plain.insert(plain.end(), current, symbol);
        current = std::exchange(previous, current) + current;
    }
    TempDir dir;
    const std::string input = dir.write("plain", plain);
    for (const std::string option : {"", "--wide "}) {
        const ProgramRun encode = onSmallStack(quoted(QUORLE_ENCODE_BINARY) + " " + option +
                                               quoted(input) + " " + quoted(dir.path("coded")));
        ASSERT_EQ(encode.exitStatus, 0) << option << encode.err;
        const ProgramRun list =
            onSmallStack(quoted(QUORLE_LIST_BINARY) + " " + quoted(dir.path("coded")));
        if (option.empty()) {
            EXPECT_NE(list.out.find("deepest code: 26\n"), std::string::npos) << list.out;
        }
        const ProgramRun decode =
            onSmallStack(quoted(QUORLE_BINARY) + " " + quoted(dir.path("coded")) + " " +
                         quoted(dir.path("out")));
        ASSERT_EQ(decode.exitStatus, 0) << option << decode.err;
        EXPECT_EQ(readFileBytes(dir.path("out")), plain) << option;
    }
}
