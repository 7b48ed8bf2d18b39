// Runs each built program under an address-space limit (`ulimit -v`), from one
// too small for the program to start up to one that holds its whole run, on
// the two inputs that need the most memory: the deepest chain a header can
// describe and the widest 16-bit tree. Whatever the limit, a run ends with
// status 0, or with status 1 and one line on standard error, and never
// leaves a coded file behind. Such limits leave no room for the address
// space a sanitizer reserves: the test is built without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "decode/CodedHeader.h"
#include "support/CodedFile.h"
#include "support/Examples.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t LOWEST_LIMIT_MIB = 4;
constexpr int32_t HIGHEST_LIMIT_MIB = 32;

// The lines a run out of memory may end with: its own, or, when a node of
// the tree could not be made, the decode error of a code that leads nowhere.
const std::regex OUT_OF_MEMORY(
    "error : not enough memory\\.\n|"
    "error \\(100\\): not a huffman encoded file\\.\n");

// The deepest chain, with a few of its codes short and long.
Bytes deepestChainFile() {
    return codedFile(deepestChain(), {0, 1, 40000, 65534, 2});
}

// 65536 leaves all 16 levels deep, the end leaf among them, and a body that
// uses every seventh symbol.
Bytes widestTree() {
    CodedLayout layout;
    layout.flags = WIDE_SYMBOLS | LONG_COUNT;
    std::vector<int32_t> text;
    for (int32_t i = 0; i < 65535; ++i) {
        layout.leaves.push_back({i, 16});
        if (i % 7 == 0) {
            text.push_back(i);
        }
    }
    layout.leaves.push_back({END_SYMBOL, 16});
    return codedFile(layout, text);
}

// Runs `command` in a shell whose address space is limited to `mib` MiB.
ProgramRun underLimit(int32_t mib, const std::string& command) {
    return runShell("ulimit -v " + std::to_string(mib * 1024) + " && exec " + command);
}

// True when the dynamic loader could not even map the program's libraries:
// the limit is below what the program needs to start.
bool couldNotStart(const ProgramRun& run) {
    return run.exitStatus == 127 &&
           run.err.find("error while loading shared libraries") != std::string::npos;
}

bool startsWith(const Bytes& whole, const Bytes& start) {
    return start.size() <= whole.size() && std::equal(start.begin(), start.end(), whole.begin());
}

class MemoryLimit : public testing::Test {
  protected:
    void SetUp() override {
        inputs = {{"deepest chain", dir.write("deep.coded", deepestChainFile())},
                  {"widest tree", dir.write("wide.coded", widestTree())}};
    }

    // Checks what every run must show, whatever it did; false when the
    // program could not start at all under this limit.
    static bool endedSoundly(const ProgramRun& run, const std::string& what) {
        if (couldNotStart(run)) {
            return false;
        }
        EXPECT_EQ(run.signal, 0) << what << ": " << run.err;
        EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << what << ": " << run.err;
        if (run.exitStatus == 1) {
            EXPECT_TRUE(std::regex_match(run.err, OUT_OF_MEMORY)) << what << ": " << run.err;
        }
        return true;
    }

    struct Input {
        std::string what;
        std::string path;
    };

    TempDir dir;
    std::vector<Input> inputs;
};

}  // namespace

// A decoder out of memory keeps what it decoded before: its output is the
// start of the whole one.
TEST_F(MemoryLimit, DecoderEndsWithOneLineAndKeepsWhatItDecoded) {
    const std::string output = dir.path("out");
    for (const Input& input : inputs) {
        const std::string command =
            quoted(QUORLE_BINARY) + " " + quoted(input.path) + " " + quoted(output) + " >/dev/null";
        ASSERT_EQ(runShell(command).exitStatus, 0) << input.what;
        const Bytes whole = readFileBytes(output);
        int32_t failures = 0;
        for (int32_t mib = LOWEST_LIMIT_MIB; mib <= HIGHEST_LIMIT_MIB; ++mib) {
            const std::string what = input.what + " under " + std::to_string(mib) + " MiB";
            std::filesystem::remove(output);
            const ProgramRun run = underLimit(mib, command);
            if (!endedSoundly(run, what)) {
                continue;
            }
            const Bytes kept = readFileBytes(output);
            if (run.exitStatus == 0) {
                EXPECT_EQ(run.err, "") << what;
                EXPECT_EQ(kept, whole) << what;
            } else {
                ++failures;
                EXPECT_TRUE(startsWith(whole, kept)) << what;
            }
        }
        EXPECT_GT(failures, 0) << input.what << ": no limit was tight enough";
    }
}

// The listing of the deepest tree is about 2 GB: standard output is not kept.
TEST_F(MemoryLimit, ListingEndsWithOneLine) {
    for (const Input& input : inputs) {
        const std::string command =
            quoted(QUORLE_LIST_BINARY) + " " + quoted(input.path) + " >/dev/null";
        int32_t failures = 0;
        for (int32_t mib = LOWEST_LIMIT_MIB; mib <= HIGHEST_LIMIT_MIB; ++mib) {
            const std::string what = input.what + " under " + std::to_string(mib) + " MiB";
            const ProgramRun run = underLimit(mib, command);
            if (!endedSoundly(run, what)) {
                continue;
            }
            if (run.exitStatus == 0) {
                EXPECT_EQ(run.err, "") << what;
            } else {
                ++failures;
            }
        }
        EXPECT_GT(failures, 0) << input.what << ": no limit was tight enough";
    }
}

// The coded files themselves serve as the encoder's inputs, coded with wide
// symbols: the widest tree's file holds nearly every 16-bit value. A failed
// run leaves nothing in the output's directory.
TEST_F(MemoryLimit, EncoderEndsWithOneLineAndLeavesNoOutput) {
    const std::filesystem::path outputDir = dir.path("coded");
    std::filesystem::create_directory(outputDir);
    const std::string output = (outputDir / "out").string();
    for (const Input& input : inputs) {
        const std::string command = quoted(QUORLE_ENCODE_BINARY) + " --wide " + quoted(input.path) +
                                    " " + quoted(output) + " >/dev/null";
        ASSERT_EQ(runShell(command).exitStatus, 0) << input.what;
        const Bytes whole = readFileBytes(output);
        int32_t failures = 0;
        for (int32_t mib = LOWEST_LIMIT_MIB; mib <= HIGHEST_LIMIT_MIB; ++mib) {
            const std::string what = input.what + " under " + std::to_string(mib) + " MiB";
            std::filesystem::remove(output);
            const ProgramRun run = underLimit(mib, command);
            if (!endedSoundly(run, what)) {
                continue;
            }
            if (run.exitStatus == 0) {
                EXPECT_EQ(run.err, "") << what;
                EXPECT_EQ(readFileBytes(output), whole) << what;
            } else {
                ++failures;
                EXPECT_TRUE(std::filesystem::is_empty(outputDir)) << what;
            }
        }
        EXPECT_GT(failures, 0) << input.what << ": no limit was tight enough";
    }
}
