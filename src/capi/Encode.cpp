// Encoding through the C interface: the encoder's two passes over a buffer or
// over read and rewind callbacks, into the caller's buffer or a write callback,
// on one thread or, through an encoder, on several.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>

#include "capi/CallGuard.h"
#include "capi/WriteCallbackSink.h"
#include "encode/EncodeStream.h"
#include "encode/TwoPassSource.h"
#include "format/HeaderGeometry.h"
#include "io/ByteSink.h"
#include "quorle/quorle.h"

using namespace quorle::detail;

// An encoder holds its settings between calls; its threads are started per call.
struct quorle_encoder {
    unsigned threads = 1;
};

namespace {

// Past this many threads the chunks held at once (ParallelEncode.h) leave
// the rest waiting.
constexpr unsigned MOST_ENCODING_THREADS = 64;

// The caller's buffer as a sink; stops the encoding as soon as it is full.
class BufferSink final : public ByteSink {
  public:
    BufferSink(void* dst, size_t capacity) : dst(static_cast<uint8_t*>(dst)), capacity(capacity) {}

    void write(const uint8_t* bytes, size_t count) override {
        if (count > capacity - used) {
            throw OutputFull{};
        }
        if (count > 0) {
            std::memcpy(dst + used, bytes, count);
        }
        used += count;
    }
    bool failed() const override { return false; }

  private:
    uint8_t* dst;
    size_t capacity;
    size_t used = 0;
};

// An input read twice through callbacks. A read may give fewer bytes than
// asked; blocks are filled up to the end of a pass, as the encoder expects.
class CallbackTwoPassSource final : public TwoPassSource {
  public:
    CallbackTwoPassSource(quorle_read_fn read, quorle_rewind_fn rewind, void* context)
        : readFn(read), rewindFn(rewind), context(context) {}

    std::span<const uint8_t> readBlock(std::span<uint8_t> buffer) override {
        size_t filled = 0;
        while (filled < buffer.size() && !passEnded) {
            const size_t room = buffer.size() - filled;
            const size_t count =
                checkedReadCount(readFn(context, buffer.data() + filled, room), room);
            passEnded = count == 0;
            filled += count;
        }
        if (firstPass) {
            firstPassBytes += filled;
        }
        return buffer.first(filled);
    }

    void rewind() override {
        if (rewindFn(context) != 0) {
            throw ReadError{};
        }
        firstPass = false;
        passEnded = false;
    }

    uint64_t firstPassBytes = 0;  // bytes counted by the first pass

  private:
    quorle_read_fn readFn;
    quorle_rewind_fn rewindFn;
    void* context;
    bool firstPass = true;
    bool passEnded = false;
};

// An input read at any place through a callback, from any thread: each
// chunk is read by the thread that codes it. In order, for one thread, it
// reads on from where the last block ended.
class PositionalTwoPassSource final : public TwoPassSource {
  public:
    PositionalTwoPassSource(quorle_read_at_fn read, void* context, uint64_t size)
        : readFn(read), context(context), size(size) {}

    std::span<const uint8_t> readBlock(std::span<uint8_t> buffer) override {
        const std::span<const uint8_t> block = readAt(position, buffer);
        position += block.size();
        return block;
    }
    void rewind() override { position = 0; }
    std::optional<uint64_t> length() const override { return size; }

    std::span<const uint8_t> readAt(uint64_t offset, std::span<uint8_t> buffer) override {
        size_t filled = 0;
        while (filled < buffer.size()) {
            const size_t room = buffer.size() - filled;
            const size_t count = checkedReadCount(
                readFn(context, buffer.data() + filled, room, offset + filled), room);
            if (count == 0) {
                break;
            }
            filled += count;
        }
        return buffer.first(filled);
    }

  private:
    quorle_read_at_fn readFn;
    void* context;
    uint64_t size;
    uint64_t position = 0;
};

// a + b, or UINT64_MAX when it does not fit.
uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

uint64_t saturatingMultiply(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

quorle_status encodeBuffer(unsigned threads, void* dst, size_t capacity, const void* src,
                           size_t size, int wide, size_t* written) {
    if (written != nullptr) {
        *written = 0;
    }
    if ((dst == nullptr && capacity > 0) || (src == nullptr && size > 0) || written == nullptr) {
        return QUORLE_INVALID_ARGUMENT;
    }
    return callGuarded(nullptr, [&] {
        MemoryTwoPassSource input({static_cast<const uint8_t*>(src), size});
        BufferSink output(dst, capacity);
        // A full buffer throws OutputFull, which the guard gives as
        // QUORLE_NEED_OUTPUT.
        const EncodeSummary summary = encodeStream(input, wide != 0, output, threads);
        *written = static_cast<size_t>(summary.outputBytes);
        return QUORLE_OK;
    });
}

// Codes `input` into a write function; `*output_bytes` (when not null) gets
// the bytes it took, however the call ends. `*inputBytes` gets the bytes
// coded, on success.
quorle_status encodeToCallback(TwoPassSource& input, unsigned threads, int wide,
                               quorle_write_fn write, void* write_context, uint64_t* output_bytes,
                               uint64_t* inputBytes = nullptr) {
    WriteCallbackSink output(write, write_context);
    const quorle_status status = callGuarded(nullptr, [&] {
        try {
            const EncodeSummary summary = encodeStream(input, wide != 0, output, threads);
            if (inputBytes != nullptr) {
                *inputBytes = static_cast<uint64_t>(summary.inputBytes);
            }
        } catch (const InputChanged&) {
            return QUORLE_INPUT_CHANGED;
        }
        return QUORLE_OK;
    });
    if (output_bytes != nullptr) {
        *output_bytes = output.written;
    }
    return status;
}

quorle_status encodeCallbacks(unsigned threads, quorle_read_fn read, quorle_rewind_fn rewind,
                              void* read_context, int wide, quorle_write_fn write,
                              void* write_context, uint64_t* input_bytes, uint64_t* output_bytes) {
    if (input_bytes != nullptr) {
        *input_bytes = 0;
    }
    if (output_bytes != nullptr) {
        *output_bytes = 0;
    }
    if (read == nullptr || rewind == nullptr || write == nullptr) {
        return QUORLE_INVALID_ARGUMENT;
    }
    CallbackTwoPassSource input(read, rewind, read_context);
    const quorle_status status =
        encodeToCallback(input, threads, wide, write, write_context, output_bytes);
    if (input_bytes != nullptr) {
        *input_bytes = input.firstPassBytes;
    }
    return status;
}

}  // namespace

extern "C" {

// A Huffman code is optimal, so the body takes no more bits than a code of
// fixed length for the same leaves would: every symbol and the end-of-data
// code at ceil(log2(leaves)) bits, 9 for bytes and 17 for 16-bit symbols. The
// header is counted at its widest for as many entries as the input can have
// distinct symbols, and the last byte's padding is rounded up with the rest.
size_t quorle_encode_bound(size_t size, int wide) {
    if (size == 0) {
        return 0;
    }
    const bool isWide = wide != 0;
    const uint64_t symbols = isWide ? size / 2 : size;
    const uint64_t entries = std::max<uint64_t>(1, std::min(symbols, maxSymbolCount(isWide)));
    const auto codeBits =
        static_cast<uint64_t>(std::bit_width(entries));  // ceil(log2(entries + 1))
    const uint64_t bodyBits = saturatingMultiply(saturatingAdd(symbols, 1), codeBits);
    const uint64_t headerBits = largestHeaderBytes(isWide, entries) * 8;
    const uint64_t bits = saturatingAdd(bodyBits, headerBits);
    if (bits == UINT64_MAX) {
        return SIZE_MAX;  // a sum that overflowed, or one too close to it to matter
    }
    const uint64_t bound = (bits + 7) / 8;
    return bound > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(bound);
}

quorle_status quorle_encode(void* dst, size_t capacity, const void* src, size_t size, int wide,
                            size_t* written) {
    return encodeBuffer(1, dst, capacity, src, size, wide, written);
}

quorle_status quorle_encode_callbacks(quorle_read_fn read, quorle_rewind_fn rewind,
                                      void* read_context, int wide, quorle_write_fn write,
                                      void* write_context, uint64_t* input_bytes,
                                      uint64_t* output_bytes) {
    return encodeCallbacks(1, read, rewind, read_context, wide, write, write_context, input_bytes,
                           output_bytes);
}

quorle_encoder* quorle_encoder_create(void) {
    return new (std::nothrow) quorle_encoder;
}

void quorle_encoder_free(quorle_encoder* encoder) {
    delete encoder;
}

int quorle_encoder_set_threads(quorle_encoder* encoder, unsigned threads) {
    if (encoder == nullptr || threads == 0) {
        return -1;
    }
    encoder->threads = std::min(threads, MOST_ENCODING_THREADS);
    return 0;
}

quorle_status quorle_encoder_encode(quorle_encoder* encoder, void* dst, size_t capacity,
                                    const void* src, size_t size, int wide, size_t* written) {
    if (encoder == nullptr) {
        if (written != nullptr) {
            *written = 0;
        }
        return QUORLE_INVALID_ARGUMENT;
    }
    return encodeBuffer(encoder->threads, dst, capacity, src, size, wide, written);
}

quorle_status quorle_encoder_encode_callbacks(quorle_encoder* encoder, quorle_read_fn read,
                                              quorle_rewind_fn rewind, void* read_context, int wide,
                                              quorle_write_fn write, void* write_context,
                                              uint64_t* input_bytes, uint64_t* output_bytes) {
    // A null encoder is refused as a null callback is, the counts zeroed.
    const unsigned threads = encoder != nullptr ? encoder->threads : 1;
    return encodeCallbacks(threads, encoder != nullptr ? read : nullptr, rewind, read_context, wide,
                           write, write_context, input_bytes, output_bytes);
}

quorle_status quorle_encoder_encode_positional(quorle_encoder* encoder, quorle_read_at_fn read_at,
                                               void* read_context, uint64_t size, int wide,
                                               quorle_write_fn write, void* write_context,
                                               uint64_t* input_bytes, uint64_t* output_bytes) {
    if (input_bytes != nullptr) {
        *input_bytes = 0;
    }
    if (output_bytes != nullptr) {
        *output_bytes = 0;
    }
    if (encoder == nullptr || read_at == nullptr || write == nullptr) {
        return QUORLE_INVALID_ARGUMENT;
    }
    PositionalTwoPassSource input(read_at, read_context, size);
    return encodeToCallback(input, encoder->threads, wide, write, write_context, output_bytes,
                            input_bytes);
}

}  // extern "C"
