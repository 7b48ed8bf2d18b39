// A stream's input read ahead for decoding on several threads: windows of it,
// read one after the other into a few buffers in turn, so that the workers
// decode the next windows' chunks while the true path is still in the last
// one and no window ends with the workers waiting for the next to begin.
//
// Consecutive windows overlap: a window is cut into chunks up to a bit some
// way before its end (ChunkWindow::next), and the next window begins with the
// bytes from there on, copied, its first chunk at that very bit. The true
// path, coming out of one window's last chunk at about that bit, goes on in
// the next window's memory, which holds the bytes it stands in and those
// after them. Codes are at most 65535 bits long, so the path reaches the bit
// well inside the window it leaves.
//
// Reads go through the source on the calling thread only: a piece at a time
// as the run's idle work, or all that a window lacks when the run needs it.
// A read that fails, or the end of the input, makes the window it ends the
// last one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "decode/ParallelDecode.h"
#include "io/ByteSource.h"
#include "io/HugePageBuffer.h"

namespace quorle::detail {

class WindowRing {
  public:
    // Windows held at once: the true path's, and two read ahead of it.
    static constexpr size_t COUNT = 3;

    // Starts a stream: the first window holds `held` first, then what the
    // source gives, its first chunk at bit `startBit` (below 8); windows of
    // `windowBytes` bytes, the overlap included (more when `held` or the
    // lengths' `divisor` needs it). False when the memory cannot be had.
    bool begin(ByteSource& source, std::span<const uint8_t> held, uint64_t startBit,
               size_t windowBytes, uint32_t divisor);

    // The first window, read whole; the run's first next() takes it.
    const ChunkWindow& first();
    // Takes the next window, reading what it lacks; null when the last one
    // was taken.
    const ChunkWindow* next();
    // Takes the next window if it is read whole; else null.
    const ChunkWindow* takeReady();
    // One read into the window being read, or the start of the next one
    // where a buffer is free; false when there is nothing to read now.
    bool readSome();
    // The run is done with the oldest window it took: its buffer may be read
    // into.
    void release() { ++released; }

    // After the run, which stopped at bit `bit` of window `window`: the bytes
    // read and not decoded, in order (at most COUNT spans), and whether a
    // read failed after them.
    size_t unread(size_t window, uint64_t bit,
                  std::array<std::span<const uint8_t>, COUNT>& spans) const;
    bool failed() const { return readFailed; }

  private:
    // Input read at a time in the idle work, so that a chunk ready to be
    // joined waits for one read at most.
    static constexpr size_t IDLE_READ_BYTES = 256 * 1024;
    // Bytes before a window's end where its chunks end, at most.
    static constexpr size_t MOST_OVERLAP = 32 * 1024;

    ChunkWindow& slotOf(size_t window) { return windows[window % COUNT]; }
    const ChunkWindow& slotOf(size_t window) const { return windows[window % COUNT]; }
    bool isComplete(size_t window) const;
    void read(size_t most);
    void open();
    void complete(bool last);

    ByteSource* source = nullptr;
    std::array<HugePageBuffer, COUNT> buffers;
    std::array<ChunkWindow, COUNT> windows;
    std::array<size_t, COUNT> fresh{};  // where a window's bytes not in the one before begin
    uint64_t startBit = 0;
    uint32_t divisor = 1;
    size_t capacity = 0;        // bytes read into a window, past the ones it starts with
    size_t overlap = 0;         // bytes a window's chunks end before its end, about
    size_t opened = 0;          // windows begun
    size_t taken = 0;           // windows the run took
    size_t released = 0;        // windows the run is done with
    bool lastComplete = false;  // the last window is read whole: nothing more to read
    bool readFailed = false;
};

}  // namespace quorle::detail
