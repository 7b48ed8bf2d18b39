// decode_cxx CODED OUT: the C program's run from C++, through quorle.h, with
// the output sized by quorle_decode_bound.
#include <quorle/quorle.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

// With istreambuf_iterator the file is taken byte for byte; formatted extraction would drop
// whitespace bytes from the coded data.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: decode_cxx <coded> <out>\n";
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    const std::vector<char> coded{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    std::vector<char> decoded(quorle_decode_bound(coded.data(), coded.size()));
    // Zeroed first, so written and error hold defined values below even if the call leaves them
    // untouched.
    quorle_result result{};
    const quorle_status status =
        quorle_decode(decoded.data(), decoded.size(), coded.data(), coded.size(), &result);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(decoded.data(), static_cast<std::streamsize>(result.written));
    // Closing flushes what is still buffered, so a write failing this late still turns the test of
    // out below false.
    out.close();
    std::cout << "quorle " << quorle_version_string() << "\nerror " << result.error << '\n';
    return out && (status == QUORLE_OK || status == QUORLE_ERROR) ? 0 : 1;
}
