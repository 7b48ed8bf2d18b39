// quorle-list <coded file>: shows what a coded file's header describes, its
// flags, counts and every leaf of the code tree with its code and symbol,
// without decoding the body. Reading stops at the header's last bit, so the
// listing is as quick on a huge file as on a small one.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CodedInput.h"
#include "CommandLine.h"
#include "ListingFormat.h"
#include "Messages.h"
#include "ProcessStart.h"
#include "quorle/quorle.h"

using namespace quorle::cli;

namespace {

const ProgramSyntax SYNTAX{
    "quorle-list",
    "usage: quorle-list [options] <coded file>",
    "Shows what the header of <coded file> describes, its flags, counts and\n"
    "every leaf of the code tree with its code and symbol, without decoding\n"
    "the body. The path - is standard input.\n",
    {
        {'q', "quiet", "print nothing, only check the header (see the exit status)"},
        {HELP, "help", "print this help and exit"},
        {VERSION, "version", "print the version and exit"},
    },
    1,
    false,
};

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Prints the listing as the library hands out its parts: the summary and the
// column header once the header is read, then one line per leaf. A quiet
// listing prints nothing, and stops at the first leaf: the header is sound
// once the tree is rebuilt.
class Listing {
  public:
    explicit Listing(bool quiet) : quiet(quiet) {}

    // A code function of the library (quorle_code_fn) over the Listing
    // `context`. Nothing is thrown back into the library: a line that cannot
    // be made stops the listing.
    static int take(void* context, int32_t index, int32_t symbol, const char* code,
                    size_t length) noexcept {
        auto* listing = static_cast<Listing*>(context);
        if (listing->quiet) {
            return 1;
        }
        try {
            listing->start();
            print(formatLeafLine(index, symbol, std::string_view(code, length), listing->wide()));
            return 0;
        } catch (...) {  // std::bad_alloc, or std::length_error
            listing->outOfMemory = true;
            return 1;
        }
    }

    // Prints the summary and the column header, unless they are printed already.
    void start() {
        if (!started && !quiet) {
            print(formatSummary(header));
            print(formatColumnHeader());
            started = true;
        }
    }

    bool wide() const { return header.flags & QUORLE_WIDE_SYMBOLS; }

    quorle_header header{};    // filled by the library before the first leaf
    bool outOfMemory = false;  // a line could not be made

  private:
    bool quiet;
    bool started = false;
};

// Reads the header, rebuilds the tree and prints it all; false, with the
// error's line, when the file cannot be opened, read or listed. Nothing is
// printed before an error of the header or a failed read, nor when `quiet`.
bool listFile(const std::string& path, bool quiet) {
    const std::unique_ptr<CodedInput> input = CodedInput::open(path, true);
    if (!input) {
        return false;
    }
    Listing listing(quiet);
    int error = QUORLE_ERROR_NONE;
    const quorle_status status = quorle_list_codes_callbacks(
        CodedInput::readFrom, input.get(), &listing.header, Listing::take, &listing, &error);
    switch (status) {
        case QUORLE_OK:
            if (listing.outOfMemory) {
                reportOutOfMemory();
                return false;
            }
            listing.start();  // a tree with no leaf listed still has its summary
            return true;
        case QUORLE_ERROR:
            reportDecodeError(error);
            return false;
        case QUORLE_READ_ERROR:
            reportReadError(path, input->readError());
            return false;
        default:  // QUORLE_OUT_OF_MEMORY, the one status left
            reportOutOfMemory();
            return false;
    }
}

}  // namespace

// The whole run; main() adds the report of an allocation that failed.
static int run(int argc, char** argv) {
    addSystemReasons();
    const CommandLine line = parseCommandLine(SYNTAX, argc, argv);
    if (const std::optional<int> status = statusWithoutRun(SYNTAX, line)) {
        return *status;
    }
    if (!listFile(line.operands[0], line.has('q'))) {
        return 1;
    }
    return closeStandardOutput() ? 0 : 1;
}

int main(int argc, char** argv) {
    return startProgram(run, argc, argv);
}
