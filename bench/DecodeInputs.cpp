/*
 * Turns a shape name and a size into data, and data into a coded file. makeOriginal seeds one
 * generator and passes it by reference to the shape's function, so the order and number of draws
 * fix the bytes: one draw added or moved changes what follows it. The text and binary shapes
 * append whole pieces until there is enough and then cut the last one to size. huffmanCoded leaves
 * the choice of code to the encoder, while flatCoded lays out its own.
 */
#include "bench/DecodeInputs.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "decode/CodedHeader.h"
#include "encode/EncodeStream.h"
#include "encode/TwoPassSource.h"
#include "io/ByteSink.h"
#include "support/CodedFile.h"

namespace quorle::detail {

namespace {

using Random = std::mt19937_64;

// Letters roughly as often as in English prose.
constexpr char LETTERS[] =
    "eeeeeeeeeeeetttttttttaaaaaaaaooooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrr"
    "ddddlllluuucccmmmwwffggyyppbbvkjxqz";

// Words of 1 to 12 letters: the extra length is geometric and capped at 11.
std::string randomWord(Random& random) {
    std::geometric_distribution<int> extra(0.3);
    const int length = 1 + std::min(extra(random), 11);
    // The array's size counts the terminating zero, so the last letter is at sizeof - 2; both
    // bounds are inclusive.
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
    // The word of rank r weighs 1/r, so the first is drawn twice as often as the second. The
    // distribution scales the weights itself.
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
            // Works on a copy, so the vocabulary stays in lower case; the arithmetic relies on
            // LETTERS holding only a to z.
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        }
        text.insert(text.end(), word.begin(), word.end());
        // One roll decides both marks: 0 to 6 ends the sentence (7%), 7 to 11 gives a comma (5%).
        const int r = roll(random);
        sentenceStart = r < 7;
        if (sentenceStart) {
            text.push_back('.');
        } else if (r < 12) {
            text.push_back(',');
        }
        // Tested after a word, so no word is split: with words of at most 12 letters and one mark,
        // a full line has 73 to 86 characters. The line break takes the place of the space.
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

// Draws int and narrows it, as the standard distribution is not defined for 8-bit types.
std::vector<uint8_t> randomBytes(size_t bytes, Random& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> data(bytes);
    for (uint8_t& b : data) {
        b = static_cast<uint8_t>(byte(random));
    }
    return data;
}

// Uniform bytes over the first `values` byte values.
std::vector<uint8_t> uniformBytes(size_t bytes, int values, Random& random) {
    std::uniform_int_distribution<int> byte(0, values - 1);
    std::vector<uint8_t> data(bytes);
    for (uint8_t& b : data) {
        b = static_cast<uint8_t>(byte(random));
    }
    return data;
}

// The uniform draw can give 'e' too, so its true share is 0.9 + 0.1/256, just over 90%.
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
    // The mean is 0.98/0.02 = 49 and about 0.6% of the values reach 256, so the upper three of the
    // four bytes are nearly all zero.
    std::geometric_distribution<uint32_t> magnitude(0.02);
    std::vector<uint8_t> data;
    while (data.size() < bytes) {
        // Shares of pieces, not of bytes: 30% integers, 40% opcode groups, 20% zero runs, 10%
        // noise.
        const int r = roll(random);
        if (r < 30) {
            const uint32_t value = magnitude(random);
            for (int i = 0; i < 4; ++i) {
                data.push_back(static_cast<uint8_t>(value >> (8 * i)));
            }
        } else if (r < 70) {
            // The remainder is 0 to 2 and the loop includes 0, so a group has 1 to 3 opcodes.
            for (int i = count(random) % 3; i >= 0; --i) {
                // 64 distinct values in steps of 3, from 0x40 to 64 + 63 * 3 = 253, which still
                // fits a byte.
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

}  // namespace

const std::vector<std::string>& inputShapes() {
    static const std::vector<std::string> shapes{"text", "random", "skewed", "binary", "flat128"};
    return shapes;
}

// The generator is new in each call, so the result does not depend on earlier calls. An unknown
// shape throws.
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
    if (shape == "flat128") {
        return uniformBytes(bytes, 128, random);
    }
    if (shape == "binary") {
        return binaryLike(bytes, random);
    }
    throw std::invalid_argument("unknown input shape: " + shape);
}

std::vector<uint8_t> huffmanCoded(const std::vector<uint8_t>& original, bool wideSymbols) {
    MemoryTwoPassSource source(original);
    VectorSink coded;
    encodeStream(source, wideSymbols, coded);
    // A member of a local is not moved by a plain return, so without std::move the whole coded
    // file would be copied.
    return std::move(coded.data);
}

// 255 byte values and the end code make 256 leaves of 8 bits, which fill the code exactly: 256 /
// 2^8 = 1. Value 255 has no leaf, so the data must stay within 0 to 254.
std::vector<uint8_t> flatCoded(size_t bytes) {
    CodedLayout layout;
    for (int32_t symbol = 0; symbol < 255; ++symbol) {
        layout.leaves.push_back({symbol, 8});
    }
    layout.leaves.push_back({END_SYMBOL, 8});
    Random random(20261218);
    const std::vector<uint8_t> original = uniformBytes(bytes, 255, random);
    return codedFile(layout, std::vector<int32_t>(original.begin(), original.end()));
}

}  // namespace quorle::detail
