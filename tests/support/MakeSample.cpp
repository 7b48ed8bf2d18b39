// make_sample <text file> <coded file>: codes a text with a Huffman code built
// here, through the test writer of the format. Made for the shipped sample.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <queue>
#include <vector>

#include "support/CodedFile.h"
#include "support/TempDir.h"

using namespace quorle::detail;

namespace {

// Code lengths of an optimal prefix code over the weights of `counts`.
std::map<int32_t, int32_t> huffmanLengths(const std::map<int32_t, int64_t>& counts) {
    struct Node {
        int64_t weight;
        std::vector<int32_t> symbols;
    };
    auto heavier = [](const Node& a, const Node& b) { return a.weight > b.weight; };
    std::priority_queue<Node, std::vector<Node>, decltype(heavier)> queue(heavier);
    for (auto [symbol, count] : counts) {
        queue.push({count, {symbol}});
    }
    std::map<int32_t, int32_t> lengths;
    while (queue.size() > 1) {
        Node a = queue.top();
        queue.pop();
        Node b = queue.top();
        queue.pop();
        for (int32_t symbol : a.symbols) {
            ++lengths[symbol];
        }
        for (int32_t symbol : b.symbols) {
            ++lengths[symbol];
        }
        a.symbols.insert(a.symbols.end(), b.symbols.begin(), b.symbols.end());
        queue.push({a.weight + b.weight, a.symbols});
    }
    return lengths;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_sample <text file> <coded file>\n", stderr);
        return 1;
    }
    const std::vector<uint8_t> text = readFileBytes(argv[1]);
    std::map<int32_t, int64_t> counts{{END_SYMBOL, 1}};
    for (uint8_t byte : text) {
        ++counts[byte];
    }
    CodedLayout layout;
    for (auto [symbol, length] : huffmanLengths(counts)) {
        layout.leaves.push_back({symbol, length});
    }
    // Shortest codes first, so that the lengths in list order close a tree.
    std::stable_sort(layout.leaves.begin(), layout.leaves.end(),
                     [](const LeafEntry& a, const LeafEntry& b) { return a.length < b.length; });
    const std::vector<int32_t> symbols(text.begin(), text.end());
    const std::vector<uint8_t> coded = codedFile(layout, symbols);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(coded.data()),
              static_cast<std::streamsize>(coded.size()));
    return out ? 0 : 1;
}
