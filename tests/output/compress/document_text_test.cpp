/*
 * Checks the exact text that chained number pieces produce, and how a growing list of offsets
 * handles its bounds and resets.
 */
#include "output/compress/document_text.h"

#include <gtest/gtest.h>

#include "output/compress/offset_list.h"

namespace tvra {
namespace {

TEST(DocumentTextTest, NumbersAsThePrintfPiecesWriteThem) {
    struct Case {
        DocumentText text;
        const char* expected;
    };
    // FloatFixed rounds its value to float before printing and Fixed keeps the double, which is
    // why one sum gives 0.04 and 0.03. Likewise 16777217 is 2^24 + 1, which a float cannot hold,
    // so it prints as 16777216.
    Case cases[] = {
        {DocumentText().Int(0).Text(" ").Int(-17).Text(" ").Int(2147483647), "0 -17 2147483647"},
        {DocumentText().Padded(15, 10).Text(" ").Padded(0, 10), "0000000015 0000000000"},
        {DocumentText().Padded(-5, 2).Text(" ").Padded(123, 2), "-05 123"},
        {DocumentText().FloatFixed(612.0, 2).Text(" ").FloatFixed(0.0, 2), "612.00 0.00"},
        // 0.015 and 2.675 lie just below the half in double and in float;
        // 0.03 + 0.005 lies below it in double but above it in float.
        {DocumentText().FloatFixed(0.015, 2).Text(" ").FloatFixed(2.675, 2), "0.01 2.67"},
        {DocumentText().FloatFixed(0.03 + 0.005, 2).Text(" ").Fixed(0.03 + 0.005, 2), "0.04 0.03"},
        {DocumentText().FloatFixed(16777217.0, 2), "16777216.00"},
        {DocumentText().Fixed(72.0 / 600, 6).Text(" ").Fixed(72.0 / 1200, 6), "0.120000 0.060000"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text.View(), c.expected);
}

TEST(OffsetListTest, GrowsInStepsAndKeepsItsValues) {
    OffsetList list;
    EXPECT_EQ(list.Capacity(), 0);
    // Add returns the new count, not the index of the value.
    for (int32_t i = 0; i < 1025; ++i) ASSERT_EQ(list.Add(int64_t{i} * 3), i + 1);
    EXPECT_EQ(list.Capacity(), 2048);
    EXPECT_EQ(list.At(1024), 3072);
    // Reading outside the list gives 0, and Set refuses to write there rather than growing the
    // list.
    EXPECT_EQ(list.At(1025), 0);
    EXPECT_EQ(list.At(-1), 0);
    EXPECT_FALSE(list.Set(1025, 1));
    EXPECT_TRUE(list.Set(7, 99));
    EXPECT_EQ(list.At(7), 99);
    ASSERT_TRUE(list.ResetTo(3));
    EXPECT_EQ(list.Count(), 3);
    // Index 2 held 6 before, so the reset clears old values.
    EXPECT_EQ(list.At(2), 0);
    // A negative count is refused but still empties the list.
    EXPECT_FALSE(list.ResetTo(-1));
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace tvra
