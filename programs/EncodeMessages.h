// The encoder's own lines. The lines it shares with the decoder (files that
// cannot be opened, read or written, input and output the same file) are
// those of Messages.h.
#pragma once

#include <string>

namespace quorle::cli {

void reportTerminalOutput(const std::string& path);
void reportInputChanged(const std::string& path);
void reportSpoolError(const std::string& path, int error);

}  // namespace quorle::cli
