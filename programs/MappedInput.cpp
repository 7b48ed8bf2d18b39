#include "MappedInput.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "HugePageMemory.h"

namespace quorle::cli {

namespace {

// Memory let go of at a time, in whole huge pages from the mapping's start.
// Each release is one system call that also interrupts every processor the
// decoding threads run on, to flush their address translations, and waits
// for them all; and a file the page cache holds in huge pages is mapped in
// huge pages too, so that a release ending inside one first split its
// mapping, with a flush of its own. On eight threads, 100 MiB of random
// bytes, the releases of 4 MiB at page boundaries were 13 % of a run's
// samples, all on the calling thread. What is held meanwhile stays well
// below the windows' memory of a read input.
constexpr size_t RELEASE_STEP = size_t{4} << 20;

// What the SIGBUS handler answers for: the mapped input's pages, and whether
// it had to. Atomics without locks, the only state a handler may share.
struct FaultGuard {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> cut{false};
    uintptr_t pageBytes = 4096;
    struct sigaction previous {};
};
FaultGuard guard;
static_assert(std::atomic<uintptr_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

// A fault in the mapping is a page past the file's end: a page of zeros takes
// its place, and the read that faulted is made again. Any other fault is the
// program's own: the handler before this one takes it, when it comes again.
void answerFault(int, siginfo_t* info, void*) {
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    if (at >= guard.begin.load() && at < guard.end.load()) {
        void* page = reinterpret_cast<void*>(at & ~(guard.pageBytes - 1));
        if (::mmap(page, guard.pageBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) != MAP_FAILED) {
            guard.cut.store(true);
            return;
        }
    }
    ::sigaction(SIGBUS, &guard.previous, nullptr);
}

bool guardMapping(uintptr_t begin, size_t bytes) {
    guard.pageBytes = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    guard.cut.store(false);
    guard.begin.store(begin);
    guard.end.store(begin + bytes);
    struct sigaction handler {};
    handler.sa_sigaction = answerFault;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    return ::sigaction(SIGBUS, &handler, &guard.previous) == 0;
}

void unguardMapping() {
    ::sigaction(SIGBUS, &guard.previous, nullptr);
    guard.begin.store(0);
    guard.end.store(0);
}

// The write function of decodeMapped().
struct MappedWrite {
    MappedInput& input;
    const quorle_decoder* decoder;
    quorle_write_fn write;
    void* context;

    static int writeTo(void* context, const void* bytes, size_t size) {
        auto& to = *static_cast<MappedWrite*>(context);
        // The bytes were decoded before this call: if the file was whole then,
        // they are its own. A cut is seen by its size, since the page that
        // holds the new end reads as zeros past it without a fault, and
        // bytes decoded from those zeros would otherwise be written before
        // the next page faults.
        if (to.input.wasCut()) {
            return -1;
        }
        to.input.releaseBefore(quorle_decoder_input_done(to.decoder));
        return to.write(to.context, bytes, size);
    }
};

}  // namespace

std::unique_ptr<MappedInput> MappedInput::map(int fd, size_t size) {
    if (size == 0) {
        return nullptr;
    }
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) {
        return nullptr;
    }
    if (!guardMapping(reinterpret_cast<uintptr_t>(at), size)) {
        ::munmap(at, size);
        return nullptr;
    }
    ::madvise(at, size, MADV_SEQUENTIAL);  // a hint: larger read-ahead from a disk
    return std::unique_ptr<MappedInput>(new MappedInput(fd, static_cast<uint8_t*>(at), size));
}

MappedInput::~MappedInput() {
    ::munmap(begin, bytes);
    unguardMapping();
}

bool MappedInput::wasCut() const {
    struct stat info {};
    return readPastEnd() || ::fstat(fd, &info) != 0 || static_cast<uint64_t>(info.st_size) < bytes;
}

bool MappedInput::readPastEnd() const {
    return guard.cut.load();
}

void MappedInput::releaseBefore(size_t offset) {
    const size_t unit = std::max<size_t>(HUGE_PAGE_BYTES, guard.pageBytes);
    const size_t whole = offset / unit * unit;
    if (whole >= released + RELEASE_STEP) {
        ::madvise(begin + released, whole - released, MADV_DONTNEED);
        released = whole;
    }
}

quorle_status decodeMapped(quorle_decoder* decoder, MappedInput& input, quorle_write_fn write,
                           void* context, quorle_result& result) {
    MappedWrite to{input, decoder, write, context};
    return quorle_decoder_decode_to(decoder, input.data(), input.size(), MappedWrite::writeTo, &to,
                                    &result);
}

}  // namespace quorle::cli
