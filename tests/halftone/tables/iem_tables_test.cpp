/*
 * Checks what SetDefaultIemTables writes into an IemTables object. One test walks a list of single
 * bytes with the value expected at each; the other checks whole regions by a rule, identity for
 * the curves and maps and zero for table 3. The first test fills its four tables, and the second
 * fills table 3, with other data before the call, so that a byte left unwritten shows up as a
 * mismatch instead of passing by chance.
 */
#include "halftone/tables/iem_tables.h"

#include <gtest/gtest.h>

#include <memory>

namespace tvra {
namespace {

// Table 3 has no enumerator because no stated byte refers to it; the second test checks its
// content as a whole.
enum class Table { k1, k2, k4, kParams };

// The offset counts bytes from the start of the table and is used as an index without a bounds
// check, so each entry must lie inside its table. Offsets absent from the list, such as bytes 82
// to 85 of table 1, are not compared.
struct StatedByte {
    Table table;
    int offset;
    uint8_t value;
};

// Every value that the steps reading the built-in tables rely on.
constexpr StatedByte kStatedBytes[] = {
    // Table 1: thresholds, verification, trapping.
    {Table::k1, 0, 16}, {Table::k1, 1, 16}, {Table::k1, 2, 1}, {Table::k1, 3, 0},
    {Table::k1, 4, 0}, {Table::k1, 5, 20}, {Table::k1, 6, 30}, {Table::k1, 7, 40},
    {Table::k1, 8, 0}, {Table::k1, 9, 100}, {Table::k1, 10, 100}, {Table::k1, 11, 100},
    {Table::k1, 12, 0}, {Table::k1, 13, 150}, {Table::k1, 14, 150}, {Table::k1, 15, 150},
    {Table::k1, 16, 0}, {Table::k1, 17, 100}, {Table::k1, 18, 100}, {Table::k1, 19, 100},
    {Table::k1, 20, 0}, {Table::k1, 21, 50}, {Table::k1, 22, 50}, {Table::k1, 23, 50},
    {Table::k1, 24, 0}, {Table::k1, 25, 80}, {Table::k1, 26, 80}, {Table::k1, 27, 80},
    {Table::k1, 28, 150}, {Table::k1, 29, 150}, {Table::k1, 30, 150}, {Table::k1, 31, 150},
    {Table::k1, 32, 2}, {Table::k1, 33, 2}, {Table::k1, 34, 1}, {Table::k1, 35, 1},
    {Table::k1, 36, 50}, {Table::k1, 37, 50}, {Table::k1, 38, 20}, {Table::k1, 39, 0},
    {Table::k1, 40, 20}, {Table::k1, 41, 20}, {Table::k1, 42, 20}, {Table::k1, 43, 20},
    {Table::k1, 44, 0}, {Table::k1, 45, 0}, {Table::k1, 46, 0}, {Table::k1, 47, 0},
    {Table::k1, 48, 1}, {Table::k1, 49, 0}, {Table::k1, 50, 0}, {Table::k1, 51, 0},
    // Table 1: level corrections.
    {Table::k1, 52, 1}, {Table::k1, 53, 170}, {Table::k1, 54, 96}, {Table::k1, 55, 5},
    {Table::k1, 56, 40}, {Table::k1, 57, 50}, {Table::k1, 58, 32}, {Table::k1, 59, 32},
    {Table::k1, 60, 0xFF}, {Table::k1, 61, 0x3A}, {Table::k1, 62, 0x3A}, {Table::k1, 63, 0x3A},
    {Table::k1, 64, 100}, {Table::k1, 65, 150}, {Table::k1, 66, 200}, {Table::k1, 67, 200},
    {Table::k1, 68, 100}, {Table::k1, 69, 100}, {Table::k1, 70, 200}, {Table::k1, 71, 200},
    {Table::k1, 72, 200}, {Table::k1, 73, 200}, {Table::k1, 74, 200}, {Table::k1, 75, 200},
    {Table::k1, 76, 100}, {Table::k1, 77, 100}, {Table::k1, 78, 200}, {Table::k1, 79, 200},
    // Table 1: darkening and softening factors (6 for edge level 1, 10 for
    // level 2; byte 95 is also the factor read at level 0), method 3.
    {Table::k1, 80, 6}, {Table::k1, 81, 10}, {Table::k1, 86, 6}, {Table::k1, 87, 10},
    {Table::k1, 88, 6}, {Table::k1, 89, 10}, {Table::k1, 94, 6}, {Table::k1, 95, 10},
    {Table::k1, 96, 6}, {Table::k1, 97, 10}, {Table::k1, 98, 6}, {Table::k1, 99, 10},
    {Table::k1, 100, 6}, {Table::k1, 101, 10}, {Table::k1, 102, 6}, {Table::k1, 103, 10},
    {Table::k1, 104, 3}, {Table::k1, 105, 0}, {Table::k1, 106, 0}, {Table::k1, 107, 0},
    {Table::k1, 108, 0}, {Table::k1, 109, 0}, {Table::k1, 110, 0}, {Table::k1, 111, 20},
    {Table::k1, 112, 0}, {Table::k1, 113, 0}, {Table::k1, 114, 0}, {Table::k1, 115, 20},
    {Table::k1, 116, 0}, {Table::k1, 117, 0}, {Table::k1, 118, 0}, {Table::k1, 119, 20},
    // Table 2: the gray steps.
    {Table::k2, 0, 16}, {Table::k2, 1, 5}, {Table::k2, 2, 1}, {Table::k2, 8, 1},
    {Table::k2, 9, 170}, {Table::k2, 10, 96}, {Table::k2, 11, 0}, {Table::k2, 12, 200},
    {Table::k2, 13, 200}, {Table::k2, 14, 170}, {Table::k2, 15, 170}, {Table::k2, 16, 255},
    {Table::k2, 17, 58}, {Table::k2, 18, 58}, {Table::k2, 19, 58}, {Table::k2, 20, 100},
    {Table::k2, 21, 150}, {Table::k2, 22, 200}, {Table::k2, 23, 200}, {Table::k2, 24, 60},
    {Table::k2, 25, 100}, {Table::k2, 26, 200}, {Table::k2, 27, 200}, {Table::k2, 28, 200},
    {Table::k2, 29, 200}, {Table::k2, 30, 200}, {Table::k2, 31, 200}, {Table::k2, 32, 60},
    {Table::k2, 33, 100}, {Table::k2, 34, 200}, {Table::k2, 35, 200}, {Table::k2, 36, 6},
    {Table::k2, 37, 10}, {Table::k2, 38, 6}, {Table::k2, 39, 10}, {Table::k2, 40, 6},
    {Table::k2, 41, 10}, {Table::k2, 42, 20},
    // Table 4: remapping off.
    {Table::k4, 0, 0},
    // The level-cap parameters: switched off.
    {Table::kParams, 0, 0x00}, {Table::kParams, 1, 0x01}, {Table::kParams, 2, 0xFF},
    {Table::kParams, 3, 0xFF}, {Table::kParams, 4, 0xFF}, {Table::kParams, 5, 0x01},
    {Table::kParams, 6, 0x01}, {Table::kParams, 7, 0x00}, {Table::kParams, 8, 0x01},
    {Table::kParams, 9, 0x01}, {Table::kParams, 10, 0x00},
};

TEST(BuiltInIemTables, HoldEveryStatedValue) {
    const auto tables = std::make_unique<IemTables>();
    // 0xEE is 238, a value that no entry of the list expects, so a listed byte that is skipped
    // still reads 238 and fails. The entries expecting 0 depend on this most: make_unique
    // value-initialises the object, and an untouched byte could already be 0.
    tables->table1.fill(0xEE);
    tables->table2.fill(0xEE);
    tables->table4.fill(0xEE);
    tables->params.fill(0xEE);
    SetDefaultIemTables(tables.get());
    for (const StatedByte& b : kStatedBytes) {
        // The chain names three tables and lets everything else fall through to params. An
        // enumerator added to Table without its own branch would therefore be compared with the
        // params bytes.
        const uint8_t* table = b.table == Table::k1   ? tables->table1.data()
                               : b.table == Table::k2 ? tables->table2.data()
                               : b.table == Table::k4 ? tables->table4.data()
                                                      : tables->params.data();
        // EXPECT lets the loop go on, so one run reports every wrong byte. The number printed is
        // the enumerator's position, not the table's own number: k4 prints as 2 and kParams as 3,
        // so "table 2 byte 0" points to table 4.
        EXPECT_EQ(table[b.offset], b.value) << "table " << static_cast<int>(b.table) << " byte "
                                            << b.offset;
    }
}

TEST(BuiltInIemTables, CurvesAndMapsAreTheIdentityAndNoPatternIsMarked) {
    const auto tables = std::make_unique<IemTables>();
    // Table 3 has to come out all zero, so it starts at 1 to prove that the zeros are written.
    tables->table3.fill(1);
    SetDefaultIemTables(tables.get());
    struct Curves {
        const uint8_t* first;
        size_t bytes;
    };
    const Curves curves[] = {
        {tables->table1.data() + kIemTable1CurvesOffset, kIemTable1Bytes - kIemTable1CurvesOffset},
        {tables->table2.data() + kIemTable2CurvesOffset, kIemTable2Bytes - kIemTable2CurvesOffset},
        {tables->table4.data() + kIemTable4MapsOffset, kIemTable4Bytes - kIemTable4MapsOffset},
    };
    for (const Curves& c : curves) {
        // The length must be a whole number of 256-byte curves, or a cut-off last curve would
        // still pass the byte loop. Byte i belongs to curve i / 256 and must equal its position
        // there: byte 300 is entry 44 of the second curve and must hold 44.
        ASSERT_EQ(c.bytes % 256, 0u);
        for (size_t i = 0; i < c.bytes; ++i) ASSERT_EQ(c.first[i], i % 256) << i;
    }
    for (uint8_t b : tables->table3) ASSERT_EQ(b, 0);
}

}  // namespace
}  // namespace tvra
