// Band-split invariance: a page screened as one band or as bands of six
// lines with context lines around them, each with its first page line,
// gives the same raster, in every family and object rule.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "halftone_simd/colour_screening/colour_screening_fixture.h"
#include "halftone_simd/colour_screening/colour_screening_kernels.h"

namespace tvra::test {
namespace {

// Width 37 is two full blocks and 5 pixels. kBand must divide kLines, and be even so that no half
// height line pair is split between bands.
constexpr int32_t kWidth = 37, kLines = 24, kBand = 6, kContext = 2;

// Output lines per input line, times two (half height: one per two).
int32_t OutLinesTimesTwo(const reference::Family& f) { return f.halfHeight ? 1 : f.twoLines ? 4 : 2; }

// Line numbers may be negative here, counting context lines above the band; the objects are copied
// along with the levels.
void CopyLines(PlanarInput& from, int32_t fromLine, PlanarInput& to, int32_t toLine, int32_t count) {
    for (int32_t y = 0; y < count; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            for (int p = 0; p < 4; ++p) to.Level(p, x, toLine + y) = from.Level(p, x, fromLine + y);
            to.Object(x, toLine + y) = from.Object(x, fromLine + y);
        }
    }
}

TEST(SSE2ColourScreeningSplit, BandsWithContextLinesGiveThePageRaster) {
    std::mt19937 rng(77);
    PlanarInput page(kWidth, kLines);
    for (int32_t y = 0; y < kLines; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // About a third of the levels are forced to 255, and the objects mix blank, alternate
            // and plain ones, so that white pixels and both screens occur.
            for (int p = 0; p < 4; ++p) page.Level(p, x, y) = static_cast<uint8_t>(rng() % 3 ? rng() : 255);
            static constexpr uint8_t kObjects[] = {0xFF, 0x37, 0x3D, 0x01, 0x00, 0x3E};
            page.Object(x, y) = kObjects[rng() % std::size(kObjects)];
        }
    }
    for (const ColourKernelCase& c : kColourKernelCases) {
        const int32_t widthFactor = c.family.twoWide ? 2 : 1;
        const int32_t twice = OutLinesTimesTwo(c.family);
        ColourScreens screens;
        screens.Random(c.family.levels, rng, {{5, 3}, {24, 7}});
        PlanarOutput whole(c.format, kWidth * widthFactor, kLines * twice / 2);
        const ScreenSet wholeSet = screens.Set(kWidth * widthFactor, page.ObjectPlane());
        // Made anew for each kernel, so the firstLine of the last band does not carry over into
        // the next whole page.
        HalftoneSettings settings;
        ASSERT_EQ(c.kernel(&whole.d, &page.d, nullptr, &settings, &wholeSet), 1) << c.name;
        for (int32_t first = 0; first < kLines; first += kBand) {
            // The outer bands have no neighbours on one side: first = 0 gives above = 0, and first
            // = 18 gives below = 0.
            const int32_t above = std::min(kContext, first), below = std::min(kContext, kLines - first - kBand);
            PlanarInput band(kWidth, kBand, above, below);
            CopyLines(page, first - above, band, -above, above + kBand + below);
            PlanarOutput out(c.format, kWidth * widthFactor, kBand * twice / 2);
            const ScreenSet set = screens.Set(kWidth * widthFactor, band.ObjectPlane());
            // Sets the screen's phase; without it each band would begin at the same threshold row
            // as the page's top.
            settings.firstLine = first;
            ASSERT_EQ(c.kernel(&out.d, &band.d, nullptr, &settings, &set), 1) << c.name << " at " << first;
            for (int p = 0; p < 4; ++p) {
                for (int32_t line = 0; line < out.d.lines; ++line) {
                    for (int32_t b = 0; b < out.d.bytesPerLine; ++b) {
                        ASSERT_EQ(out.Byte(p, line, b), whole.Byte(p, first * twice / 2 + line, b))
                            << c.name << " band at " << first << " plane " << p << " line " << line;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tvra::test
