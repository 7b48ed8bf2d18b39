// quorle-encode [options] <file in> <file out>: codes a file with a static
// Huffman code, in the format quorle decodes.
//
// A run either ends with status 0 and a whole coded file, or with one error
// line and status 1; a failed run leaves a regular output file as it was.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "Clock.h"
#include "CommandLine.h"
#include "EncodeMessages.h"
#include "InputFile.h"
#include "Messages.h"
#include "OutputFile.h"
#include "ProcessStart.h"
#include "Statistics.h"
#include "ThreadCount.h"
#include "quorle/quorle.h"

using namespace quorle::cli;

namespace {

const ProgramSyntax SYNTAX{
    "quorle-encode",
    "usage: quorle-encode [options] <file in> <file out> | -c <file in>",
    "Codes <file in> with a static Huffman code into <file out>, which quorle\n"
    "decodes back into the same bytes. The path - is standard input or output.\n"
    "The report goes to standard output, or to standard error when the coded\n"
    "data does.\n",
    {
        {'w', "wide", "code 16-bit symbols (pairs of bytes, low byte first)"},
        {'c', "stdout", "write the coded data to standard output; one path only", 1},
        {'f', "force", "write the coded data to a terminal too"},
        {'q', "quiet", "print no report"},
        {HELP, "help", "print this help and exit"},
        {VERSION, "version", "print the version and exit"},
    },
    2,
    false,
};

// The paths of the run: the output is standard output with -c.
struct Arguments {
    std::string inputPath;
    std::string outputPath;
    bool wide;
    bool force;
    bool quiet;
};

Arguments argumentsOf(const CommandLine& line) {
    return {line.operands[0], line.has('c') ? STANDARD_STREAM : line.operands[1], line.has('w'),
            line.has('f'), line.has('q')};
}

struct EncodeSummary {
    int64_t inputBytes = 0;
    int64_t outputBytes = 0;
};

// The line of a failed encoding.
void reportEncodeFailure(quorle_status status, const InputFile& input, int outputError,
                         const Arguments& arguments) {
    const std::string& inputPath = arguments.inputPath;
    switch (status) {
        case QUORLE_READ_ERROR:
            if (input.failure() == InputFile::Failure::SPOOL) {
                reportSpoolError(inputPath, input.error());
            } else {
                reportReadError(inputPath, input.error());
            }
            return;
        case QUORLE_INPUT_CHANGED:
            reportInputChanged(inputPath);
            return;
        case QUORLE_WRITE_ERROR:
            reportWriteError(arguments.outputPath, outputError);
            return;
        default:  // QUORLE_OUT_OF_MEMORY, the one status left
            reportOutOfMemory();
            return;
    }
}

// Codes the input on every processor this process may run on: a regular
// file read at any place, its chunks read side by side on the threads that
// code them, anything else in order through the read and rewind functions.
quorle_status encodeInput(InputFile& input, FileSink& sink, bool wide, uint64_t& inputBytes,
                          uint64_t& outputBytes) {
    const std::unique_ptr<quorle_encoder, void (*)(quorle_encoder*)> encoder(
        quorle_encoder_create(), quorle_encoder_free);
    if (encoder == nullptr || quorle_encoder_set_threads(encoder.get(), encodingThreads()) != 0) {
        return QUORLE_OUT_OF_MEMORY;
    }
    if (input.isRegular()) {
        return quorle_encoder_encode_positional(
            encoder.get(), InputFile::readAt, &input, static_cast<uint64_t>(input.status().st_size),
            wide ? 1 : 0, FileSink::writeTo, &sink, &inputBytes, &outputBytes);
    }
    return quorle_encoder_encode_callbacks(encoder.get(), InputFile::readFrom, InputFile::rewind,
                                           &input, wide ? 1 : 0, FileSink::writeTo, &sink,
                                           &inputBytes, &outputBytes);
}

// Codes the input into the opened output and closes it; reports any failure.
// The library stops at the first failed write: the output is lost then.
bool encodeInto(InputFile& input, OutputFile& output, const Arguments& arguments,
                EncodeSummary& summary) {
    uint64_t inputBytes = 0;
    uint64_t outputBytes = 0;
    const quorle_status status =
        encodeInput(input, output.sink(), arguments.wide, inputBytes, outputBytes);
    if (status != QUORLE_OK) {
        const int outputError = output.error();
        output.discard();
        reportEncodeFailure(status, input, outputError, arguments);
        return false;
    }
    if (!output.close()) {
        const int outputError = output.error();
        output.discard();
        reportWriteError(arguments.outputPath, outputError);
        return false;
    }
    summary.inputBytes = static_cast<int64_t>(inputBytes);
    summary.outputBytes = static_cast<int64_t>(outputBytes);
    return true;
}

// Where the report goes: nowhere with -q, standard error when the coded
// data goes to standard output, where it would land among the coded bytes.
std::FILE* reportStream(const Arguments& arguments, const OutputFile& output) {
    if (arguments.quiet) {
        return nullptr;
    }
    return output.isStandardOutput() ? stderr : stdout;
}

// Opens the output for the input; false, after its line, when refused.
bool openOutput(OutputFile& output, const Arguments& arguments, const InputFile& input) {
    const std::string& path = arguments.outputPath;
    switch (output.open(path, input.status(), arguments.force)) {
        case OutputFile::Opening::CANNOT_OPEN:
            reportOpenOutputError(path, output.error());
            return false;
        case OutputFile::Opening::SAME_FILE:
            reportSameFile(path);
            return false;
        case OutputFile::Opening::TERMINAL:
            reportTerminalOutput(path);
            return false;
        case OutputFile::Opening::OPENED:
            break;
    }
    return true;
}

}  // namespace

// The whole run; main() adds the report of an allocation that failed.
static int run(int argc, char** argv) {
    addSystemReasons();
    const CommandLine line = parseCommandLine(SYNTAX, argc, argv);
    if (const std::optional<int> status = statusWithoutRun(SYNTAX, line)) {
        return *status;
    }
    const Arguments arguments = argumentsOf(line);
    int openError = 0;
    std::unique_ptr<InputFile> input = InputFile::open(arguments.inputPath, openError);
    if (!input) {
        reportOpenInputError(arguments.inputPath, openError);
        return 1;
    }
    OutputFile output;
    if (!openOutput(output, arguments, *input)) {
        return 1;
    }

    const int32_t start = elapsedMilliseconds();
    EncodeSummary summary;
    if (!encodeInto(*input, output, arguments, summary)) {
        return 1;
    }
    // An encoder is rated by the input it codes.
    const int32_t elapsed = elapsedMilliseconds() - start;
    std::FILE* const report = reportStream(arguments, output);
    if (report != nullptr) {
        reportStatistics(report, elapsed, summary.inputBytes, summary.outputBytes,
                         summary.inputBytes);
    }
    return report == stderr || closeStandardOutput() ? 0 : 1;
}

int main(int argc, char** argv) {
    return startProgram(run, argc, argv);
}
