// The whole encoding: count the input's symbols in a first pass, plan the
// code, write the header, code the input again in a second pass, and end with
// the end-of-data code. The input is read in large blocks, so memory stays
// the same whatever its size.
#pragma once

#include <cstdint>

#include "encode/InputChanged.h"
#include "encode/ParallelEncode.h"
#include "encode/TwoPassSource.h"
#include "io/ByteSink.h"

namespace quorle::detail {

struct EncodeSummary {
    int64_t inputBytes = 0;
    int64_t outputBytes = 0;
};

// Codes `input` into `output`; an empty input gives no bytes at all. Throws
// ReadError, InputChanged, and whatever `input` throws; the bytes already
// handed to `output` are then not a coded file. On more than one thread the
// passes go in chunks (ParallelEncode.h), and `output` is written from a
// thread of the encoder's own, one write at a time; the bytes are the same.
EncodeSummary encodeStream(TwoPassSource& input, bool wide, ByteSink& output, unsigned threads = 1,
                           const EncodeChunking& chunking = {});

}  // namespace quorle::detail
