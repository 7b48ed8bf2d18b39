#include "encode/BodyEncoder.h"

#include <algorithm>

namespace quorle::detail {

namespace {

// Symbols coded between two checks of the room left in the output buffer;
// each takes at most eight bytes of it. A chunk reserves what its own
// symbols can take, so that a short input keeps the output buffer small.
constexpr size_t CHUNK_SYMBOLS = 16 * 1024;
constexpr size_t chunkBytes(size_t symbols) {
    return 8 * symbols + 16;
}

// A group's codes, MAX_APPEND_BITS at most, have a length that the length
// bits of their entries' sum hold.
static_assert(MAX_APPEND_BITS <= static_cast<int32_t>(LENGTH_MASK));

template <bool WIDE>
size_t symbolAt(const uint8_t* p, size_t i) {
    if constexpr (WIDE) {
        return static_cast<size_t>(p[2 * i] | p[2 * i + 1] << 8);
    } else {
        return p[i];
    }
}

}  // namespace

void BodyEncoder::encode(std::span<const uint8_t> block, BitOutput& out) {
    if (codes.wide) {
        if (block.size() % 2 != 0 && block.back() != codes.trailingByte) {
            strayTrailingByte = true;
        }
        encodeSymbols<true>(block.data(), block.size() / 2, out);
    } else {
        encodeSymbols<false>(block.data(), block.size(), out);
    }
}

template <bool WIDE>
void BodyEncoder::encodeSymbols(const uint8_t* p, size_t symbols, BitOutput& out) {
    if (codes.hasLong) {
        encodeWithLong<WIDE>(p, symbols, out);
        return;
    }
    for (size_t done = 0; done < symbols;) {
        const size_t count = std::min(CHUNK_SYMBOLS, symbols - done);
        out.reserve(chunkBytes(count));
        const uint8_t* chunk = WIDE ? p + 2 * done : p + done;
        BitCursor cursor = out.cursor();
        switch (codes.group) {
            case 6:
                encodeShort<6, WIDE>(chunk, count, cursor);
                break;
            case 5:
                encodeShort<5, WIDE>(chunk, count, cursor);
                break;
            case 4:
                encodeShort<4, WIDE>(chunk, count, cursor);
                break;
            case 3:
                encodeShort<3, WIDE>(chunk, count, cursor);
                break;
            case 2:
                encodeShort<2, WIDE>(chunk, count, cursor);
                break;
            default:
                encodeShort<1, WIDE>(chunk, count, cursor);
                break;
        }
        out.cursor() = cursor;
        done += count;
    }
}

// The fast loop: GROUP codes of at most 57 / GROUP bits are shifted in, then
// stored together, so the pending bits never pass 64.
template <int GROUP, bool WIDE>
void BodyEncoder::encodeShort(const uint8_t* p, size_t symbols, BitCursor& out) {
    // Locals that no store into the output can reach, so they stay in registers.
    BitCursor cursor = out;
    const uint64_t* entries = codes.table.data();
    uint64_t used = seen;  // or of the entries
    size_t i = 0;
    for (; i + GROUP <= symbols; i += GROUP) {
        // The group's codes are joined apart from the pending bits, so that
        // the pending bits wait for one shift per group, not one per code.
        // The entries are added up whole: their low LENGTH_BITS bits make the
        // group's length, which stays under 64, and the codes above carry
        // nothing into them; one mask a group, not one a code.
        uint64_t codes = 0;
        uint64_t entrySum = 0;
        for (int k = 0; k < GROUP; ++k) {
            const uint64_t entry = entries[symbolAt<WIDE>(p, i + static_cast<size_t>(k))];
            used |= entry;
            codes = (codes << (entry & LENGTH_MASK)) | (entry >> LENGTH_BITS);
            entrySum += entry;
        }
        shiftInBits(cursor, codes, static_cast<uint32_t>(entrySum & LENGTH_MASK));
        storeBits(cursor);
    }
    for (; i < symbols; ++i) {  // the last few, one at a time
        const uint64_t entry = entries[symbolAt<WIDE>(p, i)];
        used |= entry;
        appendBits(cursor, entry >> LENGTH_BITS, static_cast<uint32_t>(entry & LENGTH_MASK));
    }
    seen = used;
    out = cursor;
}

// The loop when some codes are too long for one append: those go out on the
// slow path, which needs the output's own bookkeeping.
template <bool WIDE>
void BodyEncoder::encodeWithLong(const uint8_t* p, size_t symbols, BitOutput& out) {
    for (size_t done = 0; done < symbols;) {
        const size_t count = std::min(CHUNK_SYMBOLS, symbols - done);
        out.reserve(chunkBytes(count));
        for (size_t i = done; i < done + count; ++i) {
            const uint64_t entry = codes.table[symbolAt<WIDE>(p, i)];
            seen |= entry;
            const auto length = static_cast<uint32_t>(entry & LENGTH_MASK);
            if (length > 0) {
                appendBits(out.cursor(), entry >> LENGTH_BITS, length);
                continue;
            }
            const LeafCode& code = codes.longCodes[entry >> LENGTH_BITS];
            // Room for this code as well as for the rest of the chunk.
            out.reserve(static_cast<size_t>(code.length) / 8 + chunkBytes(count));
            out.putWords(code.words, code.length);
        }
        done += count;
    }
}

void BodyEncoder::finish(BitOutput& out) {
    out.putWords(codes.endCode.words, codes.endCode.length);
}

bool BodyEncoder::sawUnplannedInput() const {
    return (seen & NO_CODE & ~uint64_t{1}) != 0 || strayTrailingByte;
}

}  // namespace quorle::detail
