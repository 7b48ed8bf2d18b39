#include "bench/DecodeInputs.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <random>
#include <stdexcept>

#include "coded/CodedHeader.h"

namespace {

using Random = std::mt19937_64;

// Letters roughly as often as in English prose.
constexpr char LETTERS[] =
    "eeeeeeeeeeeetttttttttaaaaaaaaooooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrr"
    "ddddlllluuucccmmmwwffggyyppbbvkjxqz";

std::string randomWord(Random& random) {
    std::geometric_distribution<int> extra(0.3);
    const int length = 1 + std::min(extra(random), 11);
    std::uniform_int_distribution<size_t> letter(0, sizeof LETTERS - 2);
    std::string word;
    for (int i = 0; i < length; ++i) {
        word += LETTERS[letter(random)];
    }
    return word;
}

// Words drawn with Zipf frequencies from a fixed vocabulary, in sentences
// with capitals, commas and full stops, broken into lines.
std::vector<uint8_t> englishLikeText(size_t bytes, Random& random) {
    std::vector<std::string> vocabulary;
    std::vector<double> weights;
    for (int rank = 1; rank <= 8000; ++rank) {
        vocabulary.push_back(randomWord(random));
        weights.push_back(1.0 / rank);
    }
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    std::uniform_int_distribution<int> roll(0, 99);
    std::vector<uint8_t> text;
    size_t lineStart = 0;
    bool sentenceStart = true;
    while (text.size() < bytes) {
        std::string word = vocabulary[pick(random)];
        if (sentenceStart) {
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        }
        text.insert(text.end(), word.begin(), word.end());
        const int r = roll(random);
        sentenceStart = r < 7;
        if (sentenceStart) {
            text.push_back('.');
        } else if (r < 12) {
            text.push_back(',');
        }
        if (text.size() - lineStart > 72) {
            text.push_back('\n');
            lineStart = text.size();
        } else {
            text.push_back(' ');
        }
    }
    text.resize(bytes);
    return text;
}

std::vector<uint8_t> randomBytes(size_t bytes, Random& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> data(bytes);
    for (uint8_t& b : data) {
        b = static_cast<uint8_t>(byte(random));
    }
    return data;
}

std::vector<uint8_t> skewedBytes(size_t bytes, Random& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::bernoulli_distribution common(0.9);
    std::vector<uint8_t> data(bytes);
    for (uint8_t& b : data) {
        b = common(random) ? 'e' : static_cast<uint8_t>(byte(random));
    }
    return data;
}

// Small little-endian integers, runs of zeros, a few frequent opcode bytes
// and some noise, the way executables and record files look.
std::vector<uint8_t> binaryLike(size_t bytes, Random& random) {
    std::vector<double> opcodeWeights;
    for (int rank = 1; rank <= 64; ++rank) {
        opcodeWeights.push_back(1.0 / rank);
    }
    std::discrete_distribution<int> opcode(opcodeWeights.begin(), opcodeWeights.end());
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> roll(0, 99);
    std::uniform_int_distribution<int> count(1, 8);
    std::geometric_distribution<uint32_t> magnitude(0.02);
    std::vector<uint8_t> data;
    while (data.size() < bytes) {
        const int r = roll(random);
        if (r < 30) {
            const uint32_t value = magnitude(random);
            for (int i = 0; i < 4; ++i) {
                data.push_back(static_cast<uint8_t>(value >> (8 * i)));
            }
        } else if (r < 70) {
            for (int i = count(random) % 3; i >= 0; --i) {
                data.push_back(static_cast<uint8_t>(0x40 + opcode(random) * 3));
            }
        } else if (r < 90) {
            data.insert(data.end(), static_cast<size_t>(count(random)), 0);
        } else {
            for (int i = count(random) % 4; i >= 0; --i) {
                data.push_back(static_cast<uint8_t>(byte(random)));
            }
        }
    }
    data.resize(bytes);
    return data;
}

// Code lengths of an optimal prefix code for `weights` (all above zero).
std::vector<int32_t> huffmanLengths(const std::vector<uint64_t>& weights) {
    const size_t leaves = weights.size();
    std::vector<size_t> parent(2 * leaves - 1, 0);
    using Item = std::pair<uint64_t, size_t>;  // weight, node
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    for (size_t i = 0; i < leaves; ++i) {
        queue.push({weights[i], i});
    }
    size_t next = leaves;
    while (queue.size() > 1) {
        const Item a = queue.top();
        queue.pop();
        const Item b = queue.top();
        queue.pop();
        parent[a.second] = parent[b.second] = next;
        queue.push({a.first + b.first, next++});
    }
    // Parents are numbered after their children: depths from the root down.
    std::vector<int32_t> depth(2 * leaves - 1, 0);
    for (size_t node = 2 * leaves - 2; node-- > 0;) {
        depth[node] = depth[parent[node]] + 1;
    }
    return {depth.begin(), depth.begin() + static_cast<long>(leaves)};
}

// Bits most significant first, into bytes.
class BitPacker {
  public:
    void put(uint64_t value, int32_t width) {
        for (int32_t i = width - 1; i >= 0; --i) {
            accumulator = (accumulator << 1) | ((value >> i) & 1);
            if (++held == 8) {
                bytes.push_back(static_cast<uint8_t>(accumulator));
                held = 0;
                accumulator = 0;
            }
        }
    }
    // A code of up to 64 bits given as its value.
    void putCode(uint64_t code, int32_t length) {
        if (length > 32) {
            put(code >> 32, length - 32);
            length = 32;
        }
        accumulator = (accumulator << length) | (code & ((uint64_t{1} << length) - 1));
        held += length;
        while (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<uint8_t>(accumulator >> held));
        }
        accumulator &= (uint64_t{1} << held) - 1;
    }
    std::vector<uint8_t> finish() {
        if (held > 0) {
            bytes.push_back(static_cast<uint8_t>(accumulator << (8 - held)));
        }
        return std::move(bytes);
    }

  private:
    std::vector<uint8_t> bytes;
    uint64_t accumulator = 0;
    int32_t held = 0;
};

}  // namespace

const std::vector<std::string>& inputShapes() {
    static const std::vector<std::string> shapes{"text", "random", "skewed", "binary"};
    return shapes;
}

std::vector<uint8_t> makeOriginal(const std::string& shape, size_t bytes) {
    Random random(20261218);
    if (shape == "text") {
        return englishLikeText(bytes, random);
    }
    if (shape == "random") {
        return randomBytes(bytes, random);
    }
    if (shape == "skewed") {
        return skewedBytes(bytes, random);
    }
    if (shape == "binary") {
        return binaryLike(bytes, random);
    }
    throw std::invalid_argument("unknown input shape: " + shape);
}

std::vector<uint8_t> huffmanCoded(const std::vector<uint8_t>& original, bool wideSymbols) {
    const size_t symbolBytes = wideSymbols ? 2 : 1;
    const size_t symbolCount = original.size() / symbolBytes;
    std::vector<uint32_t> symbols(symbolCount);
    std::vector<uint64_t> counts(wideSymbols ? 65536 : 256, 0);
    for (size_t i = 0; i < symbolCount; ++i) {
        symbols[i] = wideSymbols ? original[2 * i] | (original[2 * i + 1] << 8) : original[i];
        ++counts[symbols[i]];
    }
    // The end-of-data leaf is one more leaf, seen once; symbols never seen get no leaf.
    std::vector<int32_t> leafSymbols{END_SYMBOL};
    std::vector<uint64_t> weights{1};
    for (size_t symbol = 0; symbol < counts.size(); ++symbol) {
        if (counts[symbol] > 0) {
            leafSymbols.push_back(static_cast<int32_t>(symbol));
            weights.push_back(counts[symbol]);
        }
    }
    if (leafSymbols.size() == 1) {  // nothing but the end: give it a partner
        leafSymbols.push_back(0);
        weights.push_back(1);
    }
    const std::vector<int32_t> lengths = huffmanLengths(weights);

    // Shortest codes first: consecutive codes of a canonical code, left to right.
    std::vector<size_t> order(lengths.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lengths[a] < lengths[b]; });
    const int32_t longest = lengths[order.back()];
    if (longest > 64) {
        throw std::length_error("codes longer than 64 bits");
    }
    std::vector<uint64_t> codeOf(counts.size(), 0);
    std::vector<int32_t> lengthOf(counts.size(), 0);
    uint64_t endCode = 0;
    size_t endIndex = 0;
    uint64_t code = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t leaf = order[k];
        if (leafSymbols[leaf] == END_SYMBOL) {
            endCode = code;
            endIndex = k;
        } else {
            codeOf[static_cast<size_t>(leafSymbols[leaf])] = code;
            lengthOf[static_cast<size_t>(leafSymbols[leaf])] = lengths[leaf];
        }
        if (k + 1 < order.size()) {
            code = (code + 1) << (lengths[order[k + 1]] - lengths[leaf]);
        }
    }

    const size_t entries = order.size() - 1;
    uint8_t flags = wideSymbols ? WIDE_SYMBOLS : 0;
    flags |= entries > 256 ? LONG_COUNT : 0;
    flags |= longest > 255 ? LONG_LENGTHS : 0;
    const bool trailing = wideSymbols && original.size() % 2 == 1;
    flags |= trailing ? TRAILING_BYTE : 0;
    const int32_t lengthWidth = (flags & LONG_LENGTHS) ? 16 : 8;

    BitPacker out;
    out.put(flags, 8);  // flags
    if (trailing) {
        out.put(original.back(), 8);  // trailing byte
    }
    out.put(entries - 1, (flags & LONG_COUNT) ? 16 : 8);  // N - 1
    out.put(endIndex, 32);                                // endIndex
    for (size_t leaf : order) {
        if (leafSymbols[leaf] == END_SYMBOL) {
            out.put(static_cast<uint64_t>(lengths[leaf]), lengthWidth);  // endLength
        }
    }
    for (size_t leaf : order) {
        if (leafSymbols[leaf] != END_SYMBOL) {
            out.put(static_cast<uint64_t>(leafSymbols[leaf]), wideSymbols ? 16 : 8);
            out.put(static_cast<uint64_t>(lengths[leaf]), lengthWidth);
        }
    }
    for (uint32_t symbol : symbols) {
        out.putCode(codeOf[symbol], lengthOf[symbol]);
    }
    for (size_t leaf : order) {
        if (leafSymbols[leaf] == END_SYMBOL) {
            out.putCode(endCode, lengths[leaf]);
        }
    }
    return out.finish();
}
