// Drives a CodeTable with a sequence of indices read from the input, each one
// a small or large step from the one before so that indices cluster, at times
// writing a code and a symbol through the subscript. After every step the
// table must match a model kept apart from it: a map of the written entries
// and the base, count and capacity the growth rules give, with every valid
// entry holding what was written there or a default entry.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <stdexcept>
#include <string>

#include "tree/CodeTable.h"

namespace {

// Slots a table may reach in one input; a step needing more is skipped, unless
// it needs more than MAX_CAPACITY, which the table must refuse.
constexpr int64_t SLOT_LIMIT = int64_t{1} << 13;

// Steps per input at most: a growth at the front moves every entry, so a run
// of them costs steps times capacity.
constexpr int64_t STEP_LIMIT = 256;

[[noreturn]] void fail(const char* what, int64_t index) {
    std::fprintf(stderr, "code table fault at index %lld: %s\n", static_cast<long long>(index),
                 what);
    std::abort();
}

class Input {
  public:
    explicit Input(std::span<const uint8_t> bytes) : bytes(bytes) {}

    bool empty() const { return position >= bytes.size(); }

    // The next `size` bytes, little-endian, as a signed value; missing bytes read as 0.
    int64_t take(size_t size) {
        uint64_t value = 0;
        for (size_t k = 0; k < size; ++k) {
            const uint64_t byte = position < bytes.size() ? bytes[position++] : 0;
            value |= byte << (8 * k);
        }
        const uint64_t sign = uint64_t{1} << (8 * size - 1);
        return static_cast<int64_t>(value ^ sign) - static_cast<int64_t>(sign);
    }

  private:
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

struct Written {
    std::string code;
    int32_t symbol = 0;
};

// What the table must hold, from its own reading of the growth rules.
struct Model {
    std::map<int32_t, Written> written;
    int64_t baseIndex = 0;
    int64_t count = 0;
    int64_t capacity = 0;

    static int64_t doubledBeyond(int64_t capacity, int64_t highestSlot) {
        while (highestSlot >= capacity) {
            capacity = capacity == 0 ? 1 : capacity * 2;
        }
        return capacity;
    }

    // The state after ensureIndex(index), and whether it makes a new array.
    Model after(int32_t index, bool& newArray) const {
        Model next = *this;
        newArray = false;
        if (next.count == 0) {
            next.baseIndex = index;
        }
        if (index < next.baseIndex) {
            const int64_t shift = next.baseIndex - index;
            next.capacity = doubledBeyond(next.capacity, next.count + shift);
            next.count += shift;
            next.baseIndex = index;
            newArray = true;
        } else if (index - next.baseIndex >= next.capacity) {
            next.capacity = doubledBeyond(next.capacity, index - next.baseIndex);
            newArray = true;
        }
        if (index - next.baseIndex + 1 > next.count) {
            next.count = index - next.baseIndex + 1;
        }
        return next;
    }
};

void compareFields(const CodeTable& table, const Model& model, int64_t step) {
    if (table.baseIndex != model.baseIndex || table.count != model.count ||
        table.capacity != model.capacity) {
        fail("base, count or capacity differ from the model", step);
    }
    if ((table.entries == nullptr) != (table.capacity == 0)) {
        fail("array present against the capacity", step);
    }
}

// A valid entry holds what was last written at its index, or a default entry.
void compareEntry(const CodeTableEntry& entry, const Model& model, int32_t index) {
    const auto found = model.written.find(index);
    const bool isWritten = found != model.written.end();
    if (entry.code != (isWritten ? found->second.code : std::string()) ||
        entry.symbol != (isWritten ? found->second.symbol : 0)) {
        fail("entry differs from the model", index);
    }
}

// Every slot, valid or not, against the model.
void compareSlots(const CodeTable& table, const Model& model) {
    for (int32_t slot = 0; slot < table.capacity; ++slot) {
        const CodeTableEntry& entry = table.entries[static_cast<size_t>(slot)];
        if (slot < table.count) {
            compareEntry(entry, model, static_cast<int32_t>(model.baseIndex + slot));
        } else if (!entry.code.empty() || entry.symbol != 0) {
            fail("slot beyond the valid ones is not a default entry", model.baseIndex + slot);
        }
    }
}

// A code made from the input's bits: up to 31 characters of '0' and '1'.
std::string codeOf(int64_t bits) {
    std::string code;
    const auto length = static_cast<int>(bits & 31);
    for (int k = 0; k < length; ++k) {
        code.push_back((bits >> (5 + k)) & 1 ? '1' : '0');
    }
    return code;
}

}  // namespace

// Each step is an operation byte, then an index step of 1, 2 or 4 bytes (the
// operation's low bits choose; 4 bytes give an absolute index), then for a
// write 4 bytes of code and 4 of symbol.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(std::span<const uint8_t>(data, size));
    CodeTable table;
    Model model;
    int64_t index = 0;
    for (int64_t step = 0; !input.empty() && step < STEP_LIMIT; ++step) {
        const auto operation = static_cast<uint8_t>(input.take(1));
        switch (operation & 3) {
            case 0:
                index += input.take(1);
                break;
            case 1:
                index += input.take(2);
                break;
            default:
                index = input.take(4);
                break;
        }
        index = static_cast<int32_t>(static_cast<uint32_t>(index));  // wraps as a 32-bit index
        const auto target = static_cast<int32_t>(index);
        const bool writes = operation & 4;
        const bool subscript = operation & 8;
        const std::string code = writes ? codeOf(input.take(4)) : std::string();
        const auto symbol = writes ? static_cast<int32_t>(input.take(4)) : 0;

        bool newArray = false;
        const Model next = model.after(target, newArray);
        if (next.capacity > CodeTable::MAX_CAPACITY) {
            try {
                table.ensureIndex(target);
                fail("span beyond MAX_CAPACITY accepted", target);
            } catch (const std::length_error&) {
            }
            compareFields(table, model, step);
            compareSlots(table, model);
            continue;
        }
        if (next.capacity > SLOT_LIMIT) {
            continue;
        }
        const CodeTableEntry* before = table.entries.get();
        if (writes) {
            CodeTableEntry& entry = table[target];
            entry.code = code;
            entry.symbol = symbol;
        } else if (subscript) {
            compareEntry(table[target], model, target);
        } else {
            table.ensureIndex(target);
        }
        if ((table.entries.get() != before) != newArray) {
            fail(newArray ? "growth made no new array" : "new array without a growth", target);
        }
        model = next;
        if (writes) {
            model.written[target] = {code, symbol};
        }
        // Only a growth moves entries; between growths, the written entry is all that changes.
        compareFields(table, model, step);
        if (newArray) {
            compareSlots(table, model);
        } else {
            compareEntry(table.entries[static_cast<size_t>(target - table.baseIndex)], model,
                         target);
        }
    }
    return 0;
}
