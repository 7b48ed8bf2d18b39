// The sentence for each status a call of the library returns.
#include "quorle/quorle.h"

extern "C" {

// Every path returns a string literal, so the result is never null, stays valid for the whole run
// and must not be freed. A value outside the cases reaches the last return.
const char* quorle_status_string(quorle_status status) {
    switch (status) {
        case QUORLE_OK:
            return "done: the end-of-data code is decoded";
        case QUORLE_NEED_INPUT:
            return "more input is needed";
        // Encoding into a caller's buffer ends with this once BufferSink throws OutputFull.
        case QUORLE_NEED_OUTPUT:
            return "the output room ran out";
        case QUORLE_ERROR:
            return "the data cannot be decoded";
        case QUORLE_READ_ERROR:
            return "reading failed";
        case QUORLE_WRITE_ERROR:
            return "writing failed";
        case QUORLE_OUT_OF_MEMORY:
            return "out of memory";
        case QUORLE_INVALID_ARGUMENT:
            return "invalid argument";
        // encodeToCallback returns this when encodeStream throws InputChanged.
        case QUORLE_INPUT_CHANGED:
            return "the input changed between the passes";
    }
    return "unknown status";
}

}  // extern "C"
