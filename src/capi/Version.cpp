// The library's version and the sentences for the data's error codes.
#include <string_view>

#include "format/Format.h"
#include "quorle/quorle.h"

// The public header spells out what the library defines once: they must agree.
static_assert(std::string_view(QUORLE_VERSION_STRING) == QUORLE_PROJECT_VERSION);
static_assert(QUORLE_LONG_LENGTHS == quorle::detail::LONG_LENGTHS);
static_assert(QUORLE_LONG_COUNT == quorle::detail::LONG_COUNT);
static_assert(QUORLE_TRAILING_BYTE == quorle::detail::TRAILING_BYTE);
static_assert(QUORLE_WIDE_SYMBOLS == quorle::detail::WIDE_SYMBOLS);
static_assert(QUORLE_END_SYMBOL == quorle::detail::END_SYMBOL);
static_assert(QUORLE_ERROR_INPUT_EXHAUSTED == quorle::detail::INPUT_EXHAUSTED);
static_assert(QUORLE_ERROR_NO_SUCH_CODE == quorle::detail::NO_SUCH_CODE);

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
