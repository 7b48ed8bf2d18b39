// A decoder that has decoded on threads, then used and freed in a process
// made by fork(): the child has none of the threads the decoder kept, so it
// must start its own, and freeing the decoder must not wait on the parent's
// (which crashed in pthread_join). Kept out of the ThreadSanitizer run,
// which refuses threads started after a fork of a threaded process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capi/DecoderTestHooks.h"
#include "quorle/quorle.h"
#include "support/DecodeInMemory.h"
#include "support/RandomCode.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

bool decodesAsTheWalk(quorle_decoder* decoder, const Bytes& coded, const DecodeOutcome& expected) {
    Bytes output(quorle_decode_bound(coded.data(), coded.size()));
    quorle_result result{};
    quorle_decoder_decode(decoder, output.data(), output.size(), coded.data(), coded.size(),
                          &result);
    output.resize(std::min(output.size(), result.written));
    return DecodeOutcome{output, result.error, result.consumed} == expected;
}

TEST(DecoderFork, AChildDecodesOnThreadsAndFreesTheDecoder) {
    Random random(2024);
    const Bytes coded = randomFile(random, randomCode(random, false, 200), 20000);
    const DecodeOutcome expected = referenceDecode(coded);
    ChunkLayout layout;
    layout.chunkBits = 1021;
    layout.markCount = 4;
    quorle_decoder* decoder = quorle_decoder_create();
    setTestChunkLayout(decoder, &layout);
    ASSERT_EQ(quorle_decoder_set_threads(decoder, 4), 0);
    ASSERT_TRUE(decodesAsTheWalk(decoder, coded, expected));
    // A worker may still be starting when the call returns. Forked then, the
    // child inherited the sanitizers' allocator locked by it and hung (about
    // one run in 60 with four such tests on two processors): the C library
    // takes its own locks across fork(), these sanitizers do not.
    waitForTestWorkers(decoder);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        alarm(30);  // a wait on the parent's threads would never end
        const bool same = decodesAsTheWalk(decoder, coded, expected) &&
                          quorle_decoder_set_threads(decoder, 8) == 0 &&
                          decodesAsTheWalk(decoder, coded, expected);
        quorle_decoder_free(decoder);
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child decoded other bytes";
    // The parent's threads are still its own.
    EXPECT_TRUE(decodesAsTheWalk(decoder, coded, expected));
    quorle_decoder_free(decoder);
}

}  // namespace
