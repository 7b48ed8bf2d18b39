/*
 * Generates random trees and coded files from a caller's random generator. randomDepths grows a
 * full tree, randomCode gives its leaves symbols and flags, and randomFile writes that header with
 * a body that may be noise, cut short or followed by garbage. wholeRandomFile instead gives a
 * complete file. The order of the draws matters: changing it changes what a given seed produces.
 */
#include "support/RandomCode.h"

#include <algorithm>
#include <numeric>

#include "decode/CodedHeader.h"
#include "support/BitWriter.h"

namespace quorle::detail {

using Bytes = std::vector<uint8_t>;

int64_t uniform(Random& random, int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random);
}

bool chance(Random& random, double p) {
    return std::bernoulli_distribution(p)(random);
}

Bytes randomBytes(Random& random, size_t count) {
    Bytes bytes(count);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(uniform(random, 0, 255));
    }
    return bytes;
}

// Starts from two leaves and splits one into two a level deeper until there are enough, so the
// depths describe a full tree at each step: {1, 1} split at the first leaf gives {2, 2, 1}, codes
// 00, 01 and 1. Fewer than two leaves cannot be had.
std::vector<int32_t> randomDepths(Random& random, int32_t leaves, int32_t maxDepth, bool chains) {
    std::vector<int32_t> depths{1, 1};
    size_t last = 0;
    while (static_cast<int32_t>(depths.size()) < leaves) {
        // With chains, nine splits in ten hit one of the two leaves just made, which drives the
        // tree deep; otherwise any leaf may be split.
        size_t at = chains && chance(random, 0.9)
                        ? last + static_cast<size_t>(uniform(random, 0, 1))
                        : static_cast<size_t>(uniform(random, 0, int64_t(depths.size()) - 1));
        at = std::min(at, depths.size() - 1);
        // The shallowest leaf still has room as long as leaves is at most 2 to the power maxDepth.
        if (depths[at] >= maxDepth) {
            at = static_cast<size_t>(std::min_element(depths.begin(), depths.end()) -
                                     depths.begin());
        }
        const int32_t depth = depths[at] + 1;
        depths[at] = depth;
        depths.insert(depths.begin() + static_cast<long>(at), depth);
        last = at;
    }
    return depths;
}

RandomCode randomCode(Random& random, bool wide, int32_t maxLeaves) {
    RandomCode code;
    uint8_t flags = static_cast<uint8_t>(uniform(random, 0, 15) & ~WIDE_SYMBOLS);
    flags |= wide ? WIDE_SYMBOLS : 0;
    const int32_t symbolLimit = wide ? 65536 : 256;
    code.hasEnd = chance(random, 0.85);
    const int32_t countLimit = (flags & LONG_COUNT) ? symbolLimit : 256;
    // The end leaf is not part of the stored count, so it allows one leaf more: 257 where 256
    // symbols fit.
    const int32_t leaves = static_cast<int32_t>(
        uniform(random, 2, std::min(maxLeaves, countLimit + (code.hasEnd ? 1 : 0))));
    const int32_t maxDepth = (flags & LONG_LENGTHS) ? 65535 : 255;
    const std::vector<int32_t> depths = randomDepths(random, leaves, maxDepth, chance(random, 0.2));

    std::vector<int32_t> pool(static_cast<size_t>(symbolLimit));
    std::iota(pool.begin(), pool.end(), 0);
    std::shuffle(pool.begin(), pool.end(), random);
    const size_t endAt =
        code.hasEnd ? static_cast<size_t>(uniform(random, 0, leaves - 1)) : depths.size();
    size_t nextSymbol = 0;
    for (size_t i = 0; i < depths.size(); ++i) {
        const int32_t symbol = i == endAt ? END_SYMBOL : pool[nextSymbol++];
        code.layout.leaves.push_back({symbol, depths[i]});
        if (symbol != END_SYMBOL) {
            code.symbols.push_back(symbol);
        }
    }
    // writeHeader throws without an end leaf, so one is added behind the closed tree, where
    // leafCodes never reaches it. Its length fits 8 bits under either length flag.
    if (!code.hasEnd) {
        code.layout.leaves.push_back({END_SYMBOL, static_cast<int32_t>(uniform(random, 1, 255))});
    }
    code.layout.flags = flags;
    code.layout.trailingByte = static_cast<int32_t>(uniform(random, 0, 255));
    return code;
}

Bytes randomFile(Random& random, const RandomCode& code, int64_t maxCodes) {
    BitWriter out;
    writeHeader(out, code.layout);
    if (chance(random, 0.3)) {
        out.putBytes(randomBytes(random, static_cast<size_t>(uniform(random, 0, 600))));
        return out.bytes();
    }
    // Drawing the body from 40 picks, repeats allowed, keeps the number of code strings small even
    // for a huge tree.
    std::vector<int32_t> used;
    for (int i = 0; i < 40; ++i) {
        used.push_back(code.symbols[static_cast<size_t>(
            uniform(random, 0, static_cast<int64_t>(code.symbols.size()) - 1))]);
    }
    std::vector<int32_t> wanted = used;
    wanted.push_back(END_SYMBOL);
    const auto codes = leafCodes(code.layout.leaves, wanted);
    const int64_t count = uniform(random, 0, maxCodes);
    for (int64_t i = 0; i < count; ++i) {
        out.putCode(codes.at(used[static_cast<size_t>(uniform(random, 0, 39))]));
    }
    if (code.hasEnd) {
        out.putCode(codes.at(END_SYMBOL));
    }
    Bytes bytes = out.bytes();
    if (chance(random, 0.5)) {
        // The cut keeps at least one byte and may fall inside the header or remove nothing.
        bytes.resize(static_cast<size_t>(uniform(random, 1, static_cast<int64_t>(bytes.size()))));
    } else if (chance(random, 0.3)) {
        const Bytes garbage = randomBytes(random, 20);
        bytes.insert(bytes.end(), garbage.begin(), garbage.end());
    }
    return bytes;
}

// Flags stay 0, so symbols and count take 8 bits and leaves must lie between 2 and 257. The last
// leaf is the end leaf, which leaves symbols 0 to leaves - 2 for the body.
std::vector<uint8_t> wholeRandomFile(Random& random, int32_t leaves, size_t count) {
    CodedLayout layout;
    const std::vector<int32_t> depths = randomDepths(random, leaves, 16, false);
    for (int32_t k = 0; k < leaves; ++k) {
        layout.leaves.push_back({k + 1 == leaves ? END_SYMBOL : k, depths[static_cast<size_t>(k)]});
    }
    std::vector<int32_t> symbols(count);
    for (int32_t& symbol : symbols) {
        symbol = static_cast<int32_t>(uniform(random, 0, leaves - 2));
    }
    return codedFile(layout, symbols);
}

}  // namespace quorle::detail
