// decode_file lanes|table|tree_walk <coded file> <output file>: decodes a file
// with the chosen body decoder, for whole-process comparisons of the decoders
// the library holds. Prints nothing on success; exit status 1 on any failure.
#include <cstdio>
#include <memory>
#include <string>

#include "FileSink.h"
#include "FileSource.h"
#include "decode/BitInputFile.h"
#include "decode/DecodeStream.h"
#include "decode/OutputBuffer.h"
#include "format/DecodeError.h"

using namespace quorle::detail;
using namespace quorle::cli;

namespace {

bool decoderNamed(const std::string& name, BodyDecoder& decoder) {
    for (auto [known, value] :
         {std::pair{"lanes", BodyDecoder::LANES}, std::pair{"table", BodyDecoder::TABLE},
          std::pair{"tree_walk", BodyDecoder::TREE_WALK}}) {
        if (name == known) {
            decoder = value;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    BodyDecoder decoder{};
    if (argc != 4 || !decoderNamed(argv[1], decoder)) {
        std::fputs("usage: decode_file lanes|table|tree_walk <coded file> <output file>\n", stderr);
        return 1;
    }
    std::unique_ptr<FileSource> source = FileSource::open(argv[2]);
    std::unique_ptr<FileSink> sink = FileSink::open(argv[3]);
    if (!source || !sink || !sink->truncate()) {
        std::fputs("decode_file: cannot open the files\n", stderr);
        return 1;
    }
    try {
        BitInputFile input(std::move(source));
        OutputBuffer output(*sink);
        decodeStream(input, output, decoder);
    } catch (const DecodeError& error) {
        std::fprintf(stderr, "decode_file: error %d\n", error.code);
        return 1;
    } catch (const ReadError&) {
        std::fputs("decode_file: cannot read the input\n", stderr);
        return 1;
    }
    return sink->close() ? 0 : 1;
}
