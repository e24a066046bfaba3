/*
 * Checks the arithmetic that buffer sizes rest on: planes, bits per pixel, line bytes and band
 * bytes for each format id, then the route codes for spans of stages. The format tests go from a
 * table of known ids to unknown ids, which must give a size of 0, and on to sizes near the integer
 * limits, which must saturate or be refused and never wrap.
 */
#include "interface/pixel_format.h"

#include <gtest/gtest.h>

#include <limits>

#include "interface/band_lines.h"
#include "interface/option_table.h"

namespace tvra {
namespace {

// Nine pixels fill no whole number of bytes at 1, 2 or 4 bits, so rounding shows: 9 bits take 2
// bytes, 18 take 3 and 36 take 5.
struct Geometry {
    int32_t id;
    int32_t planes;
    int32_t bits;
    int64_t bytesPerLine;  // for 9 pixels
    // Planes need not be alike: format 34 has a 32-bit plane and an 8-bit one, 10 * (400 + 100) =
    // 5000.
    int64_t bufferSize;    // 10 lines of 100 pixels
};

// Every format with its planes, bits, bytes per line of 9 pixels and the
// size of a band of 10 lines of 100 pixels.
constexpr Geometry kGeometries[] = {
    {0, 1, 1, 2, 130},       {4, 1, 2, 3, 250},       {7, 1, 4, 5, 500},
    {10, 1, 8, 9, 1000},     {11, 1, 8, 9, 1000},     {12, 2, 8, 9, 2000},
    {20, 1, 24, 27, 3000},   {21, 1, 24, 27, 3000},   {22, 1, 32, 36, 4000},
    {23, 1, 32, 36, 4000},   {24, 1, 32, 36, 4000},   {25, 1, 32, 36, 4000},
    {26, 1, 32, 36, 4000},   {27, 1, 32, 36, 4000},   {28, 1, 32, 36, 4000},
    {29, 1, 32, 36, 4000},   {30, 1, 32, 36, 4000},   {31, 1, 32, 36, 4000},
    {34, 2, 32, 36, 5000},   {40, 4, 1, 2, 520},      {44, 4, 2, 3, 1000},
    {47, 4, 4, 5, 2000},     {60, 4, 8, 9, 4000},     {70, 5, 8, 9, 5000},
    {71, 5, 8, 9, 5000},     {80, 2, 8, 9, 2000},     {81, 1, 16, 18, 2000},
    {85, 1, 32, 36, 4000},   {86, 1, 32, 36, 4000},   {87, 1, 32, 36, 4000},
    {88, 1, 32, 36, 4000},   {89, 2, 32, 36, 5000},   {90, 2, 8, 9, 2000},
    {91, 4, 8, 9, 4000},     {92, 3, 8, 9, 3000},     {93, 1, 8, 9, 1000},
    {94, 1, 24, 27, 3000},   {95, 1, 24, 27, 3000},   {96, 1, 32, 36, 4000},
    {97, 1, 32, 36, 4000},   {98, 2, 24, 27, 4000},   {9998, 1, 8, 9, 1000},
    {9999, 1, 32, 36, 4000},
};

TEST(PixelFormatTest, GeometryOfEveryFormat) {
    for (const Geometry& g : kGeometries) {
        EXPECT_EQ(GetPlaneCount(g.id), g.planes) << g.id;
        EXPECT_EQ(GetBitsPerPixel(g.id), g.bits) << g.id;
        EXPECT_EQ(GetBytesPerLine(9, g.id), g.bytesPerLine) << g.id;
        EXPECT_EQ(GetBandBufferSize(10, GetBytesPerLine(100, g.id), 100, g.id), g.bufferSize)
            << g.id;
    }
}

// Ties the option table to the geometry: an output format that gets a name there but no geometry
// fails here.
TEST(PixelFormatTest, EveryNamedFormatHasGeometry) {
    for (const OptionRecord& record : OptionTable()) {
        if (std::string_view(record.key) != "ID_OUTPUTFORMAT") continue;
        for (const OptionValue& value : record.values) {
            EXPECT_GT(GetBitsPerPixel(value.value), 0) << value.name;
        }
    }
}

TEST(PixelFormatTest, UnknownIdsHaveNoGeometry) {
    for (int32_t id : {-1, 1, 5, 13, 32, 33, 41, 61, 72, 79, 82, 99, 100, 9997, 10000}) {
        EXPECT_EQ(GetBitsPerPixel(id), 0) << id;
        EXPECT_EQ(GetBytesPerLine(9, id), 0) << id;
        EXPECT_EQ(GetBandBufferSize(10, 9, 9, id), 0) << id;
        // An id from 9998 up counts as one plane even when unknown, such as 10000, so a plane
        // count above 0 does not prove an id valid; bits per pixel does.
        EXPECT_EQ(GetPlaneCount(id), id >= 9998 ? 1 : 0) << id;
    }
}

TEST(PixelFormatTest, LineLengthsRoundUpAndNeverOverflow) {
    EXPECT_EQ(GetBytesPerLine(1, kBlack1), 1);
    EXPECT_EQ(GetBytesPerLine(8, kBlack1), 1);
    EXPECT_EQ(GetBytesPerLine(0, kBlack1), 0);
    EXPECT_EQ(GetBytesPerLine(2147483647, kCmyk32), int64_t{2147483647} * 4);
    // 2147483647 bits round up to 268435456 bytes. Rounding by adding 7 first would overflow in 32
    // bits.
    EXPECT_EQ(GetBytesPerLine(2147483647, kBlack1), int64_t{268435456});
}

TEST(PixelFormatTest, BandSizesOfHostileGeometrySaturate) {
    constexpr int64_t kMax = 2147483647;
    constexpr int64_t kSaturated = std::numeric_limits<int64_t>::max();
    // Four planes of the largest lines: the product passes 64 bits.
    EXPECT_EQ(GetBandBufferSize(kMax, kMax, kMax, kKcmy1x4), kSaturated);
    // About 4.6e18, which still fits in 64 bits, so the exact product comes back and not the
    // saturated value.
    EXPECT_EQ(GetBandBufferSize(kMax, kMax, kMax, kGray8), kMax * kMax);
    EXPECT_FALSE(ComputeBandSize(kMax, kMax, kMax, kKcmy1x4));
    EXPECT_FALSE(ComputeBandSize(kMax, kMax, kMax, kCmyk32Pe8));
    // Two lines of 3 bytes each, plus a byte for each of the 10 pixels in the trailing plane: 26.
    EXPECT_EQ(ComputeBandSize(2, 3, 10, kCmyk32Pe8), 2 * (3 + 10));
}

TEST(RouteCodeTest, SpansOfEnabledStages) {
    struct Case {
        int32_t first;
        int32_t last;
        int32_t withoutExtra;
        int32_t withExtra;
    };
    // Extra lines add 10 to a span that ends before stage 6, so 4-5 gives 7 or 17; a span ending
    // at 6 keeps its code, 23 for 4-6. Reversed spans and spans reaching outside stages 2 to 6
    // give 0.
    const Case cases[] = {
        {2, 2, 1, 11}, {3, 3, 2, 12}, {4, 4, 3, 13}, {5, 5, 4, 14},  {2, 3, 5, 15},
        {3, 4, 6, 16}, {4, 5, 7, 17}, {2, 4, 8, 18}, {3, 5, 9, 19},  {2, 5, 10, 20},
        {6, 6, 21, 21}, {5, 6, 22, 22}, {4, 6, 23, 23}, {3, 6, 24, 24}, {2, 6, 25, 25},
        {0, 0, 0, 0},  {3, 2, 0, 0},  {1, 2, 0, 0},  {6, 7, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetRouteCode(c.first, c.last, 0), c.withoutExtra) << c.first << "-" << c.last;
        EXPECT_EQ(GetRouteCode(c.first, c.last, 3), c.withExtra) << c.first << "-" << c.last;
    }
}

}  // namespace
}  // namespace tvra
