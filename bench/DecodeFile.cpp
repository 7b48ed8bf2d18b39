// decode_file lanes|table|tree_walk <coded file> <output file>: decodes a file
// with the chosen body decoder, for whole-process comparisons of the decoders
// the library holds. Prints nothing on success; exit status 1 on any failure.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "decode/BitInput.h"
#include "decode/FileDecoder.h"
#include "decode/OutputBuffer.h"
#include "format/DecodeError.h"
#include "io/ByteSink.h"
#include "io/ByteSource.h"

using namespace quorle::detail;

namespace {

// Owns the descriptor and closes it in the destructor, so whoever holds the source decides how
// long the input stays open.
class FdSource final : public ByteSource {
  public:
    explicit FdSource(int fd) : fd(fd) {}
    ~FdSource() override { ::close(fd); }

    size_t read(uint8_t* destination, size_t capacity) override {
        const ssize_t n = ::read(fd, destination, capacity);
        // Checked before the cast, which would turn -1 into a huge count. A 0 at the end of the
        // file passes through as it is.
        if (n < 0) {
            throw ReadError{};
        }
        return static_cast<size_t>(n);
    }
    std::optional<int64_t> size() const override { return std::nullopt; }

  private:
    int fd;
};

// A failed write sets a flag that stays set, and later writes then do nothing; nothing is thrown
// from here.
class FdSink final : public ByteSink {
  public:
    explicit FdSink(int fd) : fd(fd) {}

    void write(const uint8_t* bytes, size_t count) override {
        // One call may take only part of the bytes: of 100 with 60 taken, the next round writes 40
        // from 60 further on. A result of 0 counts as failure, so the loop cannot spin.
        while (count > 0 && !writeFailed) {
            const ssize_t n = ::write(fd, bytes, count);
            writeFailed = n <= 0;
            bytes += n > 0 ? n : 0;
            count -= n > 0 ? static_cast<size_t>(n) : 0;
        }
    }
    bool failed() const override { return writeFailed; }
    // Closes first and looks at the flag second, so the descriptor is released even after a failed
    // write.
    bool close() { return ::close(fd) == 0 && !writeFailed; }

  private:
    int fd;
    bool writeFailed = false;
};

// Leaves `decoder` as it was when the name is unknown.
bool decoderNamed(const std::string& name, BodyDecoder& decoder) {
    for (auto [known, value] :
         {std::pair{"lanes", BodyDecoder::LANES}, std::pair{"table", BodyDecoder::TABLE},
          std::pair{"tree_walk", BodyDecoder::TREE_WALK}}) {
        if (name == known) {
            decoder = value;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    BodyDecoder decoder{};
    if (argc != 4 || !decoderNamed(argv[1], decoder)) {
        std::fputs("usage: decode_file lanes|table|tree_walk <coded file> <output file>\n", stderr);
        return 1;
    }
    const int in = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    const int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (in < 0 || out < 0) {
        std::fputs("decode_file: cannot open the files\n", stderr);
        return 1;
    }
    // Declared outside the block because it is used after it: the output buffer and the input are
    // gone before close() gives the verdict.
    FdSink sink(out);
    try {
        BitInput input(std::make_unique<FdSource>(in));
        OutputBuffer output(sink);
        decodeFile(input, output, decoder);
    } catch (const DecodeError& error) {
        std::fprintf(stderr, "decode_file: error %d\n", error.code);
        return 1;
    } catch (const ReadError&) {
        std::fputs("decode_file: cannot read the input\n", stderr);
        return 1;
    }
    // A failed write is a flag and not an exception, so it has to be turned into the exit status
    // here.
    return sink.close() ? 0 : 1;
}
