// The colour kernels and the built-in colour table.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>

#include "fine_edge_fixture.h"
#include "fineedge/edge_pattern_table.h"

namespace tvra {
namespace {

using namespace colour_edge;
using test::EdgePage;
using test::RunKernel;

using Cmyk = std::array<uint8_t, 4>;

const uint8_t* Builtin() { return BuiltinColourEdgeTable(); }

// A CMYK page from rows of characters: '.' white, 'c' cyan 100, 'g' all
// four channels 100, 'k' K 100 alone, 'b' K 0 alone, 'B' K 1 alone,
// 't' black text K 10 on C = M = Y = 120, 's' the same with M 160, 'h'
// and 'i' cyan 200 and 150.
EdgePage ColourArt(const std::vector<std::string>& rows) {
    const std::map<char, Cmyk> pixels = {
        {'.', {255, 255, 255, 255}}, {'c', {100, 255, 255, 255}}, {'g', {100, 100, 100, 100}},
        {'k', {255, 255, 255, 100}}, {'b', {255, 255, 255, 0}},   {'B', {255, 255, 255, 1}},
        {'t', {120, 120, 120, 10}},  {'s', {120, 160, 120, 10}},   {'h', {200, 255, 255, 255}},
        {'i', {150, 255, 255, 255}},
    };
    EdgePage page(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 4);
    for (int32_t y = 0; y < page.lines; ++y) {
        for (int32_t x = 0; x < page.width; ++x) {
            const Cmyk& p = pixels.at(rows[y][x]);
            std::copy(p.begin(), p.end(), page.At(x, y));
        }
    }
    return page;
}

Cmyk PixelAt(const EdgePage& page, int32_t x, int32_t y) {
    Cmyk p;
    std::copy_n(page.At(x, y), 4, p.begin());
    return p;
}

Cmyk Centre(FineEdgeKernel kernel, const std::vector<std::string>& art, const uint8_t* table) {
    const EdgePage page = ColourArt(art);
    return PixelAt(RunKernel(kernel, page, table), page.width / 2, page.lines / 2);
}

int32_t ModeIndex(int fc, int fm, int fy, int fk) { return 512 * fc + 64 * fm + 8 * fy + fk; }

TEST(FineEdgeColourTable, BuiltinTableHoldsTheStatedValues) {
    const uint8_t* t = Builtin();
    EXPECT_EQ(t[kShift], 2);
    EXPECT_EQ((std::array<uint8_t, 4>{t[1], t[2], t[3], t[4]}), (std::array<uint8_t, 4>{31, 31, 31, 95}));
    EXPECT_EQ(t[kKGate], 235);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t[kTextMargins + i], 32);
    for (int i = 0; i < 16 * 256; ++i) ASSERT_EQ(t[kLines + i], 0) << i;
    EXPECT_EQ(t[kSpread], 32);
    for (size_t at : {kKOnlyLimit, kPairLimits, kPairLimits + 5, kPairDifference1, kPairDifference2,
                      kShiftKLimit, kFarOption, kEnable}) {
        EXPECT_EQ(t[at], 0) << at;
    }
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(t[kTextGapK + v], v == 0 ? 0 : v <= 239 ? v + 16 : 255) << v;
        EXPECT_EQ(t[kTextDotK + v], v <= 192 ? 0 : v - 192) << v;
        EXPECT_EQ(t[kTextGrey + v], std::min(255, 4 * v)) << v;
        if (v < 255) {
            EXPECT_EQ(t[kTextOtherK + v], v <= 128 ? 0 : v - 128) << v;
        }
    }
    const auto t2c = [&](int c, int a) { return t[kCyanPlane + 256 * c + a]; };
    const auto t2m = [&](int c, int a) { return t[kMagentaPlane + 256 * c + a]; };
    for (int a = 0; a <= 160; ++a) EXPECT_EQ(t2c(128, a), 128) << a;
    EXPECT_EQ(t2c(128, 161), 120);
    EXPECT_EQ(t2c(128, 192), 96);
    EXPECT_EQ(t2c(128, 224), 64);
    EXPECT_EQ(t2c(128, 255), 0);
    for (int a = 0; a <= 232; ++a) EXPECT_EQ(t2c(200, a), 200) << a;
    EXPECT_EQ(t2c(200, 255), 16);
    EXPECT_EQ(t2c(100, 177), 55);
    EXPECT_EQ(t2m(128, 192), 112);
    EXPECT_EQ(t2m(128, 224), 96);
    EXPECT_EQ(t2m(128, 255), 0);
    for (int c : {254, 255}) {
        for (int a = 0; a < 256; ++a) {
            EXPECT_EQ(t2c(c, a), c);
            EXPECT_EQ(t2m(c, a), c);
        }
    }

    // The mode table's counts.
    int blackText = 0, kOnly = 0, twoColour = 0;
    int treeA[2] = {}, ownFlag235[2] = {}, shift2[3] = {}, shift1[3] = {};
    for (int i = 0; i < 4096; ++i) {
        const uint8_t mode = t[kModeTable + i];
        const int flags[4] = {i >> 9, (i >> 6) & 7, (i >> 3) & 7, i & 7};
        if (flags[3] == 3) {
            ++blackText;
            EXPECT_EQ(mode & 3, 3) << i;
            continue;
        }
        if (mode == 1) {
            ++kOnly;
            EXPECT_EQ(i, ModeIndex(2, 2, 2, 2));
        }
        if ((mode & 3) == 2) {
            ++twoColour;
            EXPECT_EQ(i, ModeIndex(5, 5, 5, 5));
            EXPECT_TRUE(mode != 0xF2 && mode != 0xCE && mode != 0x3E);
        }
        if ((mode & 3) != 0) continue;
        for (int ch = 0; ch < 3; ++ch) {
            const int sub = (mode >> (6 - 2 * ch)) & 3;
            const int flag = flags[ch];
            if (ch < 2 && (flag == 2 || flag == 3 || flag == 5)) {
                ++ownFlag235[ch];
                treeA[ch] += sub == 3;
            } else if (flag == 4) {
                shift2[ch] += sub == 2;
                EXPECT_TRUE(sub == 0 || sub == 2) << i;
            } else if (flag == 6) {
                shift1[ch] += sub == 1;
                EXPECT_TRUE(sub == 0 || sub == 1) << i;
            } else {
                EXPECT_EQ(sub, 0) << i << " " << ch;
            }
        }
    }
    EXPECT_EQ(blackText, 512);
    EXPECT_EQ(kOnly, 1);
    EXPECT_EQ(twoColour, 1);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(treeA[ch], ownFlag235[ch]);
        EXPECT_EQ(shift2[ch], 208);
        EXPECT_EQ(shift1[ch], 208);
    }
    EXPECT_EQ(shift2[2], 74);
    EXPECT_EQ(shift1[2], 74);
}

// A copy of the built-in table whose one-dimensional table Lk holds 16 + k
// everywhere, so that the output names the table that served.
std::vector<uint8_t> NamingTable() {
    std::vector<uint8_t> table = test::TableCopy(Builtin(), kSize);
    for (int k = 0; k < 16; ++k) std::fill_n(&table[kLines + 256 * k], 256, 16 + k);
    return table;
}

const std::vector<std::string> kCyanDiagonal = {
    ".........", ".........", ".........", "...c.....", "....c....",
    ".....c...", ".........", ".........", ".........",
};

TEST(FineEdgeColour, BuiltinTableWorkedValues) {
    // A cyan dot with one diagonal pair continuing it: T2C[100][177].
    for (FineEdgeKernel kernel : {&FineEdgeColor, &FineEdgeColorAuto}) {
        EXPECT_EQ(Centre(kernel, kCyanDiagonal, Builtin()), (Cmyk{55, 255, 255, 255}));
    }
    // Black text in a K line over C = M = Y = 120 with white beside it.
    const std::vector<std::string> text(9, "....t....");
    EXPECT_EQ(Centre(&FineEdgeColor, text, Builtin()), (Cmyk{255, 255, 255, 0}));
    // Above the spread limit the pixel is copied.
    const std::vector<std::string> spread(9, "....s....");
    EXPECT_EQ(Centre(&FineEdgeColor, spread, Builtin()), (Cmyk{120, 160, 120, 10}));
    // K only (flag indices 2, 2, 2, 2) with KL1 = 0: copied.
    const std::vector<std::string> leftEdge(9, "....ggggg");
    EXPECT_EQ(Centre(&FineEdgeColor, leftEdge, Builtin()), (Cmyk{100, 100, 100, 100}));
}

TEST(FineEdgeColour, ModesPickTheirTables) {
    std::vector<uint8_t> table = NamingTable();
    table[kKOnlyLimit] = 255;
    // K only, lighter to the left with open sides: L7 (sides step 3).
    const std::vector<std::string> leftEdge(9, "....ggggg");
    EXPECT_EQ(Centre(&FineEdgeColor, leftEdge, table.data()), (Cmyk{100, 100, 100, 23}));
    // K only, a one-pixel gap with white beside it: L5.
    const std::vector<std::string> gap(9, "..g.ggggg");
    EXPECT_EQ(Centre(&FineEdgeColor, gap, table.data()), (Cmyk{100, 100, 100, 21}));

    // Two-colour mode at flag indices (5, 5, 5, 5): lighter to the right.
    // A byte that selects no pair changes nothing; 0xF2 runs tree A on C
    // and M.
    const std::vector<std::string> rightEdge(9, "ggggg....");
    table[kKGate] = 0;
    EXPECT_EQ(Centre(&FineEdgeColor, rightEdge, table.data()), (Cmyk{100, 100, 100, 100}));
    table[kModeTable + ModeIndex(5, 5, 5, 5)] = 0xF2;
    EXPECT_EQ(Centre(&FineEdgeColor, rightEdge, table.data()), (Cmyk{55, 78, 100, 100}));
    // With C far above M (C > CHi, M < MLo, C - M > D1) C takes tree A2,
    // here its open side (X2 = L13): the edge steps back above the pixel.
    table[kPairLimits + 2] = 120;  // MLo
    std::vector<std::string> mixture = rightEdge;
    for (int y = 0; y < 3; ++y) mixture[y] = "gggg.....";
    EdgePage page = ColourArt(mixture);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 5; ++x) {
            if (page.At(x, y)[1] == 100) page.At(x, y)[0] = 110;  // C 110 over M 100
        }
    }
    table[kPairDifference1] = 5;
    EXPECT_EQ(PixelAt(RunKernel(&FineEdgeColor, page, table.data()), 4, 4)[0], 16 + 13);  // X2 = L13
}

TEST(FineEdgeColour, EdgeShiftMovesTheEdgeByAPixel) {
    // Cyan 200 beside a column of cyan 100 (flag index 4): the built-in
    // table shifts the edge (tree B) when the lighter side is even.
    const std::vector<std::string> even(9, "hhhhhcccc");
    EXPECT_EQ(Centre(&FineEdgeColor, even, Builtin()), (Cmyk{100, 255, 255, 255}));
    std::vector<std::string> uneven = even;
    uneven[2][3] = 'i';  // two lines up on the lighter side
    EXPECT_EQ(Centre(&FineEdgeColor, uneven, Builtin()), (Cmyk{200, 255, 255, 255}));
    // The automatic kernel also wants the pixel three steps away alike.
    EXPECT_EQ(Centre(&FineEdgeColorAuto, even, Builtin()), (Cmyk{100, 255, 255, 255}));
    std::vector<std::string> far = even;
    for (auto& row : far) row[1] = 'i';
    EXPECT_EQ(Centre(&FineEdgeColorAuto, far, Builtin()), (Cmyk{200, 255, 255, 255}));
}

TEST(FineEdgeColour, AutomaticKernelDifferences) {
    // The three-step test: a cyan edge whose pixel three steps to the
    // lighter side is cyan again smooths only when FA is set.
    const std::vector<std::string> art(9, "ccccc..c.");
    EXPECT_EQ(Centre(&FineEdgeColor, art, Builtin())[0], 55);
    EXPECT_EQ(Centre(&FineEdgeColorAuto, art, Builtin())[0], 100);
    std::vector<uint8_t> table = test::TableCopy(Builtin(), kSize);
    table[kFarOption] = 1;
    EXPECT_EQ(Centre(&FineEdgeColorAuto, art, table.data())[0], 55);

    // The solid-edge rule: K beside a solid black column with white beyond
    // becomes black; with one of the column's K at 1 the pixel is copied.
    table = test::TableCopy(Builtin(), kSize);
    table[kKOnlyLimit] = 255;
    table[kModeTable + ModeIndex(0, 0, 0, 7)] = 0xC1;
    const std::vector<std::string> solid = {
        ".........", ".........", ".........", "...bk....", "...bk....",
        "...bk....", ".........", ".........", ".........",
    };
    EXPECT_EQ(Centre(&FineEdgeColorAuto, solid, table.data()), (Cmyk{255, 255, 255, 0}));
    std::vector<std::string> almost = solid;
    almost[5][3] = 'B';
    EXPECT_EQ(Centre(&FineEdgeColorAuto, almost, table.data()), (Cmyk{255, 255, 255, 100}));

    // A white pixel with only its right neighbour dark is passed over.
    const std::vector<std::string> beside = {
        ".........", ".........", ".........", ".........", ".....b...",
        ".........", ".........", ".........", ".........",
    };
    table[kModeTable + ModeIndex(0, 0, 0, 4)] = 0x03;
    EXPECT_EQ(Centre(&FineEdgeColorAuto, beside, table.data()), (Cmyk{255, 255, 255, 255}));
}

EdgePage RandomColourPage(uint32_t seed, int32_t width, int32_t lines) {
    std::mt19937 random(seed);
    const Cmyk inks[] = {{100, 255, 255, 255}, {255, 255, 255, 0}, {120, 120, 120, 10},
                         {100, 100, 100, 100}, {255, 60, 255, 255}, {255, 255, 255, 240}};
    EdgePage page(width, lines, 4);
    for (int32_t y = 0; y < lines; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (random() % 10 < 4) {
                const Cmyk& ink = inks[random() % 6];
                std::copy(ink.begin(), ink.end(), page.At(x, y));
            }
        }
    }
    return page;
}

TEST(FineEdgeColour, WhiteStaysWhiteAndNarrowBandsAreCopied) {
    // "ON" never writes white; the automatic kernel may shift an edge into
    // a white pixel beside it.
    int32_t changed = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const EdgePage page = RandomColourPage(seed, 30, 20);
        changed += RunKernel(&FineEdgeColorAuto, page, Builtin()).bytes != page.bytes;
        {
            const EdgePage out = RunKernel(&FineEdgeColor, page, Builtin());
            changed += out.bytes != page.bytes;
            for (int32_t y = 0; y < 20; ++y) {
                for (int32_t x = 0; x < 30; ++x) {
                    if (PixelAt(page, x, y) == Cmyk{255, 255, 255, 255}) {
                        ASSERT_EQ(PixelAt(out, x, y), (Cmyk{255, 255, 255, 255})) << seed;
                    }
                }
            }
        }
    }
    EXPECT_GT(changed, 30);
    for (int32_t width = 1; width <= 6; ++width) {
        const EdgePage narrow = RandomColourPage(width, width, 12);
        if (width <= 4) {
            EXPECT_EQ(RunKernel(&FineEdgeColor, narrow, Builtin()).bytes, narrow.bytes);
        }
        EXPECT_EQ(RunKernel(&FineEdgeColorAuto, narrow, Builtin()).bytes, narrow.bytes);
    }
}

}  // namespace
}  // namespace tvra
