/*
 * Checks two decisions of halftone set-up against tables of cases: the size ratio between an
 * output band and a CMYK32 input band, and the method that remains once a band's side record has
 * been consulted. Band fills in a format and a size and leaves the rest zero, so no pixel memory
 * is needed.
 */
#include <gtest/gtest.h>

#include "halftone/setup/halftone_scale.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

BandDescriptor Band(int32_t format, int32_t width, int32_t lines) {
    BandDescriptor band{};
    band.format = format;
    band.width = width;
    band.lines = lines;
    return band;
}

TEST(HalftoneScale, RatiosOfTheKcmyOutputs) {
    struct Case {
        int32_t format, outWidth, outLines, inWidth, inLines;
        HalftoneScale expected;
    };
    // The output format counts as well as the size: 50x3 over 100x10 is kSame for kKcmy4x4, while
    // kKcmy1x4 at 300x10 gives kNone. A width of 103 over 100 still passes as kSame.
    const Case cases[] = {
        {kKcmy1x4, 100, 10, 100, 10, HalftoneScale::kSame},
        {kKcmy1x4, 103, 10, 100, 10, HalftoneScale::kSame},
        {kKcmy1x4, 200, 10, 100, 10, HalftoneScale::kWide},
        {kKcmy1x4, 200, 20, 100, 10, HalftoneScale::kDouble},
        {kKcmy1x4, 100, 20, 100, 10, HalftoneScale::kNone},
        {kKcmy1x4, 300, 10, 100, 10, HalftoneScale::kNone},
        {kBlack2, 100, 5, 100, 10, HalftoneScale::kHalfHeight},
        {kKcmy2x4, 100, 10, 100, 10, HalftoneScale::kSame},
        {kKcmy2x4, 200, 20, 100, 10, HalftoneScale::kDouble},
        {kKcmy4x4, 50, 3, 100, 10, HalftoneScale::kSame},
        {kCmyk32, 100, 10, 100, 10, HalftoneScale::kNone},
        {kKcmy1x4, 0, 10, 100, 10, HalftoneScale::kNone},
        {kKcmy1x4, 100, 10, 0, 10, HalftoneScale::kNone},
        {kKcmy1x4, 100, 10, 100, 0, HalftoneScale::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideHalftoneScale(Band(c.format, c.outWidth, c.outLines),
                                      Band(kCmyk32, c.inWidth, c.inLines)),
                  c.expected)
            << c.format << " " << c.outWidth << "x" << c.outLines;
    }
}

TEST(IemGate, SideRecordLowersTheMethod) {
    struct Case {
        int32_t gate, method, edge, pattern, expected;
    };
    // Gate 1 gives 0, and gates 0 and 3 keep the method. Under gate 2, method 2 drops to 1 with
    // edge alone, stays 2 with pattern alone and drops to 0 with neither.
    const Case cases[] = {
        {0, 2, 1, 0, 2}, {1, 2, 1, 1, 0}, {1, 3, 2, 0, 0}, {2, 2, 1, 0, 1},
        {2, 3, 1, 0, 3}, {2, 2, 0, 0, 0}, {2, 1, 0, 0, 0}, {2, 2, 0, 1, 2},
        {3, 2, 0, 0, 2},
    };
    for (const Case& c : cases) {
        BandSideRecord side{};
        side.bandClass = c.gate;
        BandDescriptor output = Band(kKcmy1x4, 8, 8);
        output.side = &side;
        EXPECT_EQ(IemGate(c.method, c.edge, c.pattern, output), c.expected)
            << "gate " << c.gate << " method " << c.method;
    }
    // A null side pointer leaves method 2 as it is.
    BandDescriptor noSide = Band(kKcmy1x4, 8, 8);
    EXPECT_EQ(IemGate(2, 1, 0, noSide), 2);
}

}  // namespace
}  // namespace tvra
