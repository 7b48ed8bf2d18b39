// make_bench_input <shape> <bytes> <original file> <coded file> [16]: writes
// data of one of the benchmark shapes and its coded file (16-bit symbols
// with "16"), for whole-process comparisons.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/DecodeInputs.h"

using namespace quorle::detail;

namespace {

bool writeFile(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: make_bench_input <shape> <bytes> <original file> <coded file> [16]\n",
                   stderr);
        return 1;
    }
    const std::vector<uint8_t> original =
        makeOriginal(argv[1], static_cast<size_t>(std::strtoull(argv[2], nullptr, 10)));
    const bool wide = argc > 5 && std::string(argv[5]) == "16";
    if (!writeFile(argv[3], original) || !writeFile(argv[4], huffmanCoded(original, wide))) {
        std::fputs("make_bench_input: cannot write the files\n", stderr);
        return 1;
    }
    return 0;
}
