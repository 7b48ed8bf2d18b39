// quorle <file in> <file out>: decodes a file coded with a static Huffman code.
//
// The output keeps every byte decoded before an error: a damaged file gives
// back as much as can be had from it. A run that could not write all of its
// output never ends with status 0.
#include "quorle/quorle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "BackgroundWriter.h"
#include "Clock.h"
#include "CodedInput.h"
#include "CommandLine.h"
#include "FileIdentity.h"
#include "FileSink.h"
#include "MappedInput.h"
#include "Messages.h"
#include "ProcessStart.h"
#include "Statistics.h"
#include "ThreadCount.h"

using namespace quorle::cli;

namespace {

// Two paths and nothing else, every argument taken as it stands: "-" and
// "--help" are files' names, and arguments after the second are ignored.
const ProgramSyntax SYNTAX{"quorle", "usage: quorle <file in> <file out>", "", {}, 2, true};

struct DecoderFree {
    void operator()(quorle_decoder* decoder) const { quorle_decoder_free(decoder); }
};
using Decoder = std::unique_ptr<quorle_decoder, DecoderFree>;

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

// Whether the output is /dev/null, which keeps nothing written to it: the
// decoder's buffers are then written straight from the decoding, since a
// writer thread would only copy every byte for nothing.
bool discardsOutput(const FileSink& sink) {
    const std::optional<FileIdentity> output = identityOf(sink.descriptor());
    return output && output == identityOf(std::string("/dev/null"));
}

// Decodes the input, mapped or read, to `write`.
quorle_status decodeFrom(quorle_decoder* decoder, CodedInput& input, MappedInput* mapped,
                         quorle_write_fn write, void* context, quorle_result& result) {
    if (mapped != nullptr) {
        return decodeMapped(decoder, *mapped, write, context, result);
    }
    return quorle_decoder_decode_callbacks(decoder, CodedInput::readFrom, &input, write, context,
                                           &result);
}

// Decodes the input into the sink.
quorle_status decodeInto(quorle_decoder* decoder, CodedInput& input, MappedInput* mapped,
                         FileSink& sink, quorle_result& result) {
    if (discardsOutput(sink)) {
        return decodeFrom(decoder, input, mapped, FileSink::writeTo, &sink, result);
    }
    // The output is written behind the decoding, on a thread of its own, on
    // one decoding thread too.
    BackgroundWriter writer(sink);
    return decodeFrom(decoder, input, mapped, BackgroundWriter::writeTo, &writer, result);
}

// A regular file is mapped (MappedInput.h); anything else, or a file that
// cannot be mapped, is read.
std::unique_ptr<MappedInput> mapInput(const FileSource& input) {
    const std::optional<int64_t> size = input.size();
    return size ? MappedInput::map(input.descriptor(), static_cast<size_t>(*size)) : nullptr;
}

// Closes the output; reports a failed write or close.
bool finishOutput(FileSink& sink, const std::string& path) {
    if (!sink.close()) {
        reportWriteError(path);
        return false;
    }
    return true;
}

}  // namespace

// The whole run; main() adds the report of an allocation that failed.
static int run(int argc, char** argv) {
    const CommandLine line = parseCommandLine(SYNTAX, argc, argv);
    if (line.request != CommandLine::Request::RUN) {
        return 1;  // the usage line is printed
    }
    const std::string& inputPath = line.operands[0];
    const std::string& outputPath = line.operands[1];

    const std::unique_ptr<CodedInput> input = CodedInput::open(inputPath, false);
    if (!input) {
        return 1;
    }
    const Decoder decoder(quorle_decoder_create());
    if (!decoder) {
        reportOutOfMemory();
        return 1;
    }
    const std::unique_ptr<FileSink> sink = openOutput(outputPath, input->source());
    if (!sink) {
        return 1;
    }
    quorle_decoder_set_threads(decoder.get(), decodingThreads());

    // The library writes in large blocks, and stops at the first failed write:
    // the rest could only be lost, and the sink keeps the failure for the report.
    const int32_t start = elapsedMilliseconds();
    const std::unique_ptr<MappedInput> mapped = mapInput(input->source());
    quorle_result result{};
    const quorle_status status = decodeInto(decoder.get(), *input, mapped.get(), *sink, result);
    // A mapped file cut short was read as zeros past its end: whatever the
    // decoding made of them, the input could not be read whole.
    if (mapped && mapped->wasCut()) {
        reportReadError(inputPath);
        finishOutput(*sink, outputPath);
        return 1;
    }
    // After an error of the data, or a failed read, every byte before it has
    // been written (or its write failed, which the sink keeps).
    if (result.error != QUORLE_ERROR_NONE) {
        reportDecodeError(result.error);
        finishOutput(*sink, outputPath);
        return 1;
    }
    if (status == QUORLE_READ_ERROR || input->readFailed()) {
        reportReadError(inputPath);
        finishOutput(*sink, outputPath);
        return 1;
    }
    if (status == QUORLE_OUT_OF_MEMORY) {
        reportOutOfMemory();
        finishOutput(*sink, outputPath);
        return 1;
    }
    const std::optional<int64_t> inputBytes = input->byteCount();
    if (!inputBytes) {
        reportReadError(inputPath);
        finishOutput(*sink, outputPath);
        return 1;
    }
    const int64_t outputBytes = sink->failed() ? -1 : static_cast<int64_t>(result.written);
    const int32_t elapsed = elapsedMilliseconds() - start;

    reportStatistics(reportStream(*sink), elapsed, *inputBytes, outputBytes, outputBytes);
    const bool written = finishOutput(*sink, outputPath);
    const bool reported = closeStandardOutput();
    return written && reported ? 0 : 1;
}

int main(int argc, char** argv) {
    return startProgram(run, argc, argv);
}
