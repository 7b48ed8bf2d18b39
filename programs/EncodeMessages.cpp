#include "EncodeMessages.h"

#include <cstdio>

#include "Messages.h"
#include "Version.h"

namespace quorle::cli {

namespace {

constexpr const char* USAGE = "usage: quorle-encode [--wide] <file in> <file out>";

void printText(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

void reportEncodeUsage() {
    reportLine(USAGE);
}

void reportTerminalOutput(const std::string& path) {
    reportLine("error : refusing to write coded data to the terminal '" + path + "'.");
}

void reportInputChanged(const std::string& path) {
    reportLine("error : input file '" + path + "' changed while it was being coded.");
}

void reportSpoolError(const std::string& path) {
    reportLine("error : unable to keep a temporary copy of input '" + path + "'.");
}

void printEncodeHelp() {
    printText(std::string(USAGE) +
              "\n"
              "Codes <file in> with a static Huffman code into <file out>, which quorle\n"
              "decodes back into the same bytes.\n"
              "\n"
              "  --wide     code 16-bit symbols (pairs of bytes, low byte first)\n"
              "  --help     print this help and exit\n"
              "  --version  print the version and exit\n");
}

void printEncodeVersion() {
    printText(std::string("quorle-encode ") + QUORLE_VERSION + "\n");
}

}  // namespace quorle::cli
