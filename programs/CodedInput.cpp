/*
 * Reads a first block while opening, then serves those bytes before going back to the file. The
 * end and a failure are both remembered, so the file is not read again after either. Counting a
 * stream's bytes uses up its rest, so it has to come after decoding.
 */
#include "CodedInput.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "Messages.h"

namespace quorle::cli {

// A directory opens as a stream and then fails every read, so the first read
// belongs to opening: an input that cannot give it is not a readable file.
std::unique_ptr<CodedInput> CodedInput::open(const std::string& path, bool dashIsStandardInput) {
    std::unique_ptr<FileSource> file = FileSource::open(path, dashIsStandardInput);
    if (file) {
        std::unique_ptr<CodedInput> input(new CodedInput(std::move(file)));
        input->firstBlock.resize(FIRST_READ);
        const ptrdiff_t count = input->file->read(input->firstBlock.data(), FIRST_READ);
        if (count >= 0) {
            // Cut to what arrived, since read() serves the block up to its size.
            input->firstBlock.resize(static_cast<size_t>(count));
            input->delivered = count;
            input->ended = count == 0;
            return input;
        }
    }
    reportOpenInputError(path, errno);
    return nullptr;
}

ptrdiff_t CodedInput::readFrom(void* context, void* buffer, size_t capacity) {
    return static_cast<CodedInput*>(context)->read(static_cast<uint8_t*>(buffer), capacity);
}

ptrdiff_t CodedInput::read(uint8_t* destination, size_t capacity) {
    // A call gives bytes of the block or of the file, not both: with a capacity of 1000, a block
    // of 4096 goes out as four times 1000, then 96.
    if (firstServed < firstBlock.size()) {
        const size_t count = std::min(capacity, firstBlock.size() - firstServed);
        std::memcpy(destination, firstBlock.data() + firstServed, count);
        firstServed += count;
        return static_cast<ptrdiff_t>(count);
    }
    if (ended || failed) {
        return failed ? -1 : 0;
    }
    const ptrdiff_t count = file->read(destination, capacity);
    failed = count < 0;
    // Kept at once, as later calls can change errno.
    failedError = failed ? errno : 0;
    ended = count == 0;
    delivered += std::max<ptrdiff_t>(count, 0);
    return count;
}

std::optional<int64_t> CodedInput::byteCount() {
    if (const std::optional<int64_t> size = file->size()) {
        return size;
    }
    std::array<uint8_t, 64 * 1024> rest;
    // The block's bytes are already in delivered, so they are skipped and the loop reads only the
    // file.
    firstServed = firstBlock.size();
    while (!ended && !failed) {
        read(rest.data(), rest.size());
    }
    return failed ? std::nullopt : std::optional(delivered);
}

}  // namespace quorle::cli
