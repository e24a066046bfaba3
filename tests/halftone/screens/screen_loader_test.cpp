/*
 * Fills an in-memory table source with small hand-made screens, runs LoadScreen on it and tells
 * from the prepared screen which source was taken. The chain under test runs from the composed
 * parts, which need a curve, through the threshold table and the byte table to the built-in
 * screen, and the channel decides whether the matrix is considered. The later tests look at
 * leftovers of an earlier set-up, at cell values and at the log of fetches the source keeps.
 */
#include "halftone/screens/screen_loader.h"

#include <gtest/gtest.h>

#include "halftone/halftone_fixtures.h"
#include "halftone/screens/screen_preparation.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

using test::ByteTableData;
using test::CellOrderData;
using test::IdentityCurveData;
using test::MatrixData;
using test::MemoryTableSource;
using test::ParameterBlock;
using test::ScreenTableData;

// Part ids are offsets from the id of the threshold table they belong to, so the same offsets
// serve another base, such as kPsEmulScreenTable in the last test.
constexpr int32_t kCellOrderPart = kPrintScreenTable + kCellOrderPartOffset;
constexpr int32_t kMatrixPart = kPrintScreenTable + kMatrixPartOffset;
constexpr int32_t kCurvePart = kPrintScreenTable + kCurvePartOffset;

// Each source gives a screen of its own width, so the width tells which one
// was used: cell order 2, matrix 3, threshold table 5, byte table 7,
// built-in 96.
void AddCellOrder(MemoryTableSource& s) {
    s.Add(kCellOrderPart, ParameterBlock(CellOrderData({2, 2, 0, 1, 1, 1, 1, {1, 2, 3, 4}, {0}})));
}
void AddMatrix(MemoryTableSource& s) {
    s.Add(kMatrixPart, ParameterBlock(MatrixData({3, 1, 1, 1, 1, 0, 0, {10, 20, 30}})));
}
void AddCurve(MemoryTableSource& s) { s.Add(kCurvePart, ParameterBlock(IdentityCurveData())); }
// One level takes one byte per pixel. Any other count is filled at four bytes, the stride of a
// three-level table, so 15 levels would come out too short here.
void AddTable(MemoryTableSource& s, uint16_t levels = 1) {
    const int n = levels == 1 ? 1 : 4;
    s.Add(kPrintScreenTable,
          ParameterBlock(ScreenTableData(5, 1, levels, std::vector<uint8_t>(5 * n, 9))));
}
void AddByteTable(MemoryTableSource& s) {
    s.Add(kByteTable, ByteTableData(7, 1, std::vector<uint8_t>(7, 9)));
}

// The channel goes into byte 3 of both keys, because the parts and the threshold table are looked
// up with key and the byte table with fallbackKey. The status is checked with EXPECT, since
// gtest's ASSERT macros only compile in functions returning void.
int32_t LoadedWidth(MemoryTableSource* source, uint8_t channel, int32_t format = kBlack1) {
    ScreenRequest request;
    request.source = source;
    request.key[3] = request.fallbackKey[3] = channel;
    PreparedScreen screen;
    EXPECT_EQ(LoadScreen(request, format, &screen, ScreenLayout::kInterleaved), 1);
    return screen.cellWidth;
}

TEST(LoadScreen, FallsBackFromPartsToTableToByteTableToBuiltIn) {
    struct Case {
        const char* name;
        void (*fill)(MemoryTableSource&);
        uint8_t channel;
        int32_t width;
    };
    // With matrix, curve and table but no cell order, cyan gets 5: the matrix does not count for
    // it, and a curve alone makes no screen.
    const Case cases[] = {
        {"gray prefers the matrix", [](MemoryTableSource& s) { AddMatrix(s); AddCellOrder(s); AddCurve(s); AddTable(s); },
         kScreenGray, 3},
        {"yellow prefers the matrix", [](MemoryTableSource& s) { AddMatrix(s); AddCellOrder(s); AddCurve(s); },
         kScreenYellow, 3},
        {"cyan never reads the matrix", [](MemoryTableSource& s) { AddMatrix(s); AddCellOrder(s); AddCurve(s); },
         kScreenCyan, 2},
        {"cyan without cell order takes the table", [](MemoryTableSource& s) { AddMatrix(s); AddCurve(s); AddTable(s); },
         kScreenCyan, 5},
        {"parts need their curve", [](MemoryTableSource& s) { AddCellOrder(s); AddTable(s); AddByteTable(s); },
         kScreenBlack, 5},
        {"byte table without threshold table", [](MemoryTableSource& s) { AddByteTable(s); },
         kScreenBlack, 7},
        {"nothing in the file", [](MemoryTableSource&) {}, kScreenBlack, 96},
    };
    for (const Case& c : cases) {
        // A new source per case, so that no table of an earlier case can answer.
        MemoryTableSource source;
        c.fill(source);
        EXPECT_EQ(LoadedWidth(&source, c.channel), c.width) << c.name;
    }
    EXPECT_EQ(LoadedWidth(nullptr, kScreenGray), 96) << "no file at all";
}

// A file without screens gives the built-in screen of the format asked
// for, whatever an earlier set-up left in the screen.
TEST(LoadScreen, AScreenOfAnEarlierFormatIsReplacedWhereTheFileHasNone) {
    MemoryTableSource source;
    for (const int32_t earlier : {kBlack1, kBlack2, kBlack4}) {
        for (const int32_t format : {kBlack1, kBlack2, kBlack4, kKcmy2x4}) {
            ScreenRequest request;
            request.source = &source;
            request.key[3] = request.fallbackKey[3] = kScreenBlack;
            PreparedScreen screen;
            // The screen starts out filled for another depth. After kBlack1 it is 96 wide with one
            // level, and a load for kBlack2 must leave it 24 wide with three levels.
            ASSERT_EQ(BuildDefaultScreen(&screen, earlier, ScreenLayout::kInterleaved), 1);
            ASSERT_EQ(LoadScreen(request, format, &screen, ScreenLayout::kInterleaved), 1);
            PreparedScreen builtIn;
            ASSERT_EQ(BuildDefaultScreen(&builtIn, format, ScreenLayout::kInterleaved), 1);
            EXPECT_EQ(screen.levels, builtIn.levels) << earlier << " then " << format;
            EXPECT_EQ(screen.cellWidth, builtIn.cellWidth) << earlier << " then " << format;
        }
    }
}

TEST(LoadScreen, ATableThatDoesNotSuitTheFormatSkipsTheByteTable) {
    MemoryTableSource source;
    // A one-level table cannot serve 2-bit output, which needs three thresholds per pixel, so
    // width 5 must not appear.
    AddTable(source, 1);
    AddByteTable(source);
    EXPECT_EQ(LoadedWidth(&source, kScreenBlack, kBlack2), 24);  // built-in 2-bit
}

TEST(LoadScreen, BrokenTablesAreRefusedAndTheChainGoesOn) {
    MemoryTableSource source;
    // Zero width, and a threshold table whose pixels run past its payload.
    source.Add(kByteTable, ByteTableData(0, 3, {}));
    EXPECT_EQ(LoadedWidth(&source, kScreenBlack), 96);
    MemoryTableSource truncated;
    auto table = ParameterBlock(ScreenTableData(5, 2, 1, std::vector<uint8_t>(10, 9)));
    table.resize(table.size() - 3);  // the head promises more than the payload holds
    truncated.Add(kPrintScreenTable, table);
    EXPECT_EQ(LoadedWidth(&truncated, kScreenBlack), 96);
}

TEST(LoadScreen, ComposedScreensTakeTheCellValueOfTheirPart) {
    MemoryTableSource source;
    // a = 40, L = 15: 160 is not stored, nor is 40 x 4 of the preparation.
    source.Add(kCellOrderPart, ParameterBlock(CellOrderData(
                                   {40, 1, 0, 1, 1, 15, 1, std::vector<uint16_t>(40, 1), {0}})));
    AddCurve(source);
    ScreenRequest request;
    request.source = &source;
    request.key[3] = kScreenBlack;
    PreparedScreen screen;
    ASSERT_EQ(LoadScreen(request, kBlack4, &screen, ScreenLayout::kInterleaved), 1);
    EXPECT_EQ(screen.cellWidth, 40);
    EXPECT_EQ(screen.cellValue, 0);

    // A matrix with its own cell value.
    MemoryTableSource matrix;
    matrix.Add(kMatrixPart, ParameterBlock(MatrixData({3, 1, 1, 1, 1, 0, 77, {10, 20, 30}})));
    AddCurve(matrix);
    request.source = &matrix;
    // Gray is a channel that reads the matrix. The 1-bit preparation alone would give the cell
    // width 3 as the cell value, so 77 must come from the part.
    request.key[3] = kScreenGray;
    ASSERT_EQ(LoadScreen(request, kBlack1, &screen, ScreenLayout::kInterleaved), 1);
    EXPECT_EQ(screen.cellValue, 77);
}

TEST(LoadScreen, LooksPartsUpWithTheKeyAndTheByteTableWithTheFallbackKey) {
    // The source stays empty so that the chain runs to its end and logs its look-ups. The keys
    // differ in their first three bytes, which lets the checks tell them apart; the result of the
    // load itself does not matter here.
    MemoryTableSource source;
    ScreenRequest request;
    request.source = &source;
    request.tableId = kPsEmulScreenTable;
    request.key = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    request.fallbackKey = {9, 9, 9, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    PreparedScreen screen;
    LoadScreen(request, kBlack1, &screen, ScreenLayout::kLevelRows);
    ASSERT_EQ(source.fetches.size(), 4u);
    EXPECT_EQ(source.fetches[0].id, kPsEmulScreenTable + kCellOrderPartOffset);
    EXPECT_EQ(source.fetches[2].id, kPsEmulScreenTable);
    EXPECT_EQ(source.fetches[2].key, request.key);
    EXPECT_EQ(source.fetches[3].id, kByteTable);
    EXPECT_EQ(source.fetches[3].key, request.fallbackKey);
}

}  // namespace
}  // namespace tvra
