// A regular input file mapped into memory, for the library to decode as one
// whole buffer (quorle_decoder_decode_to): no read(2) copies it into windows,
// and on threads the chunks are cut from the whole body.
//
// A mapping is read by touching it, and a file that shrinks while it is
// mapped (cut by another process, say) would end the process with SIGBUS at
// the first page past its new end. A handler of the program's own answers
// such a fault with a page of zeros in its place and marks the input cut.
// The page that holds the new end raises no fault (it reads as zeros past
// it), so the write function of decodeMapped() asks the file's size before
// every write and refuses it, and every later one, once the file is
// shorter: no byte decoded from the zeros reaches the output, and the run
// reports a read error, as a read(2) that failed would. The pages behind the
// decoding are let go of as it goes: the mapping holds no more of the file in
// memory than the chunks being decoded need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "quorle/quorle.h"

namespace quorle::cli {

class MappedInput {
  public:
    // The regular file open on `fd`, its `size` bytes mapped; null when it
    // cannot be mapped (it is empty, or the system refuses), and is then read.
    // One input is mapped at a time; `fd` stays open while it is.
    static std::unique_ptr<MappedInput> map(int fd, size_t size);
    ~MappedInput();
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;

    const uint8_t* data() const { return begin; }
    size_t size() const { return bytes; }

    // Whether the file shrank while mapped: a page past its end was touched
    // (and read as zeros), or it is shorter now.
    bool wasCut() const;
    // Whether a page past the file's end was touched.
    bool readPastEnd() const;

    // Lets go of the memory of the pages wholly before byte `offset`; a page
    // touched again is read from the file again.
    void releaseBefore(size_t offset);

  private:
    MappedInput(int fd, uint8_t* begin, size_t bytes) : fd(fd), begin(begin), bytes(bytes) {}

    int fd;  // not owned
    uint8_t* begin;
    size_t bytes;
    size_t released = 0;  // bytes at the start let go of
};

// Decodes `input` with `decoder` to `write` (over `context`): every write
// lets go of the input the decoder is done with, and once the file is found
// cut, every write is refused (QUORLE_WRITE_ERROR; wasCut() tells it from a
// failed write).
quorle_status decodeMapped(quorle_decoder* decoder, MappedInput& input, quorle_write_fn write,
                           void* context, quorle_result& result);

}  // namespace quorle::cli
