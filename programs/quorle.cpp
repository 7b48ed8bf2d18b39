// quorle <file in> <file out>: decodes a file coded with a static Huffman code.
//
// The output keeps every byte decoded before an error: a damaged file gives
// back as much as can be had from it. A run that could not write all of its
// output never ends with status 0.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "Clock.h"
#include "CodedInput.h"
#include "FileSink.h"
#include "FileSource.h"
#include "Messages.h"
#include "SameFile.h"
#include "Statistics.h"
#include "decode/BitInputFile.h"
#include "decode/DecodeStream.h"
#include "decode/OutputBuffer.h"
#include "format/DecodeError.h"

using namespace quorle::cli;

namespace {

// Opens the output, refusing it when it is the input. The check is made on the
// opened descriptor, and only then is the output emptied: a path checked first
// and opened later can be switched in between (to a link to the input, say),
// and truncating at the open would then destroy the input.
std::unique_ptr<FileSink> openOutput(const std::string& path, const FileSource& input) {
    std::unique_ptr<FileSink> sink = FileSink::open(path);
    // A read-only input named as the output cannot be opened for writing:
    // that it is the input still says more than that it cannot be written.
    const bool sameFile =
        sink ? isSameFile(sink->descriptor(), input.descriptor()) : input.isSameFileAs(path);
    if (sameFile) {
        reportSameFile(path);
        return nullptr;
    }
    if (!sink || !sink->truncate()) {
        reportOpenOutputError(path);
        return nullptr;
    }
    return sink;
}

// Decodes the whole input into `output`. A failed write stops the decoding at
// once: the rest could only be lost, and the sink keeps the failure for the
// report.
void decodeInto(BitInputFile& input, OutputBuffer& output) {
    if (input.isEmpty()) {
        return;
    }
    try {
        decodeStream(input, output, BodyDecoder::LANES);
    } catch (const WriteError&) {
    }
}

// Where the report goes: standard error when the output is standard output
// itself (/dev/stdout, or the same pipe, file or terminal), where the report
// would be mixed into the decoded bytes; standard output otherwise. A device
// that keeps nothing written to it, such as /dev/null, mixes nothing.
std::FILE* reportStream(const FileSink& sink) {
    struct stat info {};
    const bool keepsData =
        ::fstat(STDOUT_FILENO, &info) == 0 && (!S_ISCHR(info.st_mode) || ::isatty(STDOUT_FILENO));
    return keepsData && isSameFile(sink.descriptor(), STDOUT_FILENO) ? stderr : stdout;
}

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

    const std::unique_ptr<BitInputFile> opened = openCodedInput(inputPath);
    if (!opened) {
        return 1;
    }
    BitInputFile& input = *opened;
    std::unique_ptr<FileSink> sink =
        openOutput(outputPath, static_cast<FileSource&>(input.source()));
    if (!sink) {
        return 1;
    }
    OutputBuffer output(*sink);

    const int32_t start = elapsedMilliseconds();
    int64_t inputBytes = 0;
    try {
        decodeInto(input, output);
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

    reportStatistics(reportStream(*sink), elapsed, inputBytes, outputBytes, outputBytes);
    const bool written = finishOutput(output, *sink, outputPath);
    const bool reported = closeStandardOutput();
    return written && reported ? 0 : 1;
}

int main(int argc, char** argv) {
    return runOrReportOutOfMemory(run, argc, argv);
}
