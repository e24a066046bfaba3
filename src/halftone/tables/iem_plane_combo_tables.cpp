#include "halftone/tables/iem_plane_combo_tables.h"

namespace tvra {
namespace {

// Code actions: 0 none; 4 and 6 a lighter pixel beside an edge (a trap
// candidate); 2 and 5 an edge to correct; 3 a thin line or dot; 1 and 7 an
// edge that is only marked.
constexpr bool TrapAction(int a) { return a == 4 || a == 6; }
constexpr bool CorrectAction(int a) { return a == 2 || a == 5; }
constexpr bool EdgeAction(int a) { return a == 1 || a == 2 || a == 3 || a == 5 || a == 7; }

constexpr uint16_t Pack(int fc, int fm, int fy, int fk) {
    return static_cast<uint16_t>(fc << 6 | fm << 4 | fy << 2 | fk);
}

// Table 1. Per colorant of C, M, Y: a trap candidate traps when another
// colorant has an edge; an edge to correct is corrected, with the blend as
// fall-back when another colorant is a trap candidate; a line or dot is
// corrected; actions 1 and 7 take no part. K is handled by the worker
// itself (field 0), except in two kinds of entries:
// - all four codes alike 2, 3 or 5: K is corrected first and decides for
//   all (field 3; the other fields are unused there and 0);
// - K without code and two or three of C, M, Y alike 2 or alike 5, the
//   others without code: the pair rule (K field 1) on C and M when both are
//   there, else on the two that are (their fields 1).
// The trap flags (bit 8) follow K's edge where K is a trap candidate and
// some colorant has an edge to correct.
constexpr uint16_t Table1Entry(int c, int m, int y, int k) {
    const int a[4] = {c, m, y, k};
    if (c == m && m == y && y == k && (c == 2 || c == 3 || c == 5)) return Pack(0, 0, 0, 3);
    int field[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
        bool otherEdge = false;
        bool otherTrap = false;
        for (int q = 0; q < 4; ++q) {
            if (q == p) continue;
            otherEdge = otherEdge || EdgeAction(a[q]);
            otherTrap = otherTrap || TrapAction(a[q]);
        }
        if (TrapAction(a[p])) field[p] = otherEdge ? 1 : 0;
        if (CorrectAction(a[p])) field[p] = otherTrap ? 2 : 3;
        if (a[p] == 3) field[p] = 3;
    }
    int fk = 0;
    for (int kind : {2, 5}) {
        const bool onlyKind = (c == 0 || c == kind) && (m == 0 || m == kind) && (y == 0 || y == kind);
        const int alike = (c == kind) + (m == kind) + (y == kind);
        if (k != 0 || !onlyKind || alike < 2) continue;
        // The pair: C and M when both are there, else the two that are.
        const bool cmPair = c == kind && m == kind;
        if (c == kind) field[0] = 1;
        if (m == kind) field[1] = 1;
        if (y == kind && !cmPair) field[2] = 1;
        fk = 1;
    }
    uint16_t entry = Pack(field[0], field[1], field[2], fk);
    if (TrapAction(k) && (CorrectAction(c) || CorrectAction(m) || CorrectAction(y))) {
        entry |= 0x100;
    }
    return entry;
}

// Table 2. A colorant traps (field 1) when it is a trap candidate and the
// others have edges elsewhere (field 3) or nothing (0). The K field allows
// the traps (0) only where K has an edge of action 1, 2, 5 or 7 and C, M, Y
// show a trap candidate, a line or dot, or one edge action alike in all
// three; elsewhere K blocks them (1).
constexpr uint16_t Table2Entry(int c, int m, int y, int k) {
    const int a[3] = {c, m, y};
    int field[3] = {0, 0, 0};
    for (int p = 0; p < 3; ++p) {
        if (TrapAction(a[p])) field[p] = 1;
        if (EdgeAction(a[p])) field[p] = 3;
    }
    const bool kEdge = k == 1 || k == 2 || k == 5 || k == 7;
    const bool trapCandidate = TrapAction(c) || TrapAction(m) || TrapAction(y);
    const bool lineOrDot = c == 3 || m == 3 || y == 3;
    const bool alike = c == m && m == y && c != 0;
    const int fk = kEdge && (trapCandidate || lineOrDot || alike) ? 0 : 1;
    return Pack(field[0], field[1], field[2], fk);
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

const std::array<uint16_t, kIemPlaneComboEntries> IemPlaneComboTable1 = BuildTable<&Table1Entry>();
const std::array<uint16_t, kIemPlaneComboEntries> IemPlaneComboTable2 = BuildTable<&Table2Entry>();

}  // namespace tvra
