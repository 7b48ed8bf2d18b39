// Drives a CodeTable with a sequence of indices read from the input, each one
// a small or large step from the one before so that indices cluster, at times
// writing a code and a symbol through the subscript. After every step the
// table must match a model kept apart from it: a map of the written entries
// and the base, count and capacity the growth rules give, with every valid
// entry holding what was written there or a default entry.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <stdexcept>
#include <string>

#include "tree/CodeTable.h"

using namespace quorle::detail;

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

// The table's fields as the growth rules give them.
struct Shape {
    int64_t baseIndex = 0;
    int64_t count = 0;
    int64_t capacity = 0;
};

int64_t doubledBeyond(int64_t capacity, int64_t highestSlot) {
    while (highestSlot >= capacity) {
        capacity = capacity == 0 ? 1 : capacity * 2;
    }
    return capacity;
}

// The shape after ensureIndex(index), and whether that makes a new array.
Shape after(Shape shape, int32_t index, bool& newArray) {
    newArray = false;
    if (shape.count == 0) {
        shape.baseIndex = index;
    }
    if (index < shape.baseIndex) {
        const int64_t shift = shape.baseIndex - index;
        shape.capacity = doubledBeyond(shape.capacity, shape.count + shift);
        shape.count += shift;
        shape.baseIndex = index;
        newArray = true;
    } else if (index - shape.baseIndex >= shape.capacity) {
        shape.capacity = doubledBeyond(shape.capacity, index - shape.baseIndex);
        newArray = true;
    }
    shape.count = std::max(shape.count, index - shape.baseIndex + 1);
    return shape;
}

// What the table must hold: its shape and the last entry written at each index.
struct Model {
    Shape shape;
    std::map<int32_t, Written> written;
};

void compareFields(const CodeTable& table, const Shape& shape, int64_t step) {
    if (table.baseIndex != shape.baseIndex || table.count != shape.count ||
        table.capacity != shape.capacity) {
        fail("base, count or capacity differ from the model", step);
    }
    if ((table.entries == nullptr) != (table.capacity == 0)) {
        fail("array present against the capacity", step);
    }
}

bool holds(const CodeTableEntry& entry, const std::string& code, int32_t symbol) {
    return entry.code == code && entry.symbol == symbol;
}

// A valid entry holds what was last written at its index, or a default entry.
void compareEntry(const CodeTableEntry& entry, const Model& model, int32_t index) {
    const auto found = model.written.find(index);
    const bool isWritten = found != model.written.end();
    if (!holds(entry, isWritten ? found->second.code : std::string(),
               isWritten ? found->second.symbol : 0)) {
        fail("entry differs from the model", index);
    }
}

// Every slot, valid or not, against the model, walking the written entries
// in step with the slots: they are in index order, and all of them valid.
void compareSlots(const CodeTable& table, const Model& model) {
    auto written = model.written.begin();
    for (int32_t slot = 0; slot < table.capacity; ++slot) {
        const CodeTableEntry& entry = table.entries[static_cast<size_t>(slot)];
        const int64_t index = model.shape.baseIndex + slot;
        if (written != model.written.end() && written->first == index && slot < table.count) {
            if (!holds(entry, written->second.code, written->second.symbol)) {
                fail("written entry lost", index);
            }
            ++written;
        } else if (!holds(entry, std::string(), 0)) {
            fail("entry nothing wrote is not a default entry", index);
        }
    }
    if (written != model.written.end()) {
        fail("written index no longer valid", written->first);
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
        const Shape next = after(model.shape, target, newArray);
        const CodeTableEntry* before = table.entries.get();
        if (next.capacity > CodeTable::MAX_CAPACITY) {
            try {
                table.ensureIndex(target);
                fail("span beyond MAX_CAPACITY accepted", target);
            } catch (const std::length_error&) {
            }
            // Refused before anything moved: the same array with the same fields.
            compareFields(table, model.shape, step);
            if (table.entries.get() != before) {
                fail("refused growth replaced the array", target);
            }
            continue;
        }
        if (next.capacity > SLOT_LIMIT) {
            continue;
        }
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
        model.shape = next;
        if (writes) {
            model.written[target] = {code, symbol};
        }
        // Only a growth moves entries; between growths, the written entry is all that changes.
        compareFields(table, model.shape, step);
        if (newArray) {
            compareSlots(table, model);
        } else {
            compareEntry(table.entries[static_cast<size_t>(target - table.baseIndex)], model,
                         target);
        }
    }
    compareSlots(table, model);
    return 0;
}
