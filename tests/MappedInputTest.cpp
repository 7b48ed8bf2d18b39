// quorle's mapped input: a mapped file decodes as the same file read, and a
// file cut while it is mapped is found cut, never a SIGBUS, with none of the
// zeros read in its place decoded into the output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "MappedInput.h"
#include "support/ByteCallbacks.h"
#include "support/DecodeInMemory.h"
#include "support/RandomCode.h"
#include "support/TempDir.h"

using namespace quorle::detail;
using quorle::cli::decodeMapped;
using quorle::cli::MappedInput;

namespace {

using Bytes = std::vector<uint8_t>;

const auto PAGE = static_cast<size_t>(::sysconf(_SC_PAGESIZE));

struct MappedRun {
    quorle_status status;
    Bytes output;
    bool cut;
};

// Maps the file at `path`, cuts it to `cutTo` bytes (unless it is larger than
// the file), and decodes the mapping on `threads`.
MappedRun decodeCut(const std::string& path, size_t cutTo, unsigned threads) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const auto size = static_cast<size_t>(::lseek(fd, 0, SEEK_END));
    std::unique_ptr<MappedInput> input = MappedInput::map(fd, size);
    EXPECT_NE(input, nullptr);
    if (cutTo < size) {
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(cutTo)), 0);
    }
    quorle_decoder* decoder = quorle_decoder_create();
    quorle_decoder_set_threads(decoder, threads);
    ByteWriter writer;
    quorle_result result{};
    const quorle_status status = decodeMapped(decoder, *input, ByteWriter::write, &writer, result);
    quorle_decoder_free(decoder);
    MappedRun run{status, std::move(writer.bytes), input->wasCut()};
    input.reset();
    ::close(fd);
    return run;
}

bool isPrefix(const Bytes& part, const Bytes& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

class MappedInputTest : public testing::Test {
  protected:
    void SetUp() override {
        Random random(99);
        coded = wholeRandomFile(random, 60, 600'000);
        expected = referenceDecode(coded).output;
        ASSERT_GT(coded.size(), size_t{300'000});
    }

    TempDir dir;
    Bytes coded;
    Bytes expected;
};

TEST_F(MappedInputTest, DecodesAsTheFileRead) {
    for (const unsigned threads : {1u, 3u}) {
        const MappedRun run = decodeCut(dir.write("in.coded", coded), SIZE_MAX, threads);
        EXPECT_EQ(run.status, QUORLE_OK) << threads;
        EXPECT_FALSE(run.cut) << threads;
        EXPECT_TRUE(run.output == expected) << threads;
    }
}

// Cut in the header, in the body on a page boundary and inside a page, in
// the last page but one (at its start, middle and end) and inside the last
// page: the run stops with the input found cut, and what it wrote is decoded
// from the file's own bytes. A cut inside a page faults only at the next
// page: the zeros before it are read first.
TEST_F(MappedInputTest, FileCutWhileMappedIsFoundCutWithoutAFault) {
    const size_t lastPage = (coded.size() - 1) / PAGE * PAGE;
    for (const size_t cutTo : {size_t{0}, size_t{3}, size_t{65536}, coded.size() / 2 + 1001,
                               lastPage - 3001, lastPage - 1500, lastPage - 7, lastPage + 1}) {
        for (const unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(testing::Message() << "cut to " << cutTo << ", " << threads << " threads");
            const MappedRun run = decodeCut(dir.write("in.coded", coded), cutTo, threads);
            EXPECT_TRUE(run.cut);
            EXPECT_NE(run.status, QUORLE_OK);
            EXPECT_TRUE(isPrefix(run.output, expected)) << run.output.size();
        }
    }
}

}  // namespace
