// The entries of a plan's codes by symbol value, as the coding loop reads
// them: 256 for bytes, 65,536 (512 KiB) for 16-bit symbols.
//
// Every entry starts as NO_CODE, so that a symbol the plan has no code for
// shows in the coder's or of entries. Filling 512 KiB for every call costs far
// more than coding a short input, so a table for 16-bit symbols, once used, is
// kept for the next: only the entries that were set are put back to NO_CODE,
// from the list the table keeps of them. One table is kept at most; calls
// that overlap fill tables of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorle::detail {

// An entry for a symbol value without a code: see SymbolCodes.h.
inline constexpr uint64_t NO_CODE = uint64_t{1} << 63 | 1;

class SymbolTable {
  public:
    explicit SymbolTable(bool wide);
    ~SymbolTable();
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;

    void set(size_t symbol, uint64_t entry);

    const uint64_t* data() const { return entries.get(); }
    uint64_t operator[](size_t symbol) const { return entries[symbol]; }
    size_t size() const { return count; }

  private:
    size_t count;
    std::unique_ptr<uint64_t[]> entries;
    std::vector<uint16_t> setSymbols;  // the entries not NO_CODE
};

}  // namespace quorle::detail
