// A run whose output passes 4 GiB, so that every count on its way to the
// statistics must hold more than 32 bits. The input streams through a pipe and
// the output goes to /dev/null: nothing large is ever stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

using namespace quorle::detail;

TEST(LargeOutput, CountsPast4GiB) {
    // One wide symbol on code 0 and the end of data on code 1: every zero byte
    // of the body is eight symbols, sixteen output bytes.
    TempDir dir;
    const std::vector<uint8_t> headerBytes{
        0x08,                    // flags: wide symbols
        0x00,                    // N - 1
        0x00, 0x00, 0x00, 0x01,  // endIndex: after the one symbol
        0x01,                    // endLength
        0x41, 0x42, 0x01,        // the symbol, its length
    };
    const std::string header = dir.write("header", headerBytes);
    const int64_t zeroBytes = 280'000'000;
    const int64_t inputBytes = 10 + zeroBytes + 1;
    const int64_t outputBytes = zeroBytes * 16;
    ASSERT_GT(outputBytes, int64_t{1} << 32);

    const ProgramRun run =
        runShell("{ cat '" + header + "'; head -c " + std::to_string(zeroBytes) +
                 " /dev/zero; printf '\\200'; } | '" + QUORLE_BINARY + "' /dev/stdin /dev/null");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::regex_match(
        run.out, std::regex(std::to_string(inputBytes) + " characters input\\.\n" +
                            std::to_string(outputBytes) +
                            " characters output\\.\n[0-9.e+]+ seconds\\.\n[0-9.e+?]+ characters "
                            "per second\\.\n")))
        << run.out;
}
