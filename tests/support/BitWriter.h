// Writes fields most significant bit first with no alignment, the way coded
// files are laid out; the last byte is padded with zero bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorle::detail {

class BitWriter {
  public:
    void put(uint64_t value, int width);
    void putCode(const std::string& code);  // '0' and '1' characters
    void putBytes(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> bytes() const { return data; }
    int64_t bitCount() const { return bits; }

  private:
    void putBit(int bit);

    std::vector<uint8_t> data;
    int64_t bits = 0;
};

}  // namespace quorle::detail
