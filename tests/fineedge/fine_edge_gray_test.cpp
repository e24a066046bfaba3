// The gray kernels on small drawn pages and on random ones.
#include <gtest/gtest.h>

#include <random>

#include "fine_edge_fixture.h"

namespace tvra {
namespace {

using test::EdgePage;
using test::GrayArt;
using test::RunKernel;

const uint8_t* Builtin() { return BuiltinGrayEdgeTable(); }

// A table whose replacement Ek is k for every level, with the trees on
// for every flag index: the output names the step that fired.
std::vector<uint8_t> NamingTable() {
    std::vector<uint8_t> table = test::TableCopy(Builtin(), gray_edge::kSize);
    for (int flag = 0; flag < 8; ++flag) table[gray_edge::kModes + flag] = gray_edge::kModeTrees;
    for (int v = 0; v < 256; ++v) {
        for (int k = 0; k < 8; ++k) table[gray_edge::kLevels + gray_edge::kLevelRow * v + k] = k;
    }
    return table;
}

struct TreeCase {
    const char* name;
    std::vector<std::string> art;  // 7 x 7, the pixel in the centre
    int on;                        // the centre's output under "ON"
    int automatic;                 // and under the automatic kernel
};

const std::vector<std::string> kUpperLeftBlock = {"oooo...", "oooo...", "oooo...", "oooo..."};

std::vector<std::string> Block(std::initializer_list<const char*> lower) {
    std::vector<std::string> rows = kUpperLeftBlock;
    rows.insert(rows.end(), lower.begin(), lower.end());
    return rows;
}

TEST(FineEdgeGray, EachTreeStepGivesItsReplacement) {
    const std::vector<TreeCase> cases = {
        // Lighter to the left (class 0x20): N1 x=2, N2 x=1, N3 x=0, O2 x=5.
        {"one-pixel gap, far side dark", std::vector<std::string>(7, ".o.ooo."), 3, 3},
        {"one-pixel gap, far side white", std::vector<std::string>(7, ".o.oo.."), 2, 3},
        {"one-pixel gap, lighter neighbour not white",
         {".o.ooo.", ".o.ooo.", ".o.ooo.", ".olooo.", ".o.ooo.", ".o.ooo.", ".o.ooo."}, 2, 2},
        {"two-pixel gap, far side dark", std::vector<std::string>(7, "o..ooo."), 7, 4},
        {"two-pixel gap, far side white", std::vector<std::string>(7, "o..oo.."), 6, 4},
        {"similar diagonal neighbours",
         {"..mooo.", "..mooo.", "..mooo.", "...ooo.", "..mooo.", "..mooo.", "..mooo."}, 100, 100},
        {"open side", std::vector<std::string>(7, "...ooo."), 5, 5},
        {"open side, dark far pixel", std::vector<std::string>(7, "d..ooo."), 4, 4},
        // Mirrored and turned: lighter to the right and above.
        {"right, one-pixel gap, far side dark", std::vector<std::string>(7, ".ooo.o."), 3, 3},
        {"right, one-pixel gap, far side white", std::vector<std::string>(7, "..oo.o."), 2, 3},
        {"above, one-pixel gap, far side dark",
         {".......", "ooooooo", ".......", "ooooooo", "ooooooo", "ooooooo", "......."}, 3, 3},
        // Corner lighter to the right and below (class 0x60).
        {"corner, open", Block({".......", ".......", "......."}), 5, 5},
        {"corner, dark far corner", Block({".......", ".......", "......d"}), 4, 4},
        {"corner, continued diagonally", Block({"....o..", "....o..", "......."}), 2, 2},
        {"corner, continued, one side closed",
         {"ooooo..", "ooooo..", "ooooo..", "oooo.o.", "....o..", "....o..", "......."}, 3, 3},
        {"corner, gap below", Block({".......", "....o..", "...o..."}), 7, 5},
        {"corner, gap, no run", Block({".......", "....o..", "......."}), 6, 5},
        {"corner, far diagonal partner", Block({".......", ".......", "....o.."}), 7, 5},
        // Dots and lines.
        {"dot with a diagonal partner",
         {".......", ".......", "..o....", "...o...", "....o..", ".......", "......."}, 1, 1},
        {"dot with a partner and a light neighbour",
         {".......", ".......", "..o....", "..lo...", "....o..", ".......", "......."}, 0, 0},
        {"lone dot", {".......", ".......", ".......", "...o...", ".......", ".......", "......."},
         100, 100},
        {"vertical line", std::vector<std::string>(7, "...o..."), 1, 1},
        {"line with a third neighbour",
         {"...o...", "...o...", "...o...", "...o...", "...oo..", "...o...", "...o..."}, 100, 100},
    };
    const std::vector<uint8_t> table = NamingTable();
    for (const TreeCase& c : cases) {
        const EdgePage page = GrayArt(c.art);
        EXPECT_EQ(*RunKernel(&FineEdgeGray, page, table.data()).At(3, 3), c.on) << c.name;
        EXPECT_EQ(*RunKernel(&FineEdgeGrayAuto, page, table.data()).At(3, 3), c.automatic) << c.name;
    }
}

TEST(FineEdgeGray, BuiltinTableWorkedValues) {
    // A diagonal line of 100 on white: every interior pixel becomes E1 = 0.
    EdgePage diagonal(20, 20, 1);
    for (int i = 0; i < 20; ++i) *diagonal.At(i, i) = 100;
    const EdgePage smoothed = RunKernel(&FineEdgeGray, diagonal, Builtin());
    for (int i = 3; i < 17; ++i) EXPECT_EQ(*smoothed.At(i, i), 0) << i;

    // A dark column of 60 with a one-pixel white gap to its left.
    const std::vector<std::string> gapRows(9, ".o.ooo.");
    EdgePage gap = GrayArt(gapRows);
    for (uint8_t& level : gap.bytes) level = level == 100 ? 60 : level;
    EXPECT_EQ(*RunKernel(&FineEdgeGray, gap, Builtin()).At(3, 4), 188);  // E3
    *gap.At(2, 4) = 180;                                                 // the left neighbour not white
    EXPECT_EQ(*RunKernel(&FineEdgeGray, gap, Builtin()).At(3, 4), 60);   // E2

    // Levels at or above the limit stay: a vertical line of 240.
    EdgePage light(9, 9, 1);
    for (int y = 0; y < 9; ++y) *light.At(4, y) = 240;
    EXPECT_EQ(RunKernel(&FineEdgeGray, light, Builtin()).bytes, light.bytes);
    EXPECT_EQ(RunKernel(&FineEdgeGrayAuto, light, Builtin()).bytes, light.bytes);
}

TEST(FineEdgeGray, LowThresholdSkipsFlatAreasOnlyWhenOn) {
    // A line of 100 in a field of 111: same high nibble everywhere, so "ON"
    // calls the area flat; the automatic kernel classifies it as a line.
    std::vector<uint8_t> table = NamingTable();
    table[gray_edge::kThreshold] = 10;
    EdgePage field(9, 9, 1);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) *field.At(x, y) = x == 4 ? 100 : 111;
    }
    EXPECT_EQ(*RunKernel(&FineEdgeGray, field, table.data()).At(4, 4), 100);
    EXPECT_EQ(*RunKernel(&FineEdgeGrayAuto, field, table.data()).At(4, 4), 0);  // E0
}

TEST(FineEdgeGray, SolidEdgeRuleDarkensTheWhitePixelBesideABlackEdge) {
    // A black column and a black row on a wide white band; flag index 4 (the
    // pixel is the lighter side of an edge to its right or below) and 6 run
    // the solid-edge rule. The pixels beside the edge lie inside white runs.
    std::vector<uint8_t> table = test::TableCopy(Builtin(), gray_edge::kSize);
    table[gray_edge::kModes + 4] = gray_edge::kModeSolidEdge;
    table[gray_edge::kModes + 6] = gray_edge::kModeSolidEdge;
    EdgePage page(40, 24, 1);
    for (int y = 2; y < 12; ++y) *page.At(21, y) = 0;   // column
    for (int x = 2; x < 38; ++x) *page.At(x, 18) = 0;   // row
    const EdgePage out = RunKernel(&FineEdgeGrayAuto, page, table.data());
    EdgePage expected = page;
    for (int y = 3; y < 11; ++y) {
        *expected.At(20, y) = 0;  // white, black to the right (class 0x20)
        *expected.At(22, y) = 0;  // white, black to the left (class 0x30)
    }
    for (int x = 3; x < 37; ++x) *expected.At(x, 19) = 0;  // white, black above (class 0x50)
    EXPECT_EQ(out.bytes, expected.bytes);
    // "ON" never runs the rule.
    EXPECT_EQ(RunKernel(&FineEdgeGray, page, table.data()).bytes, page.bytes);
}

EdgePage RandomSparsePage(uint32_t seed, int32_t width, int32_t lines) {
    std::mt19937 random(seed);
    const uint8_t levels[] = {0, 30, 60, 100, 150, 200, 240};
    EdgePage page(width, lines, 1);
    for (int32_t y = 4; y < lines - 4; ++y) {
        for (int32_t x = 4; x < width - 4; ++x) {
            if (random() % 10 < 4) *page.At(x, y) = levels[random() % 7];
        }
    }
    // Some runs so that lines, edges and corners occur.
    for (int run = 0; run < 6; ++run) {
        const int32_t x = 4 + static_cast<int32_t>(random() % (width - 12));
        const int32_t y = 4 + static_cast<int32_t>(random() % (lines - 12));
        const uint8_t level = levels[random() % 7];
        for (int i = 0; i < 4; ++i) *page.At(random() % 2 ? x + i : x, random() % 2 ? y : y + i) = level;
    }
    return page;
}

TEST(FineEdgeGray, KernelsCommuteWithMirroring) {
    int32_t changed = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        const EdgePage page = RandomSparsePage(seed, 37, 29);
        for (FineEdgeKernel kernel : {&FineEdgeGray, &FineEdgeGrayAuto}) {
            const EdgePage out = RunKernel(kernel, page, Builtin());
            changed += out.bytes != page.bytes;
            EXPECT_EQ(RunKernel(kernel, page.MirroredLeftRight(), Builtin()).bytes,
                      out.MirroredLeftRight().bytes) << seed;
            EXPECT_EQ(RunKernel(kernel, page.MirroredTopBottom(), Builtin()).bytes,
                      out.MirroredTopBottom().bytes) << seed;
        }
    }
    EXPECT_GT(changed, 100);  // the pages do have edges to smooth
}

TEST(FineEdgeGray, WhiteStaysWhiteAndNarrowBandsAreCopied) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const EdgePage page = RandomSparsePage(seed, 30, 20);
        const EdgePage out = RunKernel(&FineEdgeGray, page, Builtin());
        for (size_t i = 0; i < page.bytes.size(); ++i) {
            if (page.bytes[i] == 255) {
                ASSERT_EQ(out.bytes[i], 255) << seed << " " << i;
            }
        }
    }
    const std::vector<uint8_t> table = NamingTable();
    for (int32_t width = 1; width <= 6; ++width) {
        EdgePage narrow(width, 8, 1);
        for (size_t i = 0; i < narrow.bytes.size(); ++i) narrow.bytes[i] = i % 3 == 0 ? 100 : 255;
        EXPECT_EQ(RunKernel(&FineEdgeGray, narrow, table.data()).bytes, narrow.bytes) << width;
        EXPECT_EQ(RunKernel(&FineEdgeGrayAuto, narrow, table.data()).bytes, narrow.bytes) << width;
    }
}

}  // namespace
}  // namespace tvra
