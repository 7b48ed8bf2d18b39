// The one failure of the encoder's own.
#pragma once

namespace quorle::detail {

// Thrown when the second pass does not read the bytes the first one counted:
// another length, a symbol or trailing byte not counted, or (for an input
// that may change) a checksum that differs.
struct InputChanged {};

}  // namespace quorle::detail
