// The kernels take `codes` 8-bit codes from a body `shift` bits into its first
// byte: code j is (in[j] << shift) | (in[j + 1] >> (8 - shift)). They store
// every code's symbol and return how many codes came before the first
// escape. Each is a loop of its own, built for its instructions with a
// target attribute, and one of them is chosen once, from what the processor
// reports; the portable one runs on any processor.
#include "decode/ByteMap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "decode/ChainDecoder.h"
#include "decode/DecodeTable.h"
#include "decode/LookupKernel.h"
#include "decode/X86Kernels.h"

#if QUORLE_X86_KERNELS
#include <immintrin.h>
#endif

namespace quorle::detail {

namespace {

constexpr uint32_t CODE_BITS = 8;

// The symbol of the leaf the 8 bits `byte` lead to from the root, when they
// end exactly on one; -1 for an escape.
int32_t leafOfByte(const FlatNode* nodes, uint32_t byte) {
    uint32_t node = 0;
    for (uint32_t bit = 0; bit < CODE_BITS; ++bit) {
        const NodeLink link = nodes[node].child[(byte >> (CODE_BITS - 1 - bit)) & 1];
        if (link.kind() != LinkKind::BRANCH) {
            return bit == CODE_BITS - 1 && link.kind() == LinkKind::LEAF
                       ? static_cast<int32_t>(link.value())
                       : -1;
        }
        node = link.value();
    }
    return -1;  // a code longer than 8 bits
}

using KernelRun = size_t (*)(const ByteMap& map, const uint8_t* in, uint32_t shift, size_t codes,
                             uint8_t* out);

// Eight codes a word: the word's bytes that equal an escape are found with
// the exact zero-byte test, which flags no byte but the zero ones, for each
// escape the code has (compared with one alone, random bytes map a third
// faster than with all MAX_ESCAPES).
size_t runPortable(const ByteMap& map, const uint8_t* in, uint32_t shift, size_t codes,
                   uint8_t* out) {
    constexpr uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t ONES = 0x0101010101010101ull;
    for (size_t done = 0; done < codes; done += 8) {
        const uint64_t word = (loadBigEndian(in + done) << shift) |
                              ((static_cast<uint32_t>(in[done + 8]) << shift) >> CODE_BITS);
        uint64_t escaped = 0;
        for (uint32_t k = 0; k < map.escapeCount; ++k) {
            const uint64_t x = word ^ (ONES * map.escapes[k]);
            escaped |= ~(((x & LOW_SEVEN) + LOW_SEVEN) | x) & ~LOW_SEVEN;
        }
        for (uint32_t j = 0; j < 8; ++j) {
            out[done + j] = map.symbols[(word >> (56 - CODE_BITS * j)) & 0xFF];
        }
        if (escaped != 0) {
            return done + static_cast<size_t>(std::countl_zero(escaped)) / CODE_BITS;
        }
    }
    return codes;
}

#if QUORLE_X86_KERNELS

// A 256-byte map looked up through 16-byte shuffles takes sixteen of them, one
// for each value of a code's high four bits, indexed by its low four: each
// keeps its bytes only where the high bits name it.
constexpr size_t PIECES = 16;

// The shifted codes from bytes `a` (in[j]) and `b` (in[j + 1]): 16-bit shifts
// carry bits across each pair of bytes, which the masks take off again.
[[gnu::target("avx2")]] inline __m256i codesAvx2(__m256i a, __m256i b, uint32_t shift) {
    const __m128i left = _mm_cvtsi32_si128(static_cast<int>(shift));
    const __m128i right = _mm_cvtsi32_si128(static_cast<int>(CODE_BITS - shift));
    const __m256i high = _mm256_set1_epi8(static_cast<char>(0xFF << shift));
    return _mm256_or_si256(_mm256_and_si256(_mm256_sll_epi16(a, left), high),
                           _mm256_andnot_si256(high, _mm256_srl_epi16(b, right)));
}

// 32 codes a step.
[[gnu::target("avx2")]] size_t runAvx2(const ByteMap& map, const uint8_t* in, uint32_t shift,
                                       size_t codes, uint8_t* out) {
    constexpr size_t STEP = 32;
    static_assert(ByteMap::BLOCK_CODES % STEP == 0);
    __m256i pieces[PIECES];
    for (size_t k = 0; k < PIECES; ++k) {
        pieces[k] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(map.symbols.data() + 16 * k)));
    }
    __m256i escapes[ByteMap::MAX_ESCAPES];
    for (size_t k = 0; k < ByteMap::MAX_ESCAPES; ++k) {
        escapes[k] = _mm256_set1_epi8(static_cast<char>(map.escapes[k]));
    }
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    for (size_t done = 0; done < codes; done += STEP) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done + 1));
        const __m256i code = codesAvx2(a, b, shift);
        const __m256i low = _mm256_and_si256(code, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(code, 4), nibble);
        __m256i symbols = _mm256_setzero_si256();
        for (size_t k = 0; k < PIECES; ++k) {
            symbols =
                _mm256_blendv_epi8(symbols, _mm256_shuffle_epi8(pieces[k], low),
                                   _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(k))));
        }
        __m256i escaped = _mm256_setzero_si256();
        for (const __m256i& escape : escapes) {
            escaped = _mm256_or_si256(escaped, _mm256_cmpeq_epi8(code, escape));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), symbols);
        const auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(escaped));
        if (mask != 0) {
            return done + static_cast<size_t>(std::countr_zero(mask));
        }
    }
    return codes;
}

#define QUORLE_AVX512_TARGET "avx512f,avx512bw"
#define QUORLE_VBMI_TARGET "avx512f,avx512bw,avx512vbmi"

// What the AVX-512 kernels share: the shifted codes and where the escapes are.
struct Avx512Codes {
    [[gnu::target(QUORLE_AVX512_TARGET)]] Avx512Codes(const ByteMap& map, uint32_t shift)
        : left(_mm_cvtsi32_si128(static_cast<int>(shift))),
          right(_mm_cvtsi32_si128(static_cast<int>(CODE_BITS - shift))),
          high(_mm512_set1_epi8(static_cast<char>(0xFF << shift))) {
        for (size_t k = 0; k < ByteMap::MAX_ESCAPES; ++k) {
            escapes[k] = _mm512_set1_epi8(static_cast<char>(map.escapes[k]));
        }
    }
    // Codes j of in[j] and in[j + 1]: (high ? a << shift : b >> (8 - shift)),
    // bit by bit.
    [[gnu::target(QUORLE_AVX512_TARGET)]] __m512i at(const uint8_t* in) const {
        const __m512i a = _mm512_loadu_si512(in);
        const __m512i b = _mm512_loadu_si512(in + 1);
        return _mm512_ternarylogic_epi32(high, _mm512_sll_epi16(a, left),
                                         _mm512_srl_epi16(b, right), 0xCA);
    }
    [[gnu::target(QUORLE_AVX512_TARGET)]] uint64_t escaped(__m512i code) const {
        __mmask64 found = 0;
        for (const __m512i& escape : escapes) {
            found |= _mm512_cmpeq_epi8_mask(code, escape);
        }
        return found;
    }

    __m128i left;
    __m128i right;
    __m512i high;
    __m512i escapes[ByteMap::MAX_ESCAPES];
};

// 64 codes a step, each looked up by masked shuffles.
[[gnu::target(QUORLE_AVX512_TARGET)]] size_t runAvx512(const ByteMap& map, const uint8_t* in,
                                                       uint32_t shift, size_t codes, uint8_t* out) {
    constexpr size_t STEP = 64;
    static_assert(ByteMap::BLOCK_CODES % STEP == 0);
    __m512i pieces[PIECES];
    for (size_t k = 0; k < PIECES; ++k) {
        pieces[k] = _mm512_maskz_broadcast_i32x4(
            0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(map.symbols.data() + 16 * k)));
    }
    const Avx512Codes source(map, shift);
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    for (size_t done = 0; done < codes; done += STEP) {
        const __m512i code = source.at(in + done);
        const __m512i low = _mm512_and_si512(code, nibble);
        const __m512i high = _mm512_and_si512(_mm512_srli_epi16(code, 4), nibble);
        __m512i symbols = _mm512_setzero_si512();
        for (size_t k = 0; k < PIECES; ++k) {
            const __mmask64 inPiece =
                _mm512_cmpeq_epi8_mask(high, _mm512_set1_epi8(static_cast<char>(k)));
            symbols = _mm512_mask_shuffle_epi8(symbols, inPiece, pieces[k], low);
        }
        _mm512_storeu_si512(out + done, symbols);
        if (const uint64_t escaped = source.escaped(code)) {
            return done + static_cast<size_t>(std::countr_zero(escaped));
        }
    }
    return codes;
}

// 64 codes a step; two two-register permutes look the symbol up among 128
// bytes each, and the code's top bit chooses between them.
[[gnu::target(QUORLE_VBMI_TARGET)]] size_t runVbmi(const ByteMap& map, const uint8_t* in,
                                                   uint32_t shift, size_t codes, uint8_t* out) {
    constexpr size_t STEP = 64;
    static_assert(ByteMap::BLOCK_CODES % STEP == 0);
    const uint8_t* const symbols = map.symbols.data();
    const __m512i t0 = _mm512_loadu_si512(symbols);
    const __m512i t1 = _mm512_loadu_si512(symbols + 64);
    const __m512i t2 = _mm512_loadu_si512(symbols + 128);
    const __m512i t3 = _mm512_loadu_si512(symbols + 192);
    const Avx512Codes source(map, shift);
    for (size_t done = 0; done < codes; done += STEP) {
        const __m512i code = source.at(in + done);
        const __m512i lower = _mm512_permutex2var_epi8(t0, code, t1);
        const __m512i upper = _mm512_permutex2var_epi8(t2, code, t3);
        _mm512_storeu_si512(out + done,
                            _mm512_mask_blend_epi8(_mm512_movepi8_mask(code), lower, upper));
        if (const uint64_t escaped = source.escaped(code)) {
            return done + static_cast<size_t>(std::countr_zero(escaped));
        }
    }
    return codes;
}

#endif  // QUORLE_X86_KERNELS

KernelRun kernelRun(ByteMapKernel kernel) {
    switch (kernel) {
#if QUORLE_X86_KERNELS
        case ByteMapKernel::AVX512_VBMI:
            return runVbmi;
        case ByteMapKernel::AVX512:
            return runAvx512;
        case ByteMapKernel::AVX2:
            return runAvx2;
#endif
        default:
            return runPortable;
    }
}

KernelRun& chosenRun() {
    static KernelRun run = kernelRun(bestByteMapKernel());
    return run;
}

}  // namespace

void ByteMap::build(const FlatNode* nodes, bool wideSymbols) {
    escapeCount = 0;
    if (wideSymbols) {
        return;
    }
    uint32_t count = 0;
    for (uint32_t byte = 0; byte < symbols.size(); ++byte) {
        const int32_t symbol = leafOfByte(nodes, byte);
        symbols[byte] = static_cast<uint8_t>(symbol < 0 ? 0 : symbol);
        if (symbol < 0) {
            if (count == MAX_ESCAPES) {
                return;  // too many for a map
            }
            escapes[count++] = static_cast<uint8_t>(byte);
        }
    }
    for (uint32_t k = count; k < MAX_ESCAPES && count > 0; ++k) {
        escapes[k] = escapes[0];
    }
    escapeCount = count;
}

ByteMapKernel bestByteMapKernel() {
#if QUORLE_X86_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw")) {
        return ByteMapKernel::AVX512_VBMI;
    }
    if (__builtin_cpu_supports("avx512bw")) {
        return ByteMapKernel::AVX512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return ByteMapKernel::AVX2;
    }
#endif
    return ByteMapKernel::PORTABLE;
}

#ifdef QUORLE_TEST_HOOKS
void useByteMapKernel(ByteMapKernel kernel) {
    chosenRun() = kernelRun(kernel);
}
#endif

void runByteMap(const ByteMap& map, const DecodeTable& table, const uint8_t* data, size_t stopByte,
                uint64_t& cursor, uint8_t*& out, const uint8_t* outLimit, uint64_t target) {
    constexpr size_t BLOCK = ByteMap::BLOCK_CODES;
    constexpr uint64_t BLOCK_BITS = BLOCK * CODE_BITS;
    // An escape's entry is loaded from within the blocks and stores a whole
    // entry at most one code before their end: the margins cover both.
    constexpr size_t READ_MARGIN = LOAD_BYTES;
    constexpr size_t STORE_MARGIN = AnyShape::STORE_BYTES;
    static_assert(READ_MARGIN >= 1, "a block reads one byte past its codes");
    const KernelRun run = chosenRun();
    const DecodeEntry* const entries = table.entries();
    const int32_t rootBits = table.rootBits();
    uint64_t bit = cursor;
    for (;;) {
        const auto byte = static_cast<size_t>(bit / 8);
        size_t blocks =
            stopByte >= byte + READ_MARGIN ? (stopByte - byte - READ_MARGIN) / BLOCK : 0;
        const auto room = static_cast<size_t>(outLimit - out);
        blocks = std::min(blocks, room >= STORE_MARGIN ? (room - STORE_MARGIN) / BLOCK : 0);
        if (target != UINT64_MAX) {
            blocks = std::min<size_t>(blocks, bit < target ? (target - bit) / BLOCK_BITS : 0);
        }
        if (blocks == 0) {
            break;
        }
        const size_t mapped =
            run(map, data + byte, static_cast<uint32_t>(bit % 8), blocks * BLOCK, out);
        out += mapped;
        bit += mapped * CODE_BITS;
        if (mapped == blocks * BLOCK) {
            continue;
        }
        // An escape: one entry of the table, the way its loops take one.
        const uint64_t window = bitsAt(data, bit);
        DecodeEntry entry = firstLevel(entries, window, rootBits);
        uint64_t used = 0;
        if (entry.kind() == EntryKind::SUBTABLE) {
            used = static_cast<uint64_t>(rootBits);
            entry = secondLevel(entries, entry, window, rootBits);
        }
        if (!entry.holdsSymbols()) {
            break;
        }
        bit += used + putEntry<AnyShape>(out, entry);
    }
    cursor = bit;
}

void runByteMapInChain(const ByteMap& map, const DecodeTable& table, const uint8_t* data,
                       size_t stopByte, uint64_t& cursor, uint8_t*& out, const uint8_t* outLimit,
                       uint64_t target, ChainRecord* record) {
    // About as many codes between checkpoints as the table loop's rounds give.
    constexpr uint64_t CHECKPOINT_BITS = 2 * ByteMap::BLOCK_CODES * CODE_BITS;
    while (cursor < target) {
        const uint64_t from = cursor;
        if (record != nullptr) {
            record->checkpoints.push_back({from, static_cast<size_t>(out - record->outBegin)});
        }
        const uint64_t until = target - from > CHECKPOINT_BITS ? from + CHECKPOINT_BITS : target;
        runByteMap(map, table, data, stopByte, cursor, out, outLimit,
                   record != nullptr ? until : target);
        if (cursor == from) {
            if (record != nullptr) {
                record->checkpoints.pop_back();
            }
            return;
        }
    }
}

}  // namespace quorle::detail
