#include "io/CallerSource.h"

#include <algorithm>
#include <cstring>

namespace quorle::detail {

size_t CallerSource::read(uint8_t* destination, size_t capacity) {
    switch (mode) {
        case Mode::DETACHED:
            return 0;
        case Mode::READER:
            return readReader(destination, capacity);
        case Mode::BUFFER:
            break;
    }
    return readBuffer(destination, capacity);
}

void CallerSource::attach(InputSpan* buffer, bool last, const bool* hold) {
    mode = Mode::BUFFER;
    in = buffer;
    lastInput = last;
    holdInput = hold;
}

void CallerSource::attach(ByteSource& source) {
    mode = Mode::READER;
    reader = &source;
}

void CallerSource::detach() {
    mode = Mode::DETACHED;
    givenBack = {};
    failAfterGivenBack = false;
}

void CallerSource::giveBack(std::span<const uint8_t> first, std::span<const uint8_t> second,
                            bool thenFail) {
    givenBack = {first, second};
    failAfterGivenBack = thenFail;
    taken -= first.size() + second.size();
}

size_t CallerSource::readBuffer(uint8_t* destination, size_t capacity) {
    if (holdInput != nullptr && *holdInput) {
        throw InputSuspended{};
    }
    const size_t available = in->size - in->pos;
    if (available == 0) {
        if (lastInput) {
            return 0;
        }
        throw InputSuspended{};
    }
    const size_t count = std::min(capacity, available);
    std::memcpy(destination, in->data + in->pos, count);
    in->pos += count;
    taken += count;
    return count;
}

size_t CallerSource::readReader(uint8_t* destination, size_t capacity) {
    size_t count = 0;
    std::span<const uint8_t>& back = givenBack[0].empty() ? givenBack[1] : givenBack[0];
    if (!back.empty()) {
        count = std::min(capacity, back.size());
        std::memcpy(destination, back.data(), count);
        back = back.subspan(count);
    } else if (failAfterGivenBack) {
        failAfterGivenBack = false;
        throw ReadError{};
    } else {
        count = reader->read(destination, capacity);
    }
    taken += count;
    return count;
}

}  // namespace quorle::detail
