// Every entry point of the C interface runs its work through callGuarded,
// which turns the exceptions the internals throw into statuses: nothing is
// thrown across the C boundary.
#pragma once

#include "format/DecodeError.h"
#include "io/ByteSink.h"
#include "io/ByteSource.h"
#include "quorle/quorle.h"

namespace quorle::detail {

// Runs `work`, which returns a status, and gives its status or the one its
// exception stands for. `*error` (when not null) gets the data's error code,
// or QUORLE_ERROR_NONE.
template <class Work>
quorle_status callGuarded(int* error, Work&& work) noexcept {
    if (error != nullptr) {
        *error = QUORLE_ERROR_NONE;
    }
    try {
        return work();
    } catch (const DecodeError& failure) {
        if (error != nullptr) {
            *error = failure.code;
        }
        return QUORLE_ERROR;
    } catch (const ReadError&) {
        return QUORLE_READ_ERROR;
    } catch (const WriteError&) {  // a write callback returned failure
        return QUORLE_WRITE_ERROR;
    } catch (const OutputFull&) {  // the caller's buffer is full
        return QUORLE_NEED_OUTPUT;
    } catch (...) {
        // The internals throw nothing else; the standard library throws
        // std::bad_alloc or std::length_error, when memory runs out.
        return QUORLE_OUT_OF_MEMORY;
    }
}

// The status of a call whose arguments are wrong, with no error of the data.
inline quorle_status invalidArguments(int* error) {
    if (error != nullptr) {
        *error = QUORLE_ERROR_NONE;
    }
    return QUORLE_INVALID_ARGUMENT;
}

// How many bytes a read callback gave: its count, or ReadError for a failure
// (-1, or any count it could not have read).
inline size_t checkedReadCount(ptrdiff_t count, size_t capacity) {
    if (count < 0 || static_cast<size_t>(count) > capacity) {
        throw ReadError{};
    }
    return static_cast<size_t>(count);
}

}  // namespace quorle::detail
