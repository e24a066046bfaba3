// The tables are built once from a rule. Some codes are given outright (the
// rows a receiver is known by); the others fill the rest of the code tree
// exactly, each as close as room allows to the length its residual's weight
// asks for, so that every table stays a complete prefix code.
#include "output/compress/enccore/enccore_code_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tvra {
namespace {

// Code space in units of the smallest code (2^-20 of the whole tree).
constexpr uint64_t kWholeTree = uint64_t{1} << kEncCoreLongestCode;

struct GivenCode {
    int32_t residual;
    uint32_t length;
    const char* bits;  // null: only the length is given
};

// The given rows of each table.
const GivenCode kGiven[kEncCoreTableCount][8] = {
    {{0, 1, "1"}, {1, 6, "000011"}, {2, 8, "00100111"}, {5, 10, "0001101100"},
     {16, 10, "0110101011"}, {240, 12, "010000110000"}, {254, 18, nullptr}, {255, 20, nullptr}},
    {{0, 1, "1"}, {1, 5, "00100"}, {2, 8, "01001100"}, {5, 10, "0111001110"},
     {16, 5, "00001"}, {240, 9, "011110000"}, {254, 18, nullptr}, {255, 18, nullptr}},
    {{0, 1, "1"}, {1, 4, "0111"}, {2, 9, "000001010"}, {5, 10, "0000110111"},
     {16, 4, "0101"}, {240, 3, "001"}, {254, 12, nullptr}, {255, 11, nullptr}},
    {{0, 2, "01"}, {1, 4, "0010"}, {2, 5, "11110"}, {5, 6, "101101"},
     {16, 7, "1001011"}, {240, 7, "1001100"}, {254, 5, "11111"}, {255, 4, "0011"}},
};

// The step a residual stands for, -128 to 127.
int32_t Step(int32_t residual) { return residual < 128 ? residual : residual - 256; }

// How often a table expects each residual: table 3 small steps either way;
// tables 0 to 2 have a one-bit zero and favour rising steps (0), steps of
// 16 (1), or steps of 16 either way (2).
double Weight(int32_t table, int32_t residual) {
    const int32_t step = Step(residual);
    const double size = std::abs(step);
    const bool sixteens = step % 16 == 0;
    switch (table) {
        case 0: return (step > 0 ? 1.0 : 0.05) / (1.0 + size);
        case 1: return (sixteens ? 8.0 : 1.0) / std::pow(1.0 + size, 1.5);
        case 2: return (sixteens ? 16.0 : 1.0) / std::pow(1.0 + size, 1.5);
        default: return 1.0 / ((1.0 + size) * (1.0 + size));
    }
}

// The free parts of the code tree: subtrees no code lies in or above.
class CodeTree {
public:
    CodeTree() { free_.push_back({0, 0}); }

    // Takes the given code; false when it overlaps one taken before.
    bool TakeCode(uint32_t bits, uint32_t length) {
        for (size_t i = 0; i < free_.size(); ++i) {
            const Node node = free_[i];
            if (node.depth <= length && (bits >> (length - node.depth)) == node.bits) {
                Split(i, bits, length);
                return true;
            }
        }
        return false;
    }
    // Takes a code of `length` bits from the largest free subtree, which
    // must be no deeper than `length`; returns its bits.
    uint32_t TakeLength(uint32_t length) {
        const size_t i = Largest();
        const Node node = free_[i];
        const uint32_t bits = node.bits << (length - node.depth);  // the subtree's leftmost code
        Split(i, bits, length);
        return bits;
    }
    uint32_t LargestDepth() const { return free_[Largest()].depth; }
    size_t FreeSubtrees() const { return free_.size(); }
    uint64_t FreeSpace() const {
        uint64_t space = 0;
        for (const Node& node : free_) space += kWholeTree >> node.depth;
        return space;
    }

private:
    struct Node {
        uint32_t bits;
        uint32_t depth;
    };
    size_t Largest() const {
        size_t best = 0;
        for (size_t i = 1; i < free_.size(); ++i) {
            if (free_[i].depth < free_[best].depth) best = i;
        }
        return best;
    }
    // Replaces free subtree i by the siblings of the path down to the code.
    void Split(size_t i, uint32_t bits, uint32_t length) {
        const uint32_t from = free_[i].depth;
        free_.erase(free_.begin() + static_cast<long>(i));
        for (uint32_t depth = from + 1; depth <= length; ++depth) {
            free_.push_back({(bits >> (length - depth)) ^ 1u, depth});
        }
    }
    std::vector<Node> free_;
};

uint32_t ParseBits(const char* text) {
    uint32_t bits = 0;
    for (; *text != '\0'; ++text) bits = bits << 1 | static_cast<uint32_t>(*text == '1');
    return bits;
}

// One table; a given row that cannot be had leaves its entry of length 0,
// which the table's checks report.
void BuildTable(int32_t table, EncCoreCode* codes) {
    CodeTree tree;
    std::vector<bool> placed(256, false);
    for (const GivenCode& given : kGiven[table]) {
        if (given.bits != nullptr && tree.TakeCode(ParseBits(given.bits), given.length)) {
            codes[given.residual] = {given.length, ParseBits(given.bits)};
            placed[static_cast<size_t>(given.residual)] = true;
        }
    }
    for (const GivenCode& given : kGiven[table]) {
        if (given.bits == nullptr && tree.LargestDepth() <= given.length) {
            codes[given.residual] = {given.length, tree.TakeLength(given.length)};
            placed[static_cast<size_t>(given.residual)] = true;
        }
    }
    // The others, most likely first, at the lengths their share of the
    // free space asks for.
    std::vector<int32_t> order;
    double total = 0;
    for (int32_t r = 0; r < 256; ++r) {
        if (!placed[static_cast<size_t>(r)]) {
            order.push_back(r);
            total += Weight(table, r);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [table](int32_t a, int32_t b) { return Weight(table, a) > Weight(table, b); });
    const double space = static_cast<double>(tree.FreeSpace()) / static_cast<double>(kWholeTree);
    size_t left = order.size();
    for (const int32_t residual : order) {
        --left;
        const double share = Weight(table, residual) / total * space;
        const auto wanted = static_cast<int32_t>(std::lround(-std::log2(share)));
        // The nearest length that leaves the codes still to come room to
        // fill the tree exactly: a code for every free subtree, and a unit
        // of the smallest code for every code.
        uint32_t length = 0;
        for (int32_t delta = 0; delta <= static_cast<int32_t>(kEncCoreLongestCode) && length == 0; ++delta) {
            for (const int32_t candidate : {wanted + delta, wanted - delta}) {
                if (candidate < 1 || candidate > static_cast<int32_t>(kEncCoreLongestCode)) continue;
                const auto l = static_cast<uint32_t>(candidate);
                const uint32_t depth = tree.LargestDepth();
                if (l < depth) continue;
                const size_t subtrees = tree.FreeSubtrees() - 1 + (l - depth);
                const uint64_t rest = tree.FreeSpace() - (kWholeTree >> l);
                if (subtrees <= left && left <= rest) {
                    length = l;
                    break;
                }
            }
        }
        if (length == 0) continue;
        codes[residual] = {length, tree.TakeLength(length)};
    }
}

struct Tables {
    std::array<EncCoreCode, kEncCoreTableCount * 256> codes{};
    std::array<uint64_t, 256> costs{};

    Tables() {
        for (int32_t t = 0; t < kEncCoreTableCount; ++t) BuildTable(t, &codes[static_cast<size_t>(t) * 256]);
        for (size_t r = 0; r < 256; ++r) {
            for (size_t t = 0; t < kEncCoreTableCount; ++t) {
                costs[r] |= uint64_t{codes[t * 256 + r].length} << (16 * t);
            }
        }
    }
};

const Tables& TheTables() {
    static const Tables tables;
    return tables;
}

}  // namespace

const std::array<EncCoreCode, kEncCoreTableCount * 256>& EncCoreCodeTables() { return TheTables().codes; }

const std::array<uint64_t, 256>& EncCoreCostTable() { return TheTables().costs; }

}  // namespace tvra
