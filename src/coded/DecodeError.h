// The two ways a coded file can fail to decode. They travel as a plain integer
// code, thrown where the fault is found and caught once, by the program.
#pragma once

#include <cstdint>

enum DecodeErrorCode : int32_t {
    INPUT_EXHAUSTED = 0,  // a bit was needed and the input had none left
    NO_SUCH_CODE = 100,   // the header or the tree cannot describe a code
};

struct DecodeError {
    int32_t code;
};
