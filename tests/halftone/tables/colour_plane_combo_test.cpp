/*
 * Checks two lookup tables that map the edge roles of the four colour planes to a packed action
 * word. The expected words come from a second, slower statement of the rules, written as plain
 * conditions and compared over every combination of roles. Further tests pin selected rows by
 * value and check counts and field properties, so that a mistake shared by table and rules would
 * still show. In a word, C uses bits 6 and 7, M bits 4 and 5, Y bits 2 and 3, K bits 0 and 1, and
 * bit 8 is a flag.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "halftone/tables/iem_plane_combo_tables.h"

namespace tvra {
namespace {

// Roles of the four planes, in the order C, M, Y, K.
struct Roles {
    // Each role runs from 0 to 7, which makes 8 * 8 * 8 * 8 = 4096 combinations.
    int c, m, y, k;
};

template <typename F>
void ForEachEntry(F f) {
    for (int c = 0; c < 8; ++c)
        for (int m = 0; m < 8; ++m)
            for (int y = 0; y < 8; ++y)
                for (int k = 0; k < 8; ++k) f(Roles{c, m, y, k});
}

uint16_t Entry1(const Roles& r) { return IemPlaneComboTable1[IemPlaneComboIndex(r.c, r.m, r.y, r.k)]; }
uint16_t Entry2(const Roles& r) { return IemPlaneComboTable2[IemPlaneComboIndex(r.c, r.m, r.y, r.k)]; }

// Planes count 0 to 3 in the order C, M, Y, K; any p outside 0 to 2 reads the K field.
uint8_t Field(uint16_t entry, int p) {
    switch (p) {
        case 0: return IemComboFieldC(entry);
        case 1: return IemComboFieldM(entry);
        case 2: return IemComboFieldY(entry);
        default: return IemComboFieldK(entry);
    }
}
int Role(const Roles& r, int p) { return p == 0 ? r.c : p == 1 ? r.m : p == 2 ? r.y : r.k; }
int NonZero(const Roles& r) { return (r.c != 0) + (r.m != 0) + (r.y != 0) + (r.k != 0); }
std::string Name(const Roles& r) {
    return std::to_string(r.c) + "," + std::to_string(r.m) + "," + std::to_string(r.y) + "," +
           std::to_string(r.k);
}

// ---- A plain reading of the rules, one entry at a time ----

enum Kind { kFlat, kRamp, kDarkSide, kDot, kLight };
// Role 0 is flat and 3 a dot; the others come in mirrored pairs: 1 and 7 are ramps, 2 and 5 dark
// sides, 4 and 6 light sides. The role indexes the array directly and must lie within 0 to 7.
Kind KindOf(int role) {
    static const Kind kinds[8] = {kFlat, kRamp, kDarkSide, kDot, kLight, kDarkSide, kLight, kRamp};
    return kinds[role];
}
// 'L' the lighter side left or above, 'R' right or below, 0 none.
char FacingOf(int role) {
    // Separates the members of those pairs: 1, 2 and 4 face left, 5, 6 and 7 right. Roles 0 and 3
    // have no facing.
    static const char facing[8] = {0, 'L', 'L', 0, 'L', 'R', 'R', 'R'};
    return facing[role];
}
// Agree and Oppose are not each other's negation: when either role has no facing, as with 0 or 3,
// both are false.
bool Agree(int a, int b) { return FacingOf(a) && FacingOf(b) && FacingOf(a) == FacingOf(b); }
bool Oppose(int a, int b) { return FacingOf(a) && FacingOf(b) && FacingOf(a) != FacingOf(b); }
// Ramps count as dark here, so a ramp in one plane can affect its neighbours just as a dark side
// does.
bool IsDark(int role) { return KindOf(role) == kDarkSide || KindOf(role) == kRamp; }
bool IsLight(int role) { return KindOf(role) == kLight; }

// The rules for whole entries come first and return at once; only what they leave over is worked
// out plane by plane. Otherwise {2, 2, 2, 2} would get colour fields instead of the single K field
// 3.
uint16_t ExpectedEntry1(const Roles& r) {
    // All four alike and 2, 5 or 3: the black edge.
    if (r.c == r.m && r.m == r.y && r.y == r.k && (r.c == 2 || r.c == 5 || r.c == 3)) return 0x003;
    // K flat, the non-zero colour planes two or three of one role 2 or 5.
    if (r.k == 0) {
        // A third plane with a different non-zero role makes restFlat false and sends the entry to
        // the plane rules. Yellow is marked only if C and M are not both in: {2, 2, 2, 0} gives 1
        // + 0x40 + 0x10 = 0x051, while {0, 2, 2, 0} gives 0x015.
        for (int shared : {2, 5}) {
            const bool cIn = r.c == shared, mIn = r.m == shared, yIn = r.y == shared;
            const bool restFlat = (cIn || r.c == 0) && (mIn || r.m == 0) && (yIn || r.y == 0);
            if (restFlat && cIn + mIn + yIn >= 2) {
                int e = 1;
                if (cIn) e |= 1 << 6;
                if (mIn) e |= 1 << 4;
                if (yIn && !(cIn && mIn)) e |= 1 << 2;
                return static_cast<uint16_t>(e);
            }
        }
    }
    // Plane by plane.
    const int k = r.k;
    // C and M follow one rule with their places swapped, so one function serves both. Yellow
    // enters only as an opposing light side; a dark yellow does not earn a light C or M its field
    // 1.
    auto fieldCorM = [&](int self, int other, int y) {
        switch (KindOf(self)) {
            case kFlat: return 0;
            case kDot: return 3;
            case kDarkSide: {
                // K carrying the same edge lowers the field from 3 to 2, unless a light side faces
                // the other way. {2, 0, 0, 2} gives C 2, or 0x080; adding M = 6 puts C back to 3
                // and gives M 1, or 0x0D0.
                const bool kAgrees = IsDark(k) && Agree(k, self);
                const bool lightOpposing = (IsLight(other) && Oppose(other, self)) ||
                                           (IsLight(y) && Oppose(y, self));
                return kAgrees && !lightOpposing ? 2 : 3;
            }
            case kRamp:
                // The opposing light side is tested before K, so it wins when both hold. A ramp
                // with neither stays 0, unlike a dark side, which is 3 by default.
                if ((IsLight(other) && Oppose(other, self)) || (IsLight(y) && Oppose(y, self))) return 3;
                if (IsDark(k) && Agree(k, self)) return 2;
                return 0;
            case kLight:
                if ((IsDark(k) && Oppose(k, self)) || (IsDark(other) && Oppose(other, self))) return 1;
                return 0;
        }
        return -1;
    };
    // Yellow looks at C and M on equal terms. It departs from the C and M rule for ramps, and its
    // light side answers to a dark edge in any of the three other planes.
    auto fieldY = [&](int self, int c, int m) {
        switch (KindOf(self)) {
            case kFlat: return 0;
            case kDot: return 3;
            case kDarkSide: {
                const bool kAgrees = IsDark(k) && Agree(k, self);
                const bool lightOpposing =
                    (IsLight(c) && Oppose(c, self)) || (IsLight(m) && Oppose(m, self));
                return kAgrees && !lightOpposing ? 2 : 3;
            }
            case kRamp:
                if ((IsLight(c) && Oppose(c, self)) || (IsLight(m) && Oppose(m, self))) {
                    // A dark plane that agrees with the yellow ramp cancels the correction: Y = 1
                    // with C = 6 gives 3, but adding M = 2 brings it down to 0.
                    const bool anyAgrees = (IsDark(c) && Agree(c, self)) ||
                                           (IsDark(m) && Agree(m, self)) ||
                                           (IsDark(k) && Agree(k, self));
                    return anyAgrees ? 0 : 3;
                }
                return IsDark(k) && Agree(k, self) ? 2 : 0;
            case kLight:
                if ((IsDark(k) && Oppose(k, self)) || (IsDark(c) && Oppose(c, self)) ||
                    (IsDark(m) && Oppose(m, self))) {
                    return 1;
                }
                return 0;
        }
        return -1;
    };
    int e = fieldCorM(r.c, r.m, r.y) << 6 | fieldCorM(r.m, r.c, r.y) << 4 | fieldY(r.y, r.c, r.m) << 2;
    // K gets no field of its own from the plane rules; a light K facing a dark colour plane is
    // reported through bit 8. {2, 0, 0, 6} gives C field 3, 0x0C0, plus the flag, 0x1C0.
    const bool darkOpposesK = (IsDark(r.c) && Oppose(r.c, k)) || (IsDark(r.m) && Oppose(r.m, k)) ||
                              (IsDark(r.y) && Oppose(r.y, k));
    if (IsLight(k) && darkOpposesK) e |= 0x100;
    return static_cast<uint16_t>(e);
}

// 6 complements 1 and 2, 4 complements 5 and 7.
bool Complementary(int lightRole, int other) {
    // The first argument has to be the light side. A dark role in that place returns false, so the
    // test is not symmetric.
    if (lightRole == 6) return other == 1 || other == 2;
    if (lightRole == 4) return other == 5 || other == 7;
    return false;
}

// Field 1 goes only to a light plane and field 3 only to a dark one, so the three steps below
// never write different values to the same field and their order does not matter.
uint16_t ExpectedEntry2(const Roles& r) {
    int fc = 0, fm = 0, fy = 0;
    // C: references among M and K.
    if (r.c == 4 || r.c == 6) {
        // Yellow is a fallback for C and M. {0, 4, 5, 0} has no partner but yellow, so M stays 0
        // and Y becomes 3, 0x00C; with K = 5 added, K serves and only M is set, 0x010.
        const bool byM = Complementary(r.c, r.m), byK = Complementary(r.c, r.k);
        if (byM || byK) {
            fc = 1;
            if (byM) fm = 3;
        } else if (Complementary(r.c, r.y)) {
            fy = 3;
        }
    }
    // M: references among C and K.
    if (r.m == 4 || r.m == 6) {
        const bool byC = Complementary(r.m, r.c), byK = Complementary(r.m, r.k);
        if (byC || byK) {
            fm = 1;
            if (byC) fc = 3;
        } else if (Complementary(r.m, r.y)) {
            fy = 3;
        }
    }
    // Y: references among C, M and K.
    if (r.y == 4 || r.y == 6) {
        // A light yellow accepts C, M and K alike and marks each matching colour plane: {1, 1, 6,
        // 0} sets Y to 1 and both C and M to 3, 0x0F4.
        const bool byC = Complementary(r.y, r.c), byM = Complementary(r.y, r.m),
                   byK = Complementary(r.y, r.k);
        if (byC || byM || byK) {
            fy = 1;
            if (byC) fc = 3;
            if (byM) fm = 3;
        }
    }
    int e = fc << 6 | fm << 4 | fy << 2;
    // K field 1 stands for no action in any colour plane. The flag is added independently, so {1,
    // 0, 0, 6} carries both, 0x101; a dark yellow alone does not raise the flag.
    if (fc == 0 && fm == 0 && fy == 0) e |= 1;
    if ((r.k == 4 || r.k == 6) && (Complementary(r.k, r.c) || Complementary(r.k, r.m))) e |= 0x100;
    return static_cast<uint16_t>(e);
}

TEST(IemPlaneComboTables, EveryEntryFollowsItsRule) {
    int wrong1 = 0, wrong2 = 0;
    ForEachEntry([&](const Roles& r) {
        // The count rises on every mismatch, but only the first ten are printed, so a broadly
        // wrong table stays readable while the totals remain exact.
        if (Entry1(r) != ExpectedEntry1(r) && ++wrong1 <= 10) {
            ADD_FAILURE() << "table 1 " << Name(r) << ": " << std::hex << Entry1(r) << " expected "
                          << ExpectedEntry1(r);
        }
        if (Entry2(r) != ExpectedEntry2(r) && ++wrong2 <= 10) {
            ADD_FAILURE() << "table 2 " << Name(r) << ": " << std::hex << Entry2(r) << " expected "
                          << ExpectedEntry2(r);
        }
    });
    EXPECT_EQ(wrong1, 0);
    EXPECT_EQ(wrong2, 0);
}

TEST(IemPlaneComboTables, TellingRows) {
    struct Row {
        Roles roles;
        uint16_t entry;
    };
    // Literal values, independent of the rule functions above. In {7, 0, 4, 0} the ramp in C meets
    // an opposing light yellow: C gets 3 and Y gets 1, 0x0C0 + 0x004 = 0x0C4.
    const Row table1[] = {
        {{2, 0, 0, 0}, 0x0C0}, {{2, 0, 0, 2}, 0x080}, {{2, 0, 0, 6}, 0x1C0}, {{6, 2, 0, 0}, 0x070},
        {{2, 6, 0, 2}, 0x0D0}, {{7, 0, 4, 0}, 0x0C4}, {{0, 4, 2, 1}, 0x008}, {{2, 5, 0, 0}, 0x0F0},
        {{2, 2, 0, 0}, 0x051}, {{5, 5, 5, 0}, 0x051}, {{2, 2, 2, 2}, 0x003}, {{0, 0, 0, 4}, 0x000},
    };
    for (const Row& row : table1) EXPECT_EQ(Entry1(row.roles), row.entry) << Name(row.roles);
    // {4, 6, 5, 1} combines two paths: C finds only yellow, so Y becomes 3, while M is served by K
    // and gets 1, 0x010 + 0x00C = 0x01C.
    const Row table2[] = {
        {{0, 0, 0, 0}, 0x001}, {{4, 5, 0, 0}, 0x070}, {{5, 4, 0, 0}, 0x0D0}, {{4, 0, 0, 5}, 0x040},
        {{0, 4, 5, 0}, 0x00C}, {{0, 4, 5, 5}, 0x010}, {{1, 1, 6, 0}, 0x0F4}, {{1, 0, 0, 6}, 0x101},
        {{1, 6, 2, 6}, 0x1D0}, {{4, 6, 5, 1}, 0x01C},
    };
    for (const Row& row : table2) EXPECT_EQ(Entry2(row.roles), row.entry) << Name(row.roles);
}

TEST(IemPlaneComboTable1, FieldsFollowTheActionsOfTheCodes) {
    int trapOutsideLightSides = 0;
    int codeThreeWithoutField3[3] = {0, 0, 0};
    ForEachEntry([&](const Roles& r) {
        const uint16_t e = Entry1(r);
        // Four 2-bit fields and one flag fill nine bits; nothing may be set above them.
        EXPECT_EQ(e & ~0x1FFu, 0u);
        // K's field is the worker's mode (1 and 3 also with K at 0).
        for (int p = 0; p < 3; ++p) {
            const int role = Role(r, p);
            const uint8_t f = Field(e, p);
            if (role == 0) { EXPECT_EQ(f, 0); }
            if (f == 1 && role != 4 && role != 6) ++trapOutsideLightSides;
            if (f >= 2) { EXPECT_TRUE(role == 1 || role == 2 || role == 3 || role == 5 || role == 7); }
            if (role == 3 && f != 3) ++codeThreeWithoutField3[p];
        }
    });
    // Field 1 outside roles 4 and 6: only the pairs of the eight FK = 1 entries.
    EXPECT_EQ(trapOutsideLightSides, 16);
    // The one exception per plane is {3, 3, 3, 3}, where the black edge 0x003 replaces the colour
    // fields.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(codeThreeWithoutField3[p], 1);
}

TEST(IemPlaneComboTable1, BlackFieldCountsAndEntries) {
    int counts[4] = {0, 0, 0, 0};
    int trapFlagEntries = 0;
    ForEachEntry([&](const Roles& r) {
        const uint16_t e = Entry1(r);
        ++counts[IemComboFieldK(e)];
        if (IemComboFieldK(e) == 3) {
            EXPECT_TRUE(r.c == r.m && r.m == r.y && r.y == r.k && (r.c == 2 || r.c == 3 || r.c == 5));
        }
        if (IemComboTrapFlags(e)) {
            ++trapFlagEntries;
            EXPECT_TRUE(r.k == 4 || r.k == 6);
        }
    });
    // The four counts add up to 4096: the eight pair entries and the three black edges are the
    // only ones with a K field.
    EXPECT_EQ(counts[0], 4085);
    EXPECT_EQ(counts[1], 8);
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 3);
    // For K = 4 the flag needs a 5 or 7 among C, M and Y: 512 - 6 * 6 * 6 = 296 combinations. K =
    // 6 mirrors this with 1 and 2, giving 592 in total.
    EXPECT_EQ(trapFlagEntries, 592);
}

TEST(IemPlaneComboTable1, PairRuleEntries) {
    struct Row {
        Roles roles;
        uint8_t trapSet;  // the colorants with field 1
    };
    // The set has bit 0 for C, bit 1 for M and bit 2 for Y, so 6 is M with Y and 5 is C with Y.
    // The rows with all three colours still give 3, since yellow is left out.
    const Row rows[] = {
        {{0, 2, 2, 0}, 6}, {{0, 5, 5, 0}, 6}, {{2, 0, 2, 0}, 5}, {{5, 0, 5, 0}, 5},
        {{2, 2, 0, 0}, 3}, {{2, 2, 2, 0}, 3}, {{5, 5, 0, 0}, 3}, {{5, 5, 5, 0}, 3},
    };
    for (const Row& row : rows) {
        const uint16_t e = Entry1(row.roles);
        EXPECT_EQ(IemComboFieldK(e), 1);
        EXPECT_EQ(IemComboTrapSet(e), row.trapSet);
    }
    for (const Roles& r : {Roles{2, 2, 2, 2}, Roles{3, 3, 3, 3}, Roles{5, 5, 5, 5}}) {
        EXPECT_EQ(IemComboFieldK(Entry1(r)), 3);
    }
}

TEST(IemPlaneComboTable1, OneColorantAtAnEdge) {
    for (int p = 0; p < 4; ++p) {
        for (int role = 1; role < 8; ++role) {
            Roles r{0, 0, 0, 0};
            (p == 0 ? r.c : p == 1 ? r.m : p == 2 ? r.y : r.k) = role;
            // The nested conditional yields a reference to one member, so the assignment sets just
            // the chosen plane and the others stay flat.
            const uint16_t e = Entry1(r);
            if (p == 3) {
                EXPECT_EQ(e, 0) << "K role " << role;
                continue;
            }
            const bool corrected = role == 2 || role == 3 || role == 5;
            // The shift places 3 in the plane's own field: 0x0C0 for C, 0x030 for M and 0x00C for
            // Y. Ramps and light sides give 0, since there is no other plane for them to react to.
            EXPECT_EQ(e, corrected ? 3u << (6 - 2 * p) : 0u) << p << " " << role;
        }
    }
}

TEST(IemPlaneComboTable2, TrapsOnlyLightSidesAndBlackBlocksTheRest) {
    int blocked = 0;
    ForEachEntry([&](const Roles& r) {
        const uint16_t e = Entry2(r);
        EXPECT_EQ(e & ~0x1FFu, 0u);
        for (int p = 0; p < 3; ++p) {
            const uint8_t f = Field(e, p);
            EXPECT_NE(f, 2);
            if (f == 1) { EXPECT_TRUE(Role(r, p) == 4 || Role(r, p) == 6); }
        }
        EXPECT_LE(IemComboFieldK(e), 1);
        if (IemComboFieldK(e) == 1) ++blocked;
        // A light side needs a partner in another plane, so an entry with just one non-zero role
        // has no action.
        if (NonZero(r) == 1) { EXPECT_EQ(IemComboFieldK(e), 1); }
        if (IemComboTrapFlags(e)) { EXPECT_TRUE(r.k == 4 || r.k == 6); }
    });
    // By the light roles among C, M and Y: none leaves 216 * 8 = 1728 entries; only 4 or only 6
    // leaves 61 * 6 = 366 each; both leave 18 * 4 = 72. Together that is 2532.
    EXPECT_EQ(blocked, 2532);
    // K alone can be the partner: the light plane gets field 1 and K keeps 0. The set is 4 for Y
    // here and 2 for M below.
    for (const Roles& r : {Roles{0, 0, 4, 5}, Roles{0, 0, 6, 1}}) {
        EXPECT_EQ(IemComboFieldK(Entry2(r)), 0);
        EXPECT_EQ(IemComboTrapSet(Entry2(r)), 4);
    }
    EXPECT_EQ(IemComboFieldK(Entry2({0, 4, 0, 5})), 0);
    EXPECT_EQ(IemComboTrapSet(Entry2({0, 4, 0, 5})), 2);
}

}  // namespace
}  // namespace tvra
