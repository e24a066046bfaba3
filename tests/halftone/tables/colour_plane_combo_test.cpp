#include <gtest/gtest.h>

#include <cstdint>

#include "halftone/tables/iem_plane_combo_tables.h"

namespace tvra {
namespace {

struct Codes {
    int c, m, y, k;
};

template <typename F>
void ForEachEntry(F f) {
    for (int c = 0; c < 8; ++c)
        for (int m = 0; m < 8; ++m)
            for (int y = 0; y < 8; ++y)
                for (int k = 0; k < 8; ++k) f(Codes{c, m, y, k});
}

uint16_t Entry1(const Codes& a) { return IemPlaneComboTable1[IemPlaneComboIndex(a.c, a.m, a.y, a.k)]; }
uint16_t Entry2(const Codes& a) { return IemPlaneComboTable2[IemPlaneComboIndex(a.c, a.m, a.y, a.k)]; }

uint8_t Field(uint16_t entry, int p) {
    switch (p) {
        case 0: return IemComboFieldC(entry);
        case 1: return IemComboFieldM(entry);
        case 2: return IemComboFieldY(entry);
        default: return IemComboFieldK(entry);
    }
}
int Code(const Codes& a, int p) { return p == 0 ? a.c : p == 1 ? a.m : p == 2 ? a.y : a.k; }
int NonZero(const Codes& a) { return (a.c != 0) + (a.m != 0) + (a.y != 0) + (a.k != 0); }

TEST(IemPlaneComboTable1, FieldsFollowTheActionsOfTheCodes) {
    int trapOutsideCandidates = 0;
    int codeThreeWithoutField3[3] = {0, 0, 0};
    ForEachEntry([&](const Codes& a) {
        const uint16_t e = Entry1(a);
        EXPECT_EQ(e & ~0x1FFu, 0u);
        for (int p = 0; p < 4; ++p) {
            const int code = Code(a, p);
            const uint8_t f = Field(e, p);
            // K's field is the worker's mode (1 and 3 also with K at 0).
            if (p == 3) continue;
            if (code == 0) {
                EXPECT_EQ(f, 0);
            }
            if (f == 1 && code != 4 && code != 6) ++trapOutsideCandidates;
            if (f >= 2) {
                EXPECT_TRUE(code == 1 || code == 2 || code == 3 || code == 5 || code == 7);
            }
            if (code == 3 && f != 3) ++codeThreeWithoutField3[p];
        }
    });
    // Field 1 outside codes 4 and 6: only the pairs of the eight FK = 1 entries.
    EXPECT_EQ(trapOutsideCandidates, 16);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(codeThreeWithoutField3[p], 1);
}

TEST(IemPlaneComboTable1, BlackFieldCountsAndEntries) {
    int counts[4] = {0, 0, 0, 0};
    int trapFlagEntries = 0;
    ForEachEntry([&](const Codes& a) {
        const uint16_t e = Entry1(a);
        ++counts[IemComboFieldK(e)];
        if (IemComboFieldK(e) == 3) {
            EXPECT_TRUE(a.c == a.m && a.m == a.y && a.y == a.k &&
                        (a.c == 2 || a.c == 3 || a.c == 5));
        }
        if (IemComboTrapFlags(e)) {
            ++trapFlagEntries;
            EXPECT_TRUE(a.k == 4 || a.k == 6);
        }
    });
    EXPECT_EQ(counts[0], 4085);
    EXPECT_EQ(counts[1], 8);
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 3);
    EXPECT_EQ(trapFlagEntries, 592);
}

TEST(IemPlaneComboTable1, PairRuleEntries) {
    struct Row {
        Codes codes;
        uint8_t trapSet;  // the colorants with field 1
    };
    const Row rows[] = {
        {{0, 2, 2, 0}, 6}, {{0, 5, 5, 0}, 6}, {{2, 0, 2, 0}, 5}, {{5, 0, 5, 0}, 5},
        {{2, 2, 0, 0}, 3}, {{2, 2, 2, 0}, 3}, {{5, 5, 0, 0}, 3}, {{5, 5, 5, 0}, 3},
    };
    for (const Row& row : rows) {
        const uint16_t e = Entry1(row.codes);
        EXPECT_EQ(IemComboFieldK(e), 1);
        EXPECT_EQ(IemComboTrapSet(e), row.trapSet);
    }
    for (const Codes& a : {Codes{2, 2, 2, 2}, Codes{3, 3, 3, 3}, Codes{5, 5, 5, 5}}) {
        EXPECT_EQ(IemComboFieldK(Entry1(a)), 3);
    }
}

TEST(IemPlaneComboTable1, OneColorantAtAnEdge) {
    for (int p = 0; p < 4; ++p) {
        for (int code = 1; code < 8; ++code) {
            Codes a{0, 0, 0, 0};
            (p == 0 ? a.c : p == 1 ? a.m : p == 2 ? a.y : a.k) = code;
            const uint16_t e = Entry1(a);
            if (p == 3) {
                EXPECT_EQ(e, 0) << "K code " << code;
                continue;
            }
            const bool corrected = code == 2 || code == 3 || code == 5;
            EXPECT_EQ(e, corrected ? 3u << (6 - 2 * p) : 0u) << p << " " << code;
        }
    }
}

TEST(IemPlaneComboTable2, TrapsOnlyCandidatesAndBlackBlocksTheRest) {
    int blocked = 0;
    ForEachEntry([&](const Codes& a) {
        const uint16_t e = Entry2(a);
        EXPECT_EQ(e & ~0xFFu, 0u);
        for (int p = 0; p < 3; ++p) {
            const uint8_t f = Field(e, p);
            EXPECT_NE(f, 2);
            if (f == 1) {
                EXPECT_TRUE(Code(a, p) == 4 || Code(a, p) == 6);
            }
        }
        EXPECT_LE(IemComboFieldK(e), 1);
        if (IemComboFieldK(e) == 1) ++blocked;
        if (NonZero(a) == 1) {
            EXPECT_EQ(IemComboFieldK(e), 1);
        }
    });
    EXPECT_EQ(blocked, 2532);
    // Entries of the trapping paths that trap yellow and magenta.
    for (const Codes& a : {Codes{0, 0, 4, 5}, Codes{0, 0, 6, 1}}) {
        EXPECT_EQ(IemComboFieldK(Entry2(a)), 0);
        EXPECT_EQ(IemComboTrapSet(Entry2(a)), 4);
    }
    EXPECT_EQ(IemComboFieldK(Entry2({0, 4, 0, 5})), 0);
    EXPECT_EQ(IemComboTrapSet(Entry2({0, 4, 0, 5})), 2);
}

}  // namespace
}  // namespace tvra
