// make_decode_corpus <folder>: writes the decoder's seed corpus, small coded
// files that reach every part of the format: the worked examples, one valid
// file for each combination of the four flag bits, a deep tree with more than
// 256 wide symbols, and the damaged files the tests use.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "decode/CodedHeader.h"
#include "support/BitWriter.h"
#include "support/CodedFile.h"
#include "support/Examples.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

struct Seed {
    std::string name;
    Bytes bytes;
};

std::vector<Seed> workedExamples() {
    return {
        {"worked-example", WORKED_FILE},
        {"trailing-byte",
         {0x04, 0x7A, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x01, 0x62, 0x02, 0x58}},
        {"wide-trailing-end-first",
         {0x0C, 0x7A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x41, 0x42, 0x02, 0x64, 0x63, 0x01,
          0x68}},
        {"smallest-tree", {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x78, 0x01, 0x3F}},
        {"end-on-byte-boundary", withBody(WORKED_HEADER, {0x2B, 0xFF, 0x00})},
    };
}

// Codes 0, 100, 101 (the end), 11: the end-of-data leaf in the middle of the list.
Seed flagCombination(uint8_t flags) {
    const int32_t high = (flags & WIDE_SYMBOLS) ? 0x4100 : 0;
    CodedLayout layout;
    layout.flags = flags;
    layout.trailingByte = 'z';
    layout.leaves = {{high + 'a', 1}, {high + 'b', 3}, {END_SYMBOL, 3}, {high + 'c', 2}};
    const std::vector<int32_t> text{high + 'a', high + 'c', high + 'b', high + 'a', high + 'c'};
    const char digits[] = "0123456789abcdef";
    return {std::string("flags-") + digits[flags], codedFile(layout, text)};
}

// A chain 300 levels deep: 16-bit counts, lengths and symbols all needed.
Seed deepWideChain() {
    CodedLayout layout;
    layout.flags = WIDE_SYMBOLS | LONG_COUNT | LONG_LENGTHS;
    for (int32_t i = 0; i < 300; ++i) {
        layout.leaves.push_back({0x4000 + i, i + 1});
    }
    layout.leaves.push_back({END_SYMBOL, 300});
    return {"deep-wide-chain", codedFile(layout, {0x4000, 0x4000 + 299, 0x4001, 0x4000 + 150})};
}

// All 256 byte values at depth 8, the end-of-data leaf unreachable behind them.
Seed fullByteTreeWithoutEnd() {
    CodedLayout layout;
    layout.flags = LONG_COUNT;
    std::vector<int32_t> text;
    for (int32_t i = 0; i < 256; ++i) {
        layout.leaves.push_back({i, 8});
        text.push_back((i * 37) % 256);
    }
    layout.leaves.push_back({END_SYMBOL, 9});
    return {"full-byte-tree-without-end", codedFile(layout, text, false)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make_decode_corpus <folder>\n", stderr);
        return 1;
    }
    std::vector<Seed> seeds = workedExamples();
    for (int flags = 0; flags < 16; ++flags) {
        seeds.push_back(flagCombination(static_cast<uint8_t>(flags)));
    }
    seeds.push_back(deepWideChain());
    seeds.push_back(fullByteTreeWithoutEnd());
    for (const DamagedFile& file : damagedFiles()) {
        seeds.push_back({file.name, file.bytes});
    }
    for (const Seed& seed : seeds) {
        std::ofstream out(std::string(argv[1]) + "/" + seed.name + ".coded", std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                  static_cast<std::streamsize>(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", seed.name.c_str());
            return 1;
        }
    }
    return 0;
}
