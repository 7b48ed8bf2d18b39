// How often each symbol occurs in the input: bytes, or with wide symbols
// pairs of bytes taken low byte first. A wide input of odd length leaves one
// byte over, which the coded file carries as its trailing byte.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quorle::detail {

// A symbol value that occurs, and how often.
struct SymbolWeight {
    int32_t symbol;
    uint64_t count;
};

class SymbolCounts {
  public:
    explicit SymbolCounts(bool wide) : isWide(wide) {}

    // Counts the symbols of the next block. With wide symbols every block but
    // the last must have an even length; an odd last byte is kept aside.
    void add(std::span<const uint8_t> block);

    // Adds the counts of other blocks of the same input, counted apart (on
    // another thread); at most one of the two may hold the leftover byte.
    void add(const SymbolCounts& other);

    bool wide() const { return isWide; }
    int64_t inputBytes() const { return bytes; }
    // The byte left over by a wide input of odd length, or -1.
    int32_t trailingByte() const { return leftover; }

    // The symbol values that occur, in rising order, with their counts.
    std::vector<SymbolWeight> present() const;

  private:
    void addNarrow(std::span<const uint8_t> block);
    void addWide(std::span<const uint8_t> block);
    void countEachPair();

    bool isWide;
    int64_t bytes = 0;
    int32_t leftover = -1;
    // Bytes are counted in eight tables used in turn, so that a run of one
    // value does not make every increment wait for the one before it.
    static constexpr size_t NARROW_TABLES = 8;
    std::array<uint64_t, 256> narrow{};
    // Wide symbols: a table of all 65536 values is 512 KiB to clear, far more
    // than a short input's symbols; those are only listed (`few`), and sorted
    // when asked for, until there are more than FEW_SYMBOLS.
    static constexpr size_t FEW_SYMBOLS = 4096;
    std::vector<uint16_t> few;
    std::vector<uint64_t> pairs;  // by value, once the list is given up
};

}  // namespace quorle::detail
