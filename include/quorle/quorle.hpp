// quorle.hpp: the C++ face of quorle, header-only over the C interface of
// quorle.h, so that no C++ type crosses the library's boundary and any C++
// compiler and standard library can use a built libquorle.
//
//   quorle::Decoder        a reused decoder (quorle_decoder_*), freed with it
//   quorle::decode         a whole coded buffer to its bytes
//   quorle::readHeader     the header's fields
//   quorle::forEachCode    every leaf's code, handed to a callable
//   quorle::encode         bytes to a coded file, narrow or 16-bit symbols
//
// How errors arrive:
// - An error of the data (0, the data ended; 100, no such code) is a result
//   where bytes come with it: quorle::decode and the Decoder give the bytes
//   decoded before the error together with its code, since a damaged file
//   still gives back as much as can be had.
// - Where there is nothing to give back, a failed call throws quorle::Error,
//   which carries the status and the data's code: readHeader and forEachCode
//   on a damaged header, encode, and decode on a failure that is not the data's.
// - Memory running out throws std::bad_alloc.
// - The Decoder's calls throw nothing: like the C calls they drive, they
//   return every status, since statuses steer a streaming loop.
// An exception thrown by the callable of forEachCode stops the listing and
// passes out of forEachCode unchanged.
#ifndef QUORLE_HPP
#define QUORLE_HPP

#if __cplusplus < 202002L && (!defined(_MSVC_LANG) || _MSVC_LANG < 202002L)
#error "quorle.hpp needs C++20 (-std=c++20); from C or an older C++, include quorle/quorle.h"
#endif

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorle/quorle.h"

namespace quorle {

// The header's fields: flags, trailing byte, counts, the end-of-data leaf and
// the shape of the rebuilt tree (see quorle_header).
using Header = quorle_header;

// An error of the data, with the numbers the programs print. The C
// interface gives them as ints where no error is QUORLE_ERROR_NONE (-1) and
// the data ending early is 0, so that an int is never to be tested for
// truth; here no error is an empty std::optional<DataError>.
enum class DataError : int {
    inputExhausted = QUORLE_ERROR_INPUT_EXHAUSTED,  // the data ended before the end-of-data code
    noSuchCode = QUORLE_ERROR_NO_SUCH_CODE,         // the header or a code names no leaf
};

namespace detail {

inline std::optional<DataError> errorOf(int code) {
    return code == QUORLE_ERROR_NONE ? std::nullopt
                                     : std::optional<DataError>(static_cast<DataError>(code));
}

}  // namespace detail

// A call that failed, with its status and, for QUORLE_ERROR, the data's error.
class Error : public std::runtime_error {
  public:
    Error(quorle_status status, int code)
        : std::runtime_error(describe(status, code)),
          failedStatus(status),
          dataError(detail::errorOf(code)) {}

    quorle_status status() const noexcept { return failedStatus; }
    // The data's error; empty when the failure is not the data's.
    std::optional<DataError> code() const noexcept { return dataError; }

  private:
    static std::string describe(quorle_status status, int code) {
        return std::string("quorle: ") +
               (status == QUORLE_ERROR ? quorle_error_string(code) : quorle_status_string(status));
    }

    quorle_status failedStatus;
    std::optional<DataError> dataError;
};

// What a call on a Decoder did.
struct Result {
    quorle_status status = QUORLE_OK;
    size_t consumed = 0;             // input bytes taken
    size_t written = 0;              // output bytes written
    std::optional<DataError> error;  // the data's error, with QUORLE_ERROR
};

// A whole coded buffer, decoded.
struct Decoded {
    std::vector<std::byte> bytes;    // every byte decoded, up to the error if there is one
    std::optional<DataError> error;  // the data's error; empty when the file is whole
    size_t consumed = 0;             // input bytes taken
};

namespace detail {

[[noreturn]] inline void fail(quorle_status status, int code) {
    if (status == QUORLE_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
    throw Error(status, code);
}

// The C calls take a null pointer only with a size of 0; an empty span may
// hold either, so they get a pointer that is never null.
inline const void* source(std::span<const std::byte> bytes) {
    static const std::byte none{};
    return bytes.empty() ? &none : bytes.data();
}

inline void* destination(std::span<std::byte> bytes) {
    static std::byte none{};  // never written: the room it stands for is empty
    return bytes.empty() ? &none : bytes.data();
}

// Output room a step of decodeWhole adds within the reservation: the most
// it zeroes (by the resize) past the bytes decoded.
inline constexpr size_t DECODE_STEP = size_t{4} << 20;

// Decodes `coded` whole with `decoder`, in steps of output room within a
// reservation of the bound. The bound can be more than twice the output
// (every code is at least one bit); reserving it takes address space only,
// so that the pages touched are those of the bytes written, as with the C
// call into a buffer of the bound, and the vector never moves.
inline Decoded decodeWhole(quorle_decoder* decoder, std::span<const std::byte> coded) {
    Decoded decoded;
    decoded.bytes.reserve(quorle_decode_bound(source(coded), coded.size()));
    quorle_in_buffer in{source(coded), coded.size(), 0};
    quorle_status status;
    do {
        const size_t written = decoded.bytes.size();
        const size_t spare = decoded.bytes.capacity() - written;
        // Past the bound (a header that is not all there gives 0), the room
        // grows as the vector would.
        const size_t room =
            spare > 0 ? std::min(spare, DECODE_STEP) : std::max<size_t>(written, 4096);
        decoded.bytes.resize(written + room);
        quorle_out_buffer out{decoded.bytes.data(), decoded.bytes.size(), written};
        status = quorle_decoder_run(decoder, &out, &in, 1);
        decoded.bytes.resize(out.pos);
    } while (status == QUORLE_NEED_OUTPUT);
    if (status != QUORLE_OK && status != QUORLE_ERROR) {
        fail(status, quorle_decoder_error(decoder));
    }
    decoded.error = errorOf(quorle_decoder_error(decoder));
    decoded.consumed = in.pos;
    return decoded;
}

}  // namespace detail

// A decoder kept for many files or for streaming: its tables and buffers
// stay between calls. One thread at a time may use it; moving it hands the
// decoder over.
class Decoder {
  public:
    // Throws std::bad_alloc when the decoder cannot be made.
    Decoder() : state(quorle_decoder_create()) {
        if (state == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~Decoder() {
        if (state != nullptr) {
            quorle_decoder_free(state);
        }
    }
    Decoder(Decoder&& other) noexcept : state(std::exchange(other.state, nullptr)) {}
    Decoder& operator=(Decoder&& other) noexcept {
        std::swap(state, other.state);
        return *this;
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Ready for a new file.
    void reset() noexcept { quorle_decoder_reset(state); }

    // Decodes the whole of `coded` into `out` (quorle_decoder_decode).
    Result decode(std::span<std::byte> out, std::span<const std::byte> coded) noexcept {
        quorle_result result{};
        const quorle_status status =
            quorle_decoder_decode(state, detail::destination(out), out.size(),
                                  detail::source(coded), coded.size(), &result);
        return {status, result.consumed, result.written, detail::errorOf(result.error)};
    }

    // As quorle::decode, with this decoder's tables and buffers.
    Decoded decode(std::span<const std::byte> coded) {
        quorle_decoder_reset(state);
        return detail::decodeWhole(state, coded);
    }

    // One streaming step (quorle_decoder_run): takes input from the front of
    // `in`, writes to the front of `out`; the caller moves on by `consumed`
    // and `written`. `lastInput` says that `in` holds the rest of the file.
    Result run(std::span<std::byte> out, std::span<const std::byte> in, bool lastInput) noexcept {
        quorle_out_buffer output{detail::destination(out), out.size(), 0};
        quorle_in_buffer input{detail::source(in), in.size(), 0};
        const quorle_status status = quorle_decoder_run(state, &output, &input, lastInput ? 1 : 0);
        return {status, input.pos, output.pos, error()};
    }

    // The error the decoder met, if any.
    std::optional<DataError> error() const noexcept {
        return detail::errorOf(quorle_decoder_error(state));
    }

    quorle_decoder* get() const noexcept { return state; }

  private:
    quorle_decoder* state;
};

// Decodes a whole coded buffer. The data's error comes in the result with
// every byte before it; any other failure throws (Error, std::bad_alloc).
inline Decoded decode(std::span<const std::byte> coded) {
    return Decoder().decode(coded);
}

// The header of `coded`, checked and with its tree rebuilt. Throws Error
// (QUORLE_ERROR with the data's code) or std::bad_alloc.
inline Header readHeader(std::span<const std::byte> coded) {
    Header header{};
    int error = QUORLE_ERROR_NONE;
    const quorle_status status =
        quorle_read_header(detail::source(coded), coded.size(), &header, &error);
    if (status != QUORLE_OK) {
        detail::fail(status, error);
    }
    return header;
}

// Calls `visit(index, symbol, code)` for every leaf, left to right: its index
// (int32_t), its symbol (int32_t, QUORLE_END_SYMBOL for the end-of-data leaf)
// and its code as '0' and '1' (std::string_view, valid during the call). A
// `visit` that returns bool stops the listing by returning false. Gives the
// header; throws as readHeader does, and passes on what `visit` throws.
template <class Visit>
requires std::invocable<Visit&, int32_t, int32_t, std::string_view> Header
forEachCode(std::span<const std::byte> coded, Visit&& visit) {
    struct Context {
        Visit& visit;
        std::exception_ptr failure;
    } context{visit, nullptr};
    const quorle_code_fn call = [](void* opaque, int32_t index, int32_t symbol, const char* code,
                                   size_t length) -> int {
        Context& self = *static_cast<Context*>(opaque);
        try {
            const std::string_view text(code, length);
            if constexpr (std::is_void_v<
                              std::invoke_result_t<Visit&, int32_t, int32_t, std::string_view>>) {
                std::invoke(self.visit, index, symbol, text);
                return 0;
            } else {
                return static_cast<bool>(std::invoke(self.visit, index, symbol, text)) ? 0 : 1;
            }
        } catch (...) {
            self.failure = std::current_exception();
            return 1;
        }
    };
    Header header{};
    int error = QUORLE_ERROR_NONE;
    const quorle_status status =
        quorle_list_codes(detail::source(coded), coded.size(), &header, call, &context, &error);
    if (context.failure) {
        std::rethrow_exception(context.failure);
    }
    if (status != QUORLE_OK) {
        detail::fail(status, error);
    }
    return header;
}

// Codes `input` as a whole coded file: with `wide`, as 16-bit symbols (pairs
// of bytes, low byte first; an odd last byte becomes the trailing byte). An
// empty input gives no bytes. Throws std::bad_alloc when memory runs out.
inline std::vector<std::byte> encode(std::span<const std::byte> input, bool wide = false) {
    std::vector<std::byte> coded(quorle_encode_bound(input.size(), wide ? 1 : 0));
    size_t written = 0;
    const quorle_status status =
        quorle_encode(detail::destination(coded), coded.size(), detail::source(input), input.size(),
                      wide ? 1 : 0, &written);
    if (status != QUORLE_OK) {
        detail::fail(status, QUORLE_ERROR_NONE);
    }
    coded.resize(written);
    return coded;
}

}  // namespace quorle

#endif  // QUORLE_HPP
