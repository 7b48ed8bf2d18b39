// The two ways a coded file can fail to decode. They travel as a plain integer
// code, thrown where the fault is found and caught once, at the C interface.
#pragma once

#include <cstdint>

#include "format/Format.h"

namespace quorle::detail {

struct DecodeError {
    int32_t code;
};

}  // namespace quorle::detail
