#include "encode/SymbolTable.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace quorle::detail {

namespace {

constexpr size_t WIDE_ENTRIES = 65536;

// The table for 16-bit symbols kept from one call to the next, every entry
// NO_CODE; null while none is kept. The lock is only ever tried: a call that
// finds it taken fills a table of its own, so a child made by fork() while
// another thread held it never waits for a thread it does not have.
struct SpareTable {
    std::mutex lock;
    std::unique_ptr<uint64_t[]> entries;
};

SpareTable& spare() {
    static SpareTable table;
    return table;
}

std::unique_ptr<uint64_t[]> freshTable(size_t count) {
    auto entries = std::make_unique_for_overwrite<uint64_t[]>(count);
    std::fill_n(entries.get(), count, NO_CODE);
    return entries;
}

std::unique_ptr<uint64_t[]> takeTable(size_t count) {
    if (count == WIDE_ENTRIES) {
        SpareTable& kept = spare();
        const std::unique_lock<std::mutex> guard(kept.lock, std::try_to_lock);
        if (guard.owns_lock() && kept.entries != nullptr) {
            return std::move(kept.entries);
        }
    }
    return freshTable(count);
}

}  // namespace

SymbolTable::SymbolTable(bool wide) : count(wide ? WIDE_ENTRIES : 256), entries(takeTable(count)) {}

SymbolTable::~SymbolTable() {
    if (count != WIDE_ENTRIES) {
        return;
    }
    for (const uint16_t symbol : setSymbols) {
        entries[symbol] = NO_CODE;
    }
    SpareTable& kept = spare();
    const std::unique_lock<std::mutex> guard(kept.lock, std::try_to_lock);
    if (guard.owns_lock() && kept.entries == nullptr) {
        kept.entries = std::move(entries);
    }
}

void SymbolTable::set(size_t symbol, uint64_t entry) {
    if (count == WIDE_ENTRIES && entries[symbol] == NO_CODE) {
        setSymbols.push_back(static_cast<uint16_t>(symbol));
    }
    entries[symbol] = entry;
}

}  // namespace quorle::detail
