#include "support/DecodeBytes.h"

#include <memory>

#include "decode/BitInputFile.h"
#include "decode/DecodeStream.h"
#include "decode/OutputBuffer.h"
#include "format/DecodeError.h"

namespace quorle::detail {

DecodeResult decodeBytes(const std::vector<uint8_t>& coded) {
    DecodeResult result;
    VectorSink sink;
    {
        BitInputFile input(std::make_unique<MemorySource>(coded));
        OutputBuffer output(sink);
        try {
            if (!input.isEmpty()) {
                decodeStream(input, output);
            }
        } catch (const DecodeError& error) {
            result.error = error.code;
        }
    }
    result.output = sink.data;
    return result;
}

}  // namespace quorle::detail
