// quorle-list <coded file>: shows what a coded file's header describes, its
// flags, counts and every leaf of the code tree with its code and symbol,
// without decoding the body. Reading stops at the header's last bit, so the
// listing is as quick on a huge file as on a small one.
#include <cstdio>
#include <string>

#include "CodedInput.h"
#include "ListingFormat.h"
#include "Messages.h"
#include "Version.h"
#include "decode/BitInputFile.h"
#include "decode/CodedHeader.h"
#include "format/DecodeError.h"
#include "list/ListingSlices.h"
#include "tree/BuildTree.h"

using namespace quorle::cli;

namespace {

constexpr const char* USAGE = "usage: quorle-list <coded file>";

// Code strings held at once while listing; a larger tree is listed in slices.
constexpr int64_t SLICE_BUDGET = 32 * 1024 * 1024;

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Reads the header, rebuilds the tree and prints it all; false, with the
// open-error line, when the file cannot be opened. Throws DecodeError and
// ReadError before anything is printed, never after.
bool listFile(const std::string& path) {
    const std::unique_ptr<BitInputFile> opened = openCodedInput(path);
    if (!opened) {
        return false;
    }
    BitInputFile& input = *opened;
    const CodedHeader header = readHeader(input);
    int32_t leafCount = 0;
    const std::unique_ptr<CodeNode> root = buildTree(leafCount, header.leaves, 0);
    const bool wide = header.flags & WIDE_SYMBOLS;

    print(formatSummary(header, shapeOf(header, leafCount)));
    print(formatColumnHeader());
    if (root) {
        listInSlices(*root, SLICE_BUDGET, [wide](CodeTable& table, int32_t first, int32_t end) {
            for (int32_t index = first; index < end; ++index) {
                print(formatLeafLine(index, table[index].symbol, table[index].code, wide));
            }
        });
    }
    return true;
}

}  // namespace

// The whole run; main() adds the report of an allocation that failed.
static int run(int argc, char** argv) {
    const std::string argument = argc == 2 ? argv[1] : "";
    if (argument == "--help") {
        std::puts(USAGE);
        return closeStandardOutput() ? 0 : 1;
    }
    if (argument == "--version") {
        std::printf("quorle-list %s\n", QUORLE_VERSION);
        return closeStandardOutput() ? 0 : 1;
    }
    if (argc != 2) {
        reportLine(USAGE);
        return 1;
    }
    try {
        if (!listFile(argument)) {
            return 1;
        }
    } catch (const DecodeError& error) {
        reportDecodeError(error.code);
        return 1;
    } catch (const ReadError&) {
        reportReadError(argument);
        return 1;
    }
    return closeStandardOutput() ? 0 : 1;
}

int main(int argc, char** argv) {
    return runOrReportOutOfMemory(run, argc, argv);
}
