/*
 * Runs decodeFile from a memory source into a vector and turns a thrown DecodeError into a stored
 * code. The output buffer's scope closes before sink.data is copied, so bytes it passes on when
 * destroyed are included.
 */
#include "support/DecodeBytes.h"

#include <memory>

#include "decode/BitInput.h"
#include "decode/FileDecoder.h"
#include "decode/OutputBuffer.h"
#include "format/DecodeError.h"

namespace quorle::detail {

DecodeResult decodeBytes(const std::vector<uint8_t>& coded) {
    DecodeResult result;
    VectorSink sink;
    {
        BitInput input(std::make_unique<MemorySource>(coded));
        OutputBuffer output(sink);
        try {
            if (!input.isEmpty()) {
                decodeFile(input, output);
            }
        } catch (const DecodeError& error) {
            result.error = error.code;
        }
    }
    result.output = sink.data;
    return result;
}

}  // namespace quorle::detail
