// quorle-encode [--wide] <file in> <file out>: codes a file with a static
// Huffman code, in the format quorle decodes.
//
// A run either ends with status 0 and a whole coded file, or with one error
// line and status 1; a failed run leaves a regular output file as it was.
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "EncodeMessages.h"
#include "InputFile.h"
#include "Messages.h"
#include "OutputFile.h"
#include "Statistics.h"
#include "quorle/quorle.h"

using namespace quorle::cli;

namespace {

struct Arguments {
    bool wide = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> paths;
};

// Options may stand anywhere until "--", after which every argument is a path.
// False for an unknown option or a wrong number of paths.
bool parseArguments(int argc, char** argv, Arguments& arguments) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            arguments.paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--wide") {
            arguments.wide = true;
        } else if (arg == "--help") {
            arguments.help = true;
        } else if (arg == "--version") {
            arguments.version = true;
        } else {
            return false;
        }
    }
    return arguments.help || arguments.version || arguments.paths.size() == 2;
}

struct EncodeSummary {
    int64_t inputBytes = 0;
    int64_t outputBytes = 0;
};

// The line of a failed encoding.
void reportEncodeFailure(quorle_status status, const InputFile& input, const Arguments& arguments) {
    const std::string& inputPath = arguments.paths[0];
    switch (status) {
        case QUORLE_READ_ERROR:
            if (input.failure() == InputFile::Failure::SPOOL) {
                reportSpoolError(inputPath);
            } else {
                reportReadError(inputPath);
            }
            return;
        case QUORLE_INPUT_CHANGED:
            reportInputChanged(inputPath);
            return;
        case QUORLE_WRITE_ERROR:
            reportWriteError(arguments.paths[1]);
            return;
        default:  // QUORLE_OUT_OF_MEMORY, the one status left
            reportOutOfMemory();
            return;
    }
}

// The processors this process may run on, up to eight: the library reads
// the input on the calling thread, and past that many coders the reading
// and the writing are the limit.
unsigned encodingThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return static_cast<unsigned>(std::clamp(CPU_COUNT(&set), 1, 8));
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
        output.discard();
        reportEncodeFailure(status, input, arguments);
        return false;
    }
    if (!output.close()) {
        output.discard();
        reportWriteError(arguments.paths[1]);
        return false;
    }
    summary.inputBytes = static_cast<int64_t>(inputBytes);
    summary.outputBytes = static_cast<int64_t>(outputBytes);
    return true;
}

}  // namespace

// The whole run; main() adds the report of an allocation that failed.
static int run(int argc, char** argv) {
    Arguments arguments;
    if (!parseArguments(argc, argv, arguments)) {
        reportEncodeUsage();
        return 1;
    }
    if (arguments.help) {
        printEncodeHelp();
        return closeStandardOutput() ? 0 : 1;
    }
    if (arguments.version) {
        printEncodeVersion();
        return closeStandardOutput() ? 0 : 1;
    }
    const std::string& inputPath = arguments.paths[0];
    const std::string& outputPath = arguments.paths[1];

    std::unique_ptr<InputFile> input = InputFile::open(inputPath);
    if (!input) {
        reportOpenInputError(inputPath);
        return 1;
    }
    OutputFile output;
    switch (output.open(outputPath, input->status())) {
        case OutputFile::Opening::CANNOT_OPEN:
            reportOpenOutputError(outputPath);
            return 1;
        case OutputFile::Opening::SAME_FILE:
            reportSameFile(outputPath);
            return 1;
        case OutputFile::Opening::TERMINAL:
            reportTerminalOutput(outputPath);
            return 1;
        case OutputFile::Opening::OPENED:
            break;
    }

    const int32_t start = elapsedMilliseconds();
    EncodeSummary summary;
    if (!encodeInto(*input, output, arguments, summary)) {
        return 1;
    }
    // An encoder is rated by the input it codes. The report must not land
    // among the coded bytes when they go to standard output themselves.
    const int32_t elapsed = elapsedMilliseconds() - start;
    if (output.isStandardOutput()) {
        reportStatistics(stderr, elapsed, summary.inputBytes, summary.outputBytes,
                         summary.inputBytes);
        return 0;
    }
    reportStatistics(stdout, elapsed, summary.inputBytes, summary.outputBytes, summary.inputBytes);
    return closeStandardOutput() ? 0 : 1;
}

int main(int argc, char** argv) {
    return runOrReportOutOfMemory(run, argc, argv);
}
