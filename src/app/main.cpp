// quorle <file in> <file out>: decodes a file coded with a static Huffman code.
//
// The output keeps every byte decoded before an error: a damaged file gives
// back as much as can be had from it. A run that could not write all of its
// output never ends with status 0.
#include <memory>
#include <new>
#include <string>

#include "app/Clock.h"
#include "app/Messages.h"
#include "app/Statistics.h"
#include "coded/BitInputFile.h"
#include "coded/DecodeError.h"
#include "coded/DecodeStream.h"
#include "coded/FileSink.h"
#include "coded/FileSource.h"
#include "coded/OutputBuffer.h"

namespace {

// The benchmark build also makes the program with the plain tree walk and
// the one with a single lane, to compare against.
#if defined(QUORLE_TREE_WALK)
constexpr BodyDecoder BODY_DECODER = BodyDecoder::TREE_WALK;
#elif defined(QUORLE_SINGLE_LANE)
constexpr BodyDecoder BODY_DECODER = BodyDecoder::TABLE;
#else
constexpr BodyDecoder BODY_DECODER = BodyDecoder::LANES;
#endif

// Flushes and closes the output; reports a failed write, flush or close.
bool finishOutput(OutputBuffer& output, FileSink& sink, const std::string& path) {
    output.flush();
    if (!sink.close()) {
        reportWriteError(path);
        return false;
    }
    return true;
}

}  // namespace

// The whole run; main() adds the report of an allocation that failed.
static int run(int argc, char** argv) {
    if (argc < 3) {
        reportUsage();
        return 1;
    }
    const std::string inputPath = argv[1];
    const std::string outputPath = argv[2];

    BitInputFile input(inputPath);
    // Opening the output truncates it: check first that it is not the input.
    if (static_cast<FileSource&>(input.source()).isSameFileAs(outputPath)) {
        reportSameFile(outputPath);
        return 1;
    }
    std::unique_ptr<FileSink> sink = FileSink::create(outputPath);
    if (!sink) {
        reportOpenOutputError(outputPath);
        return 1;
    }
    OutputBuffer output(*sink);

    const int32_t start = elapsedMilliseconds();
    int64_t inputBytes = 0;
    try {
        if (!input.isEmpty()) {
            decodeStream(input, output, BODY_DECODER);
        }
        inputBytes = input.byteCount();
    } catch (const DecodeError& error) {
        reportDecodeError(error.code);
        finishOutput(output, *sink, outputPath);
        return 1;
    } catch (const ReadError&) {
        reportReadError(inputPath);
        finishOutput(output, *sink, outputPath);
        return 1;
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        finishOutput(output, *sink, outputPath);
        return 1;
    }
    output.flush();
    const int64_t outputBytes = sink->failed() ? -1 : output.bytesWritten();
    const int32_t elapsed = elapsedMilliseconds() - start;

    reportStatistics(elapsed, inputBytes, outputBytes);
    return finishOutput(output, *sink, outputPath) ? 0 : 1;
}

int main(int argc, char** argv) {
    return runOrReportOutOfMemory(run, argc, argv);
}
