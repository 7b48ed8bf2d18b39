// The library's version and the sentences for the data's error codes.
#include "quorle/quorle.h"

extern "C" {

unsigned quorle_version_number(void) {
    return QUORLE_VERSION_NUMBER;
}

const char* quorle_version_string(void) {
    return QUORLE_VERSION_STRING;
}

const char* quorle_error_string(int error) {
    switch (error) {
        case QUORLE_ERROR_NONE:
            return "no error";
        case QUORLE_ERROR_INPUT_EXHAUSTED:
            return "the data ended before the end-of-data code";
        case QUORLE_ERROR_NO_SUCH_CODE:
            return "the header or a code names no leaf of the code tree";
        default:
            return "unknown error";
    }
}

}  // extern "C"
