// Opens the coded input of a program by its path.
#pragma once

#include <memory>
#include <string>

#include "decode/BitInputFile.h"

namespace quorle::cli {

using namespace detail;

// The input on `path`, its first block read; null, with the open-error line
// printed, when it cannot be opened or its first read fails.
std::unique_ptr<BitInputFile> openCodedInput(const std::string& path);

}  // namespace quorle::cli
