/*
 * Words three error lines around a path and hands each to reportLine; only the one about the
 * temporary copy passes an error number along.
 */
#include "EncodeMessages.h"

#include "Messages.h"

namespace quorle::cli {

void reportTerminalOutput(const std::string& path) {
    reportLine("error : refusing to write coded data to the terminal '" + path + "'.");
}

void reportInputChanged(const std::string& path) {
    reportLine("error : input file '" + path + "' changed while it was being coded.");
}

void reportSpoolError(const std::string& path, int error) {
    reportLine("error : unable to keep a temporary copy of input '" + path + "'.", error);
}

}  // namespace quorle::cli
