/*
 * Fills byte vectors with made-up prose, even noise or a geometric tail. Each public function
 * seeds its own generator and shares no changing state, so calls do not affect one another. Text
 * uses one generator for both the vocabulary and the picks from it, so a change to how words are
 * made also changes which words are picked.
 */
#include "InputGenerators.h"

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr size_t VOCABULARY = 4000;

// Letters roughly as often as in English text.
// A constant, not a std::string, so that the generators work during static
// initialisation too.
constexpr std::string_view LETTERS =
    "eeeeeeeeeeeettttttttaaaaaaaaoooooooiiiiiiinnnnnnnsssssshhhhhhrrrrrrddddllllcccuuummmwwffggyy"
    "ppbbvkjxqz";

// Words have 1 to 13 letters. The stable sort keeps words of equal length in the order drawn, so
// the ranks do not hang on how a library sorts ties.
std::vector<std::string> makeVocabulary(std::mt19937& random) {
    std::geometric_distribution<size_t> extraLength(0.3);
    std::vector<std::string> words;
    for (size_t i = 0; i < VOCABULARY; ++i) {
        std::string word;
        const size_t length = 1 + std::min<size_t>(extraLength(random), 12);
        for (size_t k = 0; k < length; ++k) {
            word += LETTERS[random() % LETTERS.size()];
        }
        words.push_back(word);
    }
    // Short words are the common ones.
    std::stable_sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return a.size() < b.size();
    });
    return words;
}

}  // namespace

std::vector<uint8_t> textLikeBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    const std::vector<std::string> words = makeVocabulary(random);
    std::vector<double> zipf;  // weight 1/rank
    for (size_t rank = 1; rank <= words.size(); ++rank) {
        zipf.push_back(1.0 / static_cast<double>(rank));
    }
    std::discrete_distribution<size_t> pickWord(zipf.begin(), zipf.end());
    std::vector<uint8_t> text;
    // The last round starts below `size` and adds at most 13 letters, a mark and a separator, so
    // 32 spare bytes rule out a reallocation.
    text.reserve(size + 32);
    bool capital = true;
    while (text.size() < size) {
        std::string word = words[pickWord(random)];
        if (capital) {
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
            capital = false;
        }
        text.insert(text.end(), word.begin(), word.end());
        const auto roll = static_cast<uint32_t>(random() % 100);
        if (roll < 6) {
            text.push_back(',');
        } else if (roll < 11) {
            text.push_back('.');
            capital = true;
        }
        // Reuses the roll: 0, 13, 26 and so on to 91 are 8 line breaks in 100. None lies in 6 to
        // 10, so a full stop is followed by a space.
        text.push_back(roll % 13 == 0 ? '\n' : ' ');
    }
    text.resize(size);
    return text;
}

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
    std::mt19937_64 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

// Value k has probability 1/2^(k+1): half the bytes are 0, a quarter 1. The cap keeps a rare draw
// of 256 from wrapping to 0.
std::vector<uint8_t> skewedBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::geometric_distribution<int> value(0.5);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(std::min(value(random), 255));
    }
    return bytes;
}
