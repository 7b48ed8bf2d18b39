// Near-flat codes decoded a byte's worth of bits at a time. Random or
// already-compressed bytes get a code of nearly all 8-bit codes and a couple
// of 9-bit ones (the end-of-data code among them): a table lookup per code
// then outputs one byte, and the table loops run at a fraction of memory
// speed. Here the 8 bits at the cursor, at whatever offset in their byte, are
// mapped straight to the symbol whose code they are, a block of codes at a
// time (with SIMD where the processor has it), until 8 bits begin some other
// code: an escape, which one table entry takes before the map goes on.
//
// The map holds only what is certain: a byte is a symbol only where those
// 8 bits are exactly one leaf's code; everything else (a longer or shorter
// code, the end-of-data code, a missing node) is an escape, and the table
// decides it. So the map gives the table's bytes and stops where the table's
// loops would stop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorle::detail {

struct FlatNode;
class DecodeTable;
struct ChainRecord;

class ByteMap {
  public:
    // At most this many bytes may be escapes for the map to be used: a body
    // that keeps to its code then has a code other than 8 bits in at most 1
    // place in 64, and long stretches between escapes. (With one in 25, as in
    // a zip file's, a map measured slower than the table's lanes.)
    static constexpr uint32_t MAX_ESCAPES = 4;
    // Codes a kernel maps at once; it reads one byte more than that.
    static constexpr size_t BLOCK_CODES = 64;

    // The map of the code whose flat nodes are `nodes` (node 0 the root), for
    // one-byte symbols; wide symbols get no map.
    void build(const FlatNode* nodes, bool wideSymbols);
    void clear() { escapeCount = 0; }
    bool usable() const { return escapeCount > 0; }

    // The symbol each byte is the whole code of; 0 for an escape.
    std::array<uint8_t, 256> symbols{};
    // The escapes, the first repeated after the last, so that a SIMD kernel
    // compares with all MAX_ESCAPES whatever their count.
    std::array<uint8_t, MAX_ESCAPES> escapes{};
    uint32_t escapeCount = 0;  // 0: no map
};

// The ways of running the map, each faster than the one before on the
// processors that have it; the best one the processor has is chosen once.
enum class ByteMapKernel { PORTABLE, AVX2, AVX512, AVX512_VBMI };

// The kernel the processor supports best.
ByteMapKernel bestByteMapKernel();
#ifdef QUORLE_TEST_HOOKS
// Tests: runs the map with `kernel` from here on (one the processor supports).
void useByteMapKernel(ByteMapKernel kernel);
#endif

// Output room, at least, that runByteMap() is worth calling with.
inline constexpr size_t BYTE_MAP_ROOM = 64 * ByteMap::BLOCK_CODES;

// Decodes from bit `cursor` of `data`, storing at `out`, and advances both
// past what it took: 8-bit codes through `map`, any other code through the
// first entry `table` has for it. It stops, standing on it, at an entry that
// holds no symbols (the end-of-data code, a missing node, a code longer than
// both levels), or before a block could read a byte at or past `stopByte`,
// store past `outLimit` or take a code that starts at `target` or past it.
void runByteMap(const ByteMap& map, const DecodeTable& table, const uint8_t* data, size_t stopByte,
                uint64_t& cursor, uint8_t*& out, const uint8_t* outLimit,
                uint64_t target = UINT64_MAX);

// The same for a speculative chain, which records a checkpoint (ChainRecord)
// every so often, as its table loop does; `record` null is the true path.
void runByteMapInChain(const ByteMap& map, const DecodeTable& table, const uint8_t* data,
                       size_t stopByte, uint64_t& cursor, uint8_t*& out, const uint8_t* outLimit,
                       uint64_t target, ChainRecord* record);

}  // namespace quorle::detail
