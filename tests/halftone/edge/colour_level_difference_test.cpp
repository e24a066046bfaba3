/*
 * ScaleLevelDifference is checked against fixed results: it takes d = value - base in unsigned
 * 32-bit arithmetic and scales it by a factor chosen by method and kind. The tests cover ordinary
 * differences, a difference of zero, and differences large enough to wrap around.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "halftone/edge/level_difference.h"

namespace tvra {
namespace {

struct ScaleCase {
    uint32_t value;
    uint32_t base;
    uint8_t method;
    uint8_t kind;
    uint32_t expected;
};

// With d = 150, method 1 doubles to 300, and method 5 does too except for kind 2, which halves to
// 75. Method 9 works in fixed point: (100 x 10080) >> 14 = 61.
TEST(ScaleLevelDifference, FactorsOfEveryMethodAndKind) {
    const ScaleCase cases[] = {
        {200, 50, 1, 0, 300},   {200, 50, 2, 3, 300},   {200, 50, 3, 0, 150},
        {200, 50, 3, 2, 150},   {200, 50, 4, 1, 1200},  {200, 50, 8, 0, 393},
        {200, 50, 8, 2, 393},   {200, 50, 5, 2, 75},    {200, 50, 5, 0, 300},
        {200, 50, 6, 1, 300},   {200, 50, 6, 3, 300},   {200, 50, 7, 2, 37},
        {200, 50, 7, 0, 150},   {200, 50, 7, 3, 150},   {100, 0, 9, 0, 61},
        {100, 0, 9, 1, 61},     {100, 0, 10, 2, 92},    {100, 0, 10, 3, 92},
        {100, 0, 11, 0, 47},    {100, 0, 11, 3, 70},    {100, 0, 12, 1, 21},
        {100, 0, 12, 2, 129},   {100, 0, 13, 0, 60},    {100, 0, 14, 2, 15},
        {100, 0, 14, 3, 90},    {100, 0, 15, 0, 46},    {100, 0, 15, 2, 11},
        {100, 0, 15, 3, 69},
        // A kind above 3 takes the last column.
        {100, 0, 9, 4, 92},     {100, 0, 11, 7, 47},    {100, 0, 12, 9, 21},
        {200, 50, 5, 4, 300},   {200, 50, 7, 5, 150},
        // Methods without a rule.
        {200, 50, 0, 0, 0},     {200, 50, 16, 0, 0},    {200, 50, 255, 2, 0},
    };
    for (const ScaleCase& c : cases) {
        // The int{} in the message matters, as a uint8_t would be printed as a character.
        EXPECT_EQ(ScaleLevelDifference(c.value, c.base, c.method, c.kind), c.expected)
            << "method " << int{c.method} << " kind " << int{c.kind};
    }
}

// The ranges go beyond the methods that have a rule and beyond kind 3, so the fallbacks have to
// give zero as well.
TEST(ScaleLevelDifference, EqualValueAndBaseGiveZeroEverywhere) {
    for (int method = 0; method < 20; ++method) {
        for (int kind = 0; kind < 5; ++kind) {
            EXPECT_EQ(ScaleLevelDifference(77, 77, static_cast<uint8_t>(method),
                                           static_cast<uint8_t>(kind)),
                      0u);
        }
    }
}

TEST(ScaleLevelDifference, WrapsAndMasksInUnsignedArithmetic) {
    // base above value: d = 2^32 - 1.
    EXPECT_EQ(ScaleLevelDifference(0, 1, 3, 0), 0xFFFFFFFFu);
    // Doubling 2^32 - 1 drops the carry and leaves 2^32 - 2.
    EXPECT_EQ(ScaleLevelDifference(0, 1, 1, 0), 0xFFFFFFFEu);
    // In these results method 5 leaves the top four bits clear and method 7 the top five.
    EXPECT_EQ(ScaleLevelDifference(0, 1, 5, 0), 0x0FFFFFFEu);
    EXPECT_EQ(ScaleLevelDifference(0, 1, 5, 2), 0x0FFFFFFFu);
    EXPECT_EQ(ScaleLevelDifference(0, 1, 7, 0), 0x07FFFFFFu);
    EXPECT_EQ(ScaleLevelDifference(0, 1, 7, 2), 0x07FFFFFFu);
    // The product keeps its low 32 bits before the shift.
    EXPECT_EQ(ScaleLevelDifference(0x00100000u, 0, 9, 0),
              static_cast<uint32_t>(0x00100000ull * 10080u) >> 14);
    // The product is a multiple of 2^32 here, so its low 32 bits are zero before the shift.
    EXPECT_EQ(ScaleLevelDifference(0x40000000u, 0, 8, 0), 0u);
}

}  // namespace
}  // namespace tvra
