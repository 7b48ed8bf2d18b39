/*
 * Serves the decoder's reads from whichever input is attached, a caller's buffer or a reader, and
 * keeps `taken` equal to the bytes handed out. Buffer reads suspend by exception when more input
 * may follow, since a return of 0 would mean the end. Reader reads use up the given-back spans
 * first, then a postponed failure, then the reader itself.
 */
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

// `taken` is left alone, so it counts on across pushed pieces. Lending is switched off here, which
// is why attachWhole turns it on after this call.
void CallerSource::attach(InputSpan* buffer, bool last, const bool* hold) {
    mode = Mode::BUFFER;
    in = buffer;
    lastInput = last;
    holdInput = hold;
    lends = false;
}

void CallerSource::attach(ByteSource& source) {
    mode = Mode::READER;
    reader = &source;
    lends = false;
}

void CallerSource::detach() {
    mode = Mode::DETACHED;
    lends = false;
    givenBack = {};
    failAfterGivenBack = false;
}

void CallerSource::giveBack(std::span<const std::span<const uint8_t>> spans, bool thenFail) {
    givenBack = {};
    const std::span<const std::span<const uint8_t>> kept =
        spans.first(std::min(spans.size(), MAX_GIVEN_BACK));
    std::copy(kept.begin(), kept.end(), givenBack.begin());
    failAfterGivenBack = thenFail;
    // These bytes are counted again when reread: with 100 taken, giving back 30 leaves 70, and
    // rereading them restores 100.
    for (const std::span<const uint8_t> back : givenBack) {
        taken -= back.size();
    }
}

std::optional<std::span<const uint8_t>> CallerSource::lendRest() {
    if (mode != Mode::BUFFER || !lends) {
        return std::nullopt;
    }
    const std::span<const uint8_t> rest(in->data + in->pos, in->size - in->pos);
    // Marked as taken at once, so a later read finds the end of the input.
    in->pos = in->size;
    taken += rest.size();
    return rest;
}

size_t CallerSource::readBuffer(uint8_t* destination, size_t capacity) {
    // Checked before the buffer is looked at: a hold suspends the read even when bytes are
    // available.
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
    auto back = std::find_if(givenBack.begin(), givenBack.end(),
                             [](std::span<const uint8_t> bytes) { return !bytes.empty(); });
    if (back != givenBack.end()) {
        // One span at most per call, so a read can return less than `capacity` with more still to
        // come.
        count = std::min(capacity, back->size());
        std::memcpy(destination, back->data(), count);
        *back = back->subspan(count);
    } else if (failAfterGivenBack) {
        // Cleared before throwing, so the failure is raised once.
        failAfterGivenBack = false;
        throw ReadError{};
    } else {
        count = reader->read(destination, capacity);
    }
    taken += count;
    return count;
}

}  // namespace quorle::detail
