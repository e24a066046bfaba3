#include "halftone/tables/iem_plane_combo_tables.h"

namespace tvra {
namespace {

// The role of a pattern code (its low three bits) comes in kinds: flat 0,
// ramp 1 and 7, dark side 2 and 5, dot or line 3, light side 4 and 6. Every
// role but 0 and 3 also faces: 1, 2 and 4 have the lighter side to the left
// or above, 5, 6 and 7 to the right or below.
constexpr bool Ramp(int role) { return role == 1 || role == 7; }
constexpr bool DarkSide(int role) { return role == 2 || role == 5; }
constexpr bool DotOrLine(int role) { return role == 3; }
constexpr bool LightSide(int role) { return role == 4 || role == 6; }
// A dark side or a ramp.
constexpr bool Dark(int role) { return Ramp(role) || DarkSide(role); }

// 0 no facing, 1 left or up, 2 right or down.
constexpr int Facing(int role) {
    if (role == 1 || role == 2 || role == 4) return 1;
    if (role == 5 || role == 6 || role == 7) return 2;
    return 0;
}
constexpr bool Agree(int a, int b) { return Facing(a) != 0 && Facing(a) == Facing(b); }
constexpr bool Oppose(int a, int b) { return Facing(a) != 0 && Facing(b) != 0 && Facing(a) != Facing(b); }

constexpr bool DarkAndAgrees(int other, int self) { return Dark(other) && Agree(other, self); }
constexpr bool DarkAndOpposes(int other, int self) { return Dark(other) && Oppose(other, self); }
constexpr bool LightAndOpposes(int other, int self) { return LightSide(other) && Oppose(other, self); }

constexpr uint16_t Pack(int fc, int fm, int fy, int fk) {
    return static_cast<uint16_t>(fc << 6 | fm << 4 | fy << 2 | fk);
}

// Table 1, the action of a colour plane at an edge where no black edge and
// no colour pair decides: 0 nothing, 1 the neighbour (trap) routine, 2 the
// level correction with the step as fall-back, 3 the level correction.
// For C and M, `other` is the other of the two and `third` is Y; for Y they
// are C and M. Y looks at both (`yellow`), C and M at the other colour only
// where a dark plane opposing a light side counts.
constexpr int EdgeField(int self, int k, int other, int third, bool yellow) {
    const bool blackAgrees = DarkAndAgrees(k, self);
    const bool lightOpposes = LightAndOpposes(other, self) || LightAndOpposes(third, self);
    if (DotOrLine(self)) return 3;
    if (DarkSide(self)) return blackAgrees && !lightOpposes ? 2 : 3;
    if (Ramp(self)) {
        if (!yellow) return lightOpposes ? 3 : blackAgrees ? 2 : 0;
        if (lightOpposes) {
            const bool anyAgrees =
                DarkAndAgrees(k, self) || DarkAndAgrees(other, self) || DarkAndAgrees(third, self);
            return anyAgrees ? 0 : 3;
        }
        return blackAgrees ? 2 : 0;
    }
    if (LightSide(self)) {
        const bool darkOpposes = DarkAndOpposes(k, self) || DarkAndOpposes(other, self) ||
                                 (yellow && DarkAndOpposes(third, self));
        return darkOpposes ? 1 : 0;
    }
    return 0;
}

// Table 1 entry. K field (the worker's mode): 3 a black edge, all four roles
// alike 2, 5 or 3; 1 a colour pair, K flat and two or three colour planes of
// one role 2 or 5 with the rest flat (the pair's planes get field 1; Y only
// when C and M are not both in it); 0 otherwise, plane by plane. Bit 8 marks
// a light side of K that a dark colour plane faces across the edge.
constexpr uint16_t Table1Entry(int c, int m, int y, int k) {
    if (c == m && m == y && y == k && (DarkSide(c) || DotOrLine(c))) return Pack(0, 0, 0, 3);
    if (k == 0) {
        for (int role : {2, 5}) {
            const bool onlyRole = (c == 0 || c == role) && (m == 0 || m == role) && (y == 0 || y == role);
            const int alike = (c == role) + (m == role) + (y == role);
            if (onlyRole && alike >= 2) {
                const bool cm = c == role && m == role;
                return Pack(c == role, m == role, y == role && !cm, 1);
            }
        }
    }
    uint16_t entry = Pack(EdgeField(c, k, m, y, false), EdgeField(m, k, c, y, false),
                          EdgeField(y, k, c, m, true), 0);
    if (LightSide(k) && (DarkAndOpposes(c, k) || DarkAndOpposes(m, k) || DarkAndOpposes(y, k))) {
        entry |= 0x100;
    }
    return entry;
}

// Table 2: a light side (4, 6) can be trapped against a plane it
// complements: 6 against 1 and 2, 4 against 5 and 7.
constexpr bool Complements(int self, int reference) {
    return (self == 6 && (reference == 1 || reference == 2)) ||
           (self == 4 && (reference == 5 || reference == 7));
}

// Table 2 entry. A light side of C, M or Y whose references among C, M and
// K (never Y) include a complementary plane is trapped (field 1), its C or
// M references marked 3. A light side of C or M without such a reference
// marks a complementary Y 3. K field 1 (nothing trapped) when C, M and Y
// are all 0; bit 8 when K is a light side that C or M complements.
constexpr uint16_t Table2Entry(int c, int m, int y, int k) {
    int field[3] = {0, 0, 0};
    const int role[4] = {c, m, y, k};
    for (int p = 0; p < 3; ++p) {
        if (!LightSide(role[p])) continue;
        bool referenced = false;
        for (int q : {0, 1, 3}) {
            if (q == p || !Complements(role[p], role[q])) continue;
            referenced = true;
            if (q != 3) field[q] = 3;
        }
        if (referenced) {
            field[p] = 1;
        } else if (p != 2 && Complements(role[p], y)) {
            field[2] = 3;
        }
    }
    const int fk = field[0] == 0 && field[1] == 0 && field[2] == 0 ? 1 : 0;
    uint16_t entry = Pack(field[0], field[1], field[2], fk);
    if (LightSide(k) && (Complements(k, c) || Complements(k, m))) entry |= 0x100;
    return entry;
}

template <uint16_t (*Entry)(int, int, int, int)>
constexpr std::array<uint16_t, kIemPlaneComboEntries> BuildTable() {
    std::array<uint16_t, kIemPlaneComboEntries> table{};
    for (int c = 0; c < 8; ++c)
        for (int m = 0; m < 8; ++m)
            for (int y = 0; y < 8; ++y)
                for (int k = 0; k < 8; ++k) table[IemPlaneComboIndex(c, m, y, k)] = Entry(c, m, y, k);
    return table;
}

}  // namespace

constexpr std::array<uint16_t, kIemPlaneComboEntries> IemPlaneComboTable1 = BuildTable<&Table1Entry>();
constexpr std::array<uint16_t, kIemPlaneComboEntries> IemPlaneComboTable2 = BuildTable<&Table2Entry>();

}  // namespace tvra
