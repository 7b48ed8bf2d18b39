/*
 * Packs codes and fixed-width fields into a byte vector, with each public write going through
 * putBit, which alone advances the bit count.
 */
#include "support/BitWriter.h"

namespace quorle::detail {

void BitWriter::putBit(int bit) {
    if (bits % 8 == 0) {
        data.push_back(0);
    }
    if (bit) {
        // With 10 bits written, 0x80 >> 2 sets 0x20 in the second byte.
        data.back() = static_cast<uint8_t>(data.back() | (0x80 >> (bits % 8)));
    }
    ++bits;
}

void BitWriter::put(uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        putBit(static_cast<int>((value >> i) & 1));
    }
}

void BitWriter::putCode(const std::string& code) {
    for (char c : code) {
        putBit(c == '1');
    }
}

void BitWriter::putBytes(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) {
        put(byte, 8);
    }
}

}  // namespace quorle::detail
