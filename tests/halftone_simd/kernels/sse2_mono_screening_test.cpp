/*
 * Compares the SSE2 gray entries with a per-pixel model on random bands, across the three families
 * and the ratio and depth cases they have. A single generator with a fixed seed supplies sizes,
 * pixels, thresholds and page lines, so a failure repeats, but adding or reordering a draw changes
 * the bands after it. The band is built first, its case is confirmed from the two descriptors, and
 * then entry and model run on equal copies of the output.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "halftone/setup/kernel_entries.h"
#include "halftone_simd/kernels/mono_band_cases.h"
#include "halftone_simd/kernels/mono_screening_fixture.h"
#include "halftone_simd/kernels/mono_screening_reference.h"

namespace tvra::test {
namespace {


// Runs the entry and the model on copies of one output band; both must give
// the same result and bytes, and leave the guards alone.
int ExpectSameAsModel(F family, C kase, GuardedOutput& out, const GrayInput& in, int32_t firstLine,
                       ScreenSet screens, const std::string& what) {
    // Taken before the entry writes, so bytes that neither side touches stay equal.
    GuardedOutput model = out;
    HalftoneSettings settings;
    settings.firstLine = firstLine;
    const int32_t got = EntryOf(family)(&out.d, &in.d, nullptr, &settings, &screens);
    const int32_t want = reference::MonoScreenBand(family, kase, model.d, in.d, firstLine, screens);
    EXPECT_EQ(got, want) << what;
    EXPECT_EQ(out.Band(), model.Band()) << what;
    EXPECT_TRUE(out.GuardsKept()) << what;
    // 1 when the band was screened and 0 when nothing was, which lets the caller add up the
    // results.
    return got;
}

TEST(SSE2MonoScreening, EveryFamilyAndCaseMatchesThePerPixelModelOnRandomBands) {
    std::mt19937 rng(2501);
    std::vector<int32_t> widths;
    // Widths 1 to 33 meet each remainder of a 16-pixel block at least twice, up to one pixel past
    // two blocks.
    for (int32_t w = 1; w <= 33; ++w) widths.push_back(w);
    widths.push_back(4960);
    for (int n = 0; n < 4; ++n) widths.push_back(34 + static_cast<int32_t>(rng() % 400));
    const C cases[] = {C::kSame1Bit, C::kWide1Bit, C::kDouble1Bit, C::kHalfHeight2Bit,
                       C::kSame2Bit, C::kSame4Bit, C::kDouble2Bit};
    // 20 family and case pairs, 38 widths and 2 rounds make 1520 runs, so more than 1140 must
    // report a written band.
    int runs = 0, written = 0;
    for (F family : {F::kNo, F::kEx, F::kScreen}) {
        for (C kase : cases) {
            if (family == F::kScreen && kase == C::kDouble2Bit) continue;
            for (int32_t width : widths) {
                for (int round = 0; round < 2; ++round) {
                    int32_t inLines = width > 1000 ? 3 : 2 + static_cast<int32_t>(rng() % 6);
                    if (kase == C::kHalfHeight2Bit && inLines == 3) inLines = 5;  // 3 lines over 1 is no case
                    GrayInput in(InputFormatOf(family), width, inLines, static_cast<int32_t>(rng() % 3));
                    FillRandom(in, rng);
                    int32_t outWidth = 0, outLines = 0;
                    OutputSize(kase, width, inLines, rng, outWidth, outLines);
                    GuardedOutput out(OutputFormatOf(kase), outWidth, outLines, static_cast<int32_t>(rng() % 3));
                    // Stops if the drawn sizes select another case, since the model would then
                    // follow a different rule from the entry.
                    ASSERT_EQ(DecideSSE2MonoCase(out.d, in.d), kase);
                    ++runs;
                    ScreenPair screens;
                    RandomScreens(screens, kase, rng);
                    const int32_t firstLine = static_cast<int32_t>(rng() % 1000);
                    written += ExpectSameAsModel(family, kase, out, in, firstLine, screens.Set(outWidth, in.objectPlane),
                                      "family " + std::to_string(int(family)) + " case " +
                                          std::to_string(int(kase)) + " width " + std::to_string(width));
                }
            }
        }
    }
    // Most bands have something to screen; the model must not be trivially met.
    EXPECT_GT(written, runs * 3 / 4);
}

}  // namespace
}  // namespace tvra::test
