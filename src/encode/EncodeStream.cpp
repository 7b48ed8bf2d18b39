#include "encode/EncodeStream.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>

#include "encode/BitOutput.h"
#include "encode/BodyEncoder.h"
#include "encode/EncodePlan.h"
#include "encode/HeaderWriter.h"
#include "encode/PassChecksum.h"
#include "encode/SymbolCounts.h"

namespace quorle::detail {

namespace {

// Even, so that only the last block of a wide input can end in half a symbol.
constexpr size_t BLOCK_SIZE = 256 * 1024;

// A whole block, or less for an input known to be shorter (kept even): a
// short input costs no 256 KiB block.
size_t blockSizeFor(const TwoPassSource& input) {
    const std::optional<uint64_t> length = input.length();
    return length ? std::min<size_t>(BLOCK_SIZE, (*length + 1) / 2 * 2 + 2) : BLOCK_SIZE;
}

// Both passes on the calling thread, a block at a time.
EncodeSummary encodeAlone(TwoPassSource& input, bool wide, ByteSink& output) {
    // Not cleared: a source reads into it before anything is taken out, and
    // a source in memory hands out its own bytes and never touches it.
    const size_t blockSize = blockSizeFor(input);
    const auto room = std::make_unique_for_overwrite<uint8_t[]>(blockSize);
    const std::span<uint8_t> buffer(room.get(), blockSize);
    SymbolCounts counts(wide);
    const bool mayChange = input.mayChange();
    PassChecksum counted;  // of the first pass, when the input may change
    uint64_t block = 0;
    for (auto bytes = input.readBlock(buffer); !bytes.empty(); bytes = input.readBlock(buffer)) {
        counts.add(bytes);
        if (mayChange) {
            counted.add(block++, bytes);
        }
    }
    EncodeSummary summary;
    summary.inputBytes = counts.inputBytes();
    if (summary.inputBytes == 0) {
        return summary;
    }

    const EncodePlan plan = planEncoding(counts);
    input.rewind();
    BitOutput out(output);
    writeHeader(out, plan);
    const SymbolCodes codes(plan);
    BodyEncoder body(codes);
    int64_t coded = 0;  // bytes read by the second pass
    PassChecksum read;
    block = 0;
    for (auto bytes = input.readBlock(buffer); !bytes.empty(); bytes = input.readBlock(buffer)) {
        coded += static_cast<int64_t>(bytes.size());
        if (coded > summary.inputBytes) {
            throw InputChanged{};
        }
        if (mayChange) {
            read.add(block++, bytes);
        }
        body.encode(bytes, out);
    }
    if (coded != summary.inputBytes || body.sawUnplannedInput() ||
        read.value() != counted.value()) {
        throw InputChanged{};
    }
    body.finish(out);
    out.finish();
    summary.outputBytes = out.bytesWritten();
    return summary;
}

}  // namespace

EncodeSummary encodeStream(TwoPassSource& input, bool wide, ByteSink& output, unsigned threads,
                           const EncodeChunking& chunking) {
    if (threads <= 1) {
        return encodeAlone(input, wide, output);
    }
    ParallelEncoder encoder(input, wide, threads, chunking);
    const CountedInput counted = encoder.count();
    EncodeSummary summary;
    summary.inputBytes = counted.counts.inputBytes();
    if (summary.inputBytes == 0) {
        return summary;
    }
    const EncodePlan plan = planEncoding(counted.counts);
    input.rewind();
    summary.outputBytes = encoder.code(plan, counted, output);
    return summary;
}

}  // namespace quorle::detail
