#include "support/DecodeBytes.h"

#include <memory>

#include "coded/BitInputFile.h"
#include "coded/DecodeError.h"
#include "coded/DecodeStream.h"
#include "coded/OutputBuffer.h"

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
