/*
 * Checks how threshold tables are composed from a cell-order part or a matrix part together with a
 * curve, and how they are parsed back. For each pixel the cell-order builder forms a value from
 * the dot order and the place of the dot cell, and a search in the curve turns it into a threshold
 * byte. The identity curve maps values from 0 to 255 to themselves, so the expected thresholds can
 * be worked out by hand. Refused input shows as an empty vector from the builders and as a false
 * result from ParseScreenTable.
 */
#include "halftone/screens/screen_table.h"

#include <gtest/gtest.h>

#include "halftone/halftone_fixtures.h"

namespace tvra {
namespace {

using test::CellOrderData;
using test::CellOrderSpec;
using test::CurveData;
using test::IdentityCurveData;
using test::MatrixData;
using test::MatrixSpec;

// Skips the 12-byte head, so the table must be a built one; the empty vector of a refused part may
// not be passed in.
std::vector<uint8_t> Thresholds(const std::vector<uint8_t>& table) {
    return {table.begin() + 12, table.end()};
}

TEST(FindCurveLevel, SearchesTheQuarterChosenByEntries63_127_191) {
    const auto identity = IdentityCurveData();
    EXPECT_EQ(FindCurveLevel(identity, -5), 0);
    EXPECT_EQ(FindCurveLevel(identity, 0), 0);
    // 100 lies above entry 63 but not above entry 127, so the second quarter is searched, and its
    // first entry not below 100 is index 100.
    EXPECT_EQ(FindCurveLevel(identity, 100), 100);
    EXPECT_EQ(FindCurveLevel(identity, 255), 255);
    EXPECT_EQ(FindCurveLevel(identity, 1000), 255);  // above curve[255]

    // Not ascending: entries 0..63 are 1000, so a value of 5 stops at index 0
    // of the first quarter; entries 63, 127, 191 decide the quarter.
    const auto bumpy = CurveData([](int i) { return i < 64 ? 1000u : static_cast<uint32_t>(i); });
    EXPECT_EQ(FindCurveLevel(bumpy, 5), 0);
    EXPECT_EQ(FindCurveLevel(bumpy, 1001), 255);  // above entry 191: quarter 192..255 has none
}

TEST(BuildScreenFromCellOrder, TwoByTwoDotCellGivesDescendingThresholds) {
    // a = b = 2, one dot cell, dot order 1 2 / 3 4: V = 4 - p.
    const auto part = CellOrderData({2, 2, 0, 1, 1, 1, 1, {1, 2, 3, 4}, {0}});
    const auto table =
        BuildScreenFromCellOrder(part, IdentityCurveData(), CellOrderLevels::kWithTwoLevels);
    ASSERT_EQ(table.size(), 12u + 4u);
    const auto view = ParseScreenTable(table);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->width, 2);
    EXPECT_EQ(view->height, 2);
    EXPECT_EQ(view->levels, 1);
    EXPECT_EQ(Thresholds(table), (std::vector<uint8_t>{3, 2, 1, 0}));
}

TEST(BuildScreenFromCellOrder, RowShiftAndCellOrderPlaceEveryDotCell) {
    // Two 1x1 dot cells across, two rows of cells, shift 1: row 1 is row 0's
    // cells moved one column right. V = L x M x (1 - 0) - q = 4 - q.
    const auto part = CellOrderData({1, 1, 1, 2, 2, 1, 1, {0}, {0, 1, 2, 3}});
    const auto table = BuildScreenFromCellOrder(part, IdentityCurveData(), CellOrderLevels::kStrict);
    ASSERT_EQ(table.size(), 16u);
    // Row 0: q = 0, 1 at x = 0, 1 -> 4, 3. Row 1: q = 2 at x = 1, q = 3 at x = 0.
    EXPECT_EQ(Thresholds(table), (std::vector<uint8_t>{4, 3, 1, 2}));
}

TEST(BuildScreenFromCellOrder, TwoLevelsAreWrittenAsThreeWithEqualFirstThresholds) {
    // Three thresholds are written because a table of two levels is one that ParseScreenTable
    // refuses. The last threshold is 2 x 1 x 2 - 1 = 3 at x = 0 and 2 x 1 x 1 - 1 = 1 at x = 1.
    const auto part = CellOrderData({2, 1, 0, 1, 1, 2, 1, {0, 1}, {0}});
    const auto table =
        BuildScreenFromCellOrder(part, IdentityCurveData(), CellOrderLevels::kWithTwoLevels);
    const auto view = ParseScreenTable(table);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->levels, 3);
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(view->Threshold(x, 0, 0), view->Threshold(x, 0, 1));
        EXPECT_EQ(view->Threshold(x, 0, 2), FindCurveLevel(IdentityCurveData(),
                                                           2 * 1 * (2 - x) - 1));
    }
    // The user-colour-table builder does not take two levels.
    EXPECT_TRUE(BuildScreenFromCellOrder(part, IdentityCurveData(), CellOrderLevels::kStrict).empty());
}

TEST(BuildScreenFromCellOrder, RefusesPartsThatDoNotHoldTogether) {
    const CellOrderSpec good{2, 2, 0, 1, 1, 1, 1, {1, 2, 3, 4}, {0}};
    struct Case {
        const char* name;
        std::vector<uint8_t> part;
    };
    std::vector<Case> cases;
    // Changes one property of a good part per case, so that a failure points to that property.
    auto withSpec = [&](const char* name, auto change) {
        CellOrderSpec s = good;
        change(s);
        cases.push_back({name, CellOrderData(s)});
    };
    withSpec("count 0", [](CellOrderSpec& s) { s.count = 0; });
    withSpec("levels 4", [](CellOrderSpec& s) { s.levels = 4; });
    // The dot order is emptied too, so its length agrees with a x b = 0 and only the zero side is
    // left to refuse.
    withSpec("zero width", [](CellOrderSpec& s) { s.a = 0; s.dotOrder.clear(); });
    // The width is a x d, here 2 x 70000 = 140000.
    withSpec("width past 65535", [](CellOrderSpec& s) { s.d = 70000; });
    withSpec("cell order past the data", [](CellOrderSpec& s) { s.cellOrder.clear(); });
    cases.push_back({"head cut short", std::vector<uint8_t>(40, 0)});
    for (const Case& c : cases) {
        EXPECT_TRUE(BuildScreenFromCellOrder(c.part, IdentityCurveData(), CellOrderLevels::kWithTwoLevels)
                        .empty())
            << c.name;
    }
    // A curve shorter than 256 entries.
    EXPECT_TRUE(BuildScreenFromCellOrder(CellOrderData(good), std::vector<uint8_t>(300, 0),
                                         CellOrderLevels::kWithTwoLevels)
                    .empty());
}

TEST(BuildScreenFromMatrix, ModeZeroStepsThroughTheCurveModeOneFillsOnes) {
    const MatrixSpec stepped{2, 1, 10, 3, 1, 0, 0, {100, 50}};
    const auto table = BuildScreenFromMatrix(MatrixData(stepped), IdentityCurveData());
    // Step 10 gives 100, 90, 80 for the first pixel, and the fourth byte of each pixel is padding
    // written as 0.
    EXPECT_EQ(Thresholds(table), (std::vector<uint8_t>{100, 90, 80, 0, 50, 40, 30, 0}));

    MatrixSpec ones = stepped;
    ones.mode = 1;
    const auto table1 = BuildScreenFromMatrix(MatrixData(ones), IdentityCurveData());
    EXPECT_EQ(Thresholds(table1), (std::vector<uint8_t>{100, 1, 1, 0, 50, 1, 1, 0}));

    MatrixSpec refused = stepped;
    // Two levels are refused for a matrix, while the cell-order builder accepts them under
    // kWithTwoLevels.
    refused.levels = 2;
    EXPECT_TRUE(BuildScreenFromMatrix(MatrixData(refused), IdentityCurveData()).empty());
    refused = stepped;
    refused.values.pop_back();  // values past the data
    EXPECT_TRUE(BuildScreenFromMatrix(MatrixData(refused), IdentityCurveData()).empty());
}

TEST(ParseScreenTable, RefusesZeroSidesAndPixelsPastTheData) {
    EXPECT_TRUE(ParseScreenTable(test::ScreenTableData(2, 1, 1, {1, 2})));
    EXPECT_FALSE(ParseScreenTable(test::ScreenTableData(0, 1, 1, {})));
    EXPECT_FALSE(ParseScreenTable(test::ScreenTableData(2, 0, 1, {})));
    EXPECT_FALSE(ParseScreenTable(test::ScreenTableData(2, 1, 1, {1})));
    // Three levels take 4 bytes per pixel, so two pixels need 8 and 7 are too few.
    EXPECT_FALSE(ParseScreenTable(test::ScreenTableData(2, 1, 3, std::vector<uint8_t>(7))));
    // Four bytes would be enough for one padded pixel; it is the level count 2 that is refused.
    EXPECT_FALSE(ParseScreenTable(test::ScreenTableData(1, 1, 2, std::vector<uint8_t>(4))));
}

}  // namespace
}  // namespace tvra
