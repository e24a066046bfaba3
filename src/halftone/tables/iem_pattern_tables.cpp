/*
 * Holds the lookup tables that turn four neighbour differences into a pattern index and classify
 * that index. The first two are computed by constexpr functions, the others written out. Adding
 * one weight per direction gives the index, at most 54 + 18 + 6 + 2 = 80, which stays inside the
 * 81 entries.
 */
#include "halftone/tables/iem_pattern_tables.h"

namespace tvra {
namespace {

constexpr std::array<std::array<uint8_t, 4>, 511> BuildDifferenceClasses() {
    std::array<std::array<uint8_t, 4>, 511> table{};
    for (int d = -255; d <= 255; ++d) {
        // The limits are uneven: -24 gives class 2, -23 to 15 class 1, and 16 class 0. A neighbour
        // of 100 beside a centre of 130 differs by -30, so its weights are 54, 18, 6 and 2.
        const uint8_t neighbourClass = d <= -24 ? 2 : (d <= 15 ? 1 : 0);
        table[d + 255] = {static_cast<uint8_t>(27 * neighbourClass),
                          static_cast<uint8_t>(9 * neighbourClass),
                          static_cast<uint8_t>(3 * neighbourClass), neighbourClass};
    }
    return table;
}

// Patterns not set here keep class 0, among them the flat pattern 27 + 9 + 3 + 1 = 40.
constexpr std::array<uint8_t, kIemPatternCount> BuildPatternClasses() {
    std::array<uint8_t, kIemPatternCount> table{};
    table[0] = 5;
    table[1] = 3;
    table[2] = 3;
    table[3] = 4;
    table[6] = 4;
    table[9] = 1;
    table[13] = 1;
    table[18] = 1;
    table[27] = 2;
    table[31] = 2;
    table[37] = 3;
    table[39] = 4;
    table[54] = 2;
    return table;
}

}  // namespace

const std::array<std::array<uint8_t, 4>, 511> IemDifferenceClasses = BuildDifferenceClasses();

const std::array<uint8_t, kIemPatternCount> IemPatternClassTable = BuildPatternClasses();

// Diagonal number 15, with all four terms set, gives 40 in each table, the value of
// kIemFlatPattern.
const std::array<std::array<uint8_t, 16>, 5> IemDiagonalTables = {{
    {4, 0, 4, 0, 0, 0, 0, 0, 4, 0, 4, 4, 0, 0, 4, 40},
    {4, 4, 0, 0, 4, 4, 0, 4, 0, 0, 0, 0, 0, 4, 0, 40},
    {4, 0, 4, 0, 4, 0, 4, 4, 0, 0, 0, 0, 0, 0, 4, 40},
    {4, 4, 0, 0, 0, 0, 0, 0, 4, 4, 0, 4, 0, 4, 0, 40},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40},
}};

// Row: class(left), class(right); column: class(below), class(above).
const std::array<uint8_t, kIemPatternCount> IemPatternCodeTable = {
    0x13, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3,  // 0, 0
    0xAB, 0x72, 0x72, 0x82, 0x22, 0x22, 0x82, 0x22, 0x22,  // 0, 1
    0xAB, 0x71, 0x71, 0x81, 0x21, 0x21, 0x81, 0x21, 0x21,  // 0, 2
    0xAB, 0x65, 0x65, 0x95, 0x35, 0x35, 0x95, 0x35, 0x35,  // 1, 0
    0xAB, 0x5D, 0x5F, 0x4A, 0x00, 0x5E, 0x49, 0x4C, 0x5E,  // 1, 1
    0xAB, 0x5D, 0x5F, 0x4A, 0x24, 0x74, 0x49, 0x84, 0x5E,  // 1, 2
    0xAB, 0x67, 0x67, 0x97, 0x37, 0x37, 0x97, 0x37, 0x37,  // 2, 0
    0xAB, 0x5D, 0x5F, 0x4A, 0x36, 0x66, 0x49, 0x96, 0x5E,  // 2, 1
    0xAB, 0x5D, 0x5F, 0x4A, 0x36, 0x36, 0x49, 0x36, 0x00,  // 2, 2
};

}  // namespace tvra
