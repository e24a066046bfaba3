// The SSE2 gray edge-enhancement kernels through their entries, bit for bit
// against the per-pixel model, and what the entries refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_tables.h"
#include "halftone_simd/kernels/mono_band_cases.h"
#include "halftone_simd/kernels/mono_edge_reference.h"

namespace tvra::test {
namespace {

// The edge level as the tables hold it: 127 normal, others clamped.
int32_t TableLevel(int32_t e) { return e == 127 ? 1 : std::clamp(e, 0, 2); }

// Tuning tables: the built-in ones, or with random table-2 bytes (large
// raises, the product rule, other maps) and a random pattern table.
struct EdgeTables {
    explicit EdgeTables(std::mt19937& rng) {
        SetDefaultIemTables(&tables);
        if (rng() % 2) {
            for (auto& t : tables.table2) t = static_cast<uint8_t>(rng() % 3 ? rng() : t);
            tables.table2[0] = static_cast<uint8_t>(rng() % 40);  // keep some edges
        }
        const uint32_t density = 1 + rng() % 4;
        for (auto& t : tables.table3) t = rng() % density == 0;
        for (size_t i = 80; i < 110; ++i) tables.table1[i] = static_cast<uint8_t>(rng() % 2 ? rng() : tables.table1[i]);
        dither.PointTo(tables);
    }
    GrayIemTables Pointers() const { return {tables.table1.data(), tables.table2.data(), tables.table3.data()}; }
    IemTables tables;
    CSSE2MonoDitherExObj dither;
};

// Runs the entry and the model on copies of one output band; true when the
// edge work changed the band against screening only.
bool ExpectSameAsModel(F family, C kase, GuardedOutput& out, const GrayInput& in, const HalftoneSettings& settings,
                       const EdgeTables& t, ScreenSet screens, const std::string& what) {
    GuardedOutput model = out, screened = out;
    HalftoneSettings screening = settings;
    screening.iemMethod = 0;
    EntryOf(family)(&screened.d, &in.d, &t.dither, &screening, &screens);
    const int32_t got = EntryOf(family)(&out.d, &in.d, &t.dither, &settings, &screens);
    const int32_t want = reference::MonoEdgeBand(family, kase, settings.iemMethod, model.d, in.d, t.Pointers(),
                                                 settings, TableLevel(settings.edgeEnhance), screens);
    EXPECT_EQ(got, want) << what;
    EXPECT_EQ(out.Band(), model.Band()) << what;
    EXPECT_TRUE(out.GuardsKept()) << what;
    return out.Band() != screened.Band();
}

TEST(SSE2MonoEdgeKernels, EveryFamilyCaseAndMethodMatchesThePerPixelModelOnRandomBands) {
    std::mt19937 rng(2508);
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 33; ++w) widths.push_back(w);
    widths.push_back(4960);
    for (int n = 0; n < 3; ++n) widths.push_back(34 + static_cast<int32_t>(rng() % 400));
    struct Kernel {
        C kase;
        int32_t method;
    };
    std::vector<Kernel> kernels;
    for (C kase : {C::kSame1Bit, C::kWide1Bit, C::kDouble1Bit, C::kHalfHeight2Bit, C::kSame2Bit, C::kSame4Bit}) {
        kernels.push_back({kase, 1});
        kernels.push_back({kase, 2});
    }
    kernels.push_back({C::kDouble1Bit, 3});
    kernels.push_back({C::kDouble2Bit, 3});
    static constexpr int32_t kEdgeLevels[] = {1, 2, 1, 2, 0, 127, 5, -1};
    int runs = 0, enhanced = 0;
    for (F family : {F::kNo, F::kEx}) {
        for (const Kernel& k : kernels) {
            for (int32_t width : widths) {
                int32_t inLines = width > 1000 ? 4 : 2 + static_cast<int32_t>(rng() % 6);
                if (k.kase == C::kHalfHeight2Bit && inLines == 3) inLines = 5;
                const int32_t above = static_cast<int32_t>(rng() % 4), below = static_cast<int32_t>(rng() % 4);
                GrayInput in(InputFormatOf(family), width, inLines, static_cast<int32_t>(rng() % 3), above, below);
                FillRandom(in, rng);
                if (rng() % 3 != 0) PaintShapes(in, rng);
                int32_t outWidth = 0, outLines = 0;
                OutputSize(k.kase, width, inLines, rng, outWidth, outLines);
                GuardedOutput out(OutputFormatOf(k.kase), outWidth, outLines, static_cast<int32_t>(rng() % 3));
                ASSERT_EQ(DecideSSE2MonoCase(out.d, in.d), k.kase);
                ScreenPair screens;
                RandomScreens(screens, k.kase, rng);
                EdgeTables tables(rng);
                HalftoneSettings settings;
                settings.firstLine = static_cast<int32_t>(rng() % 1000);
                settings.iemMethod = k.method;
                settings.edgeEnhance = kEdgeLevels[rng() % std::size(kEdgeLevels)];
                settings.patternOpt = static_cast<int32_t>(rng() % 3 == 0 ? 0 : 1);
                ++runs;
                enhanced += ExpectSameAsModel(family, k.kase, out, in, settings, tables,
                                             screens.Set(outWidth, in.objectPlane),
                                             "family " + std::to_string(int(family)) + " case " +
                                                 std::to_string(int(k.kase)) + " method " + std::to_string(k.method) +
                                                 " width " + std::to_string(width));
            }
        }
    }
    // The edge work must change a good share of the bands, or the model is met trivially.
    EXPECT_GT(enhanced, runs / 3) << enhanced << " of " << runs;
}

// A page cut into bands that carry up to three real context lines each side
// comes out as the whole page in one call: every family, case and method.
TEST(SSE2MonoEdgeKernels, BandsWithRealContextLinesComeOutAsTheWholePage) {
    std::mt19937 rng(2509);
    constexpr int32_t kWidth = 53, kLines = 24;
    struct Kernel {
        C kase;
        int32_t method;
    };
    const Kernel kernels[] = {{C::kSame1Bit, 1}, {C::kWide1Bit, 2},  {C::kDouble1Bit, 1}, {C::kDouble1Bit, 3},
                              {C::kHalfHeight2Bit, 1}, {C::kHalfHeight2Bit, 2}, {C::kSame2Bit, 1},
                              {C::kSame2Bit, 2}, {C::kSame4Bit, 1}, {C::kSame4Bit, 2}, {C::kDouble2Bit, 3}};
    for (const F family : {F::kNo, F::kEx}) {
        for (const Kernel& k : kernels) {
            GrayInput page(InputFormatOf(family), kWidth, kLines);
            FillRandom(page, rng);
            PaintShapes(page, rng);
            std::fill(page.tags.begin(), page.tags.end(), 1);
            const int32_t wide = TwoWide(k.kase) ? 2 : 1;
            const int32_t linesOut = TwoLines(k.kase) ? 2 : 1;  // output lines per input line
            const int32_t outLines = k.kase == C::kHalfHeight2Bit ? kLines / 2 : linesOut * kLines;
            ScreenPair screens;
            RandomScreens(screens, k.kase, rng);
            EdgeTables tables(rng);
            HalftoneSettings settings;
            settings.iemMethod = k.method;
            settings.edgeEnhance = 1 + static_cast<int32_t>(rng() % 2);
            settings.patternOpt = 1;
            GuardedOutput whole(OutputFormatOf(k.kase), wide * kWidth, outLines);
            const ScreenSet pageSet = screens.Set(wide * kWidth, page.objectPlane);
            EntryOf(family)(&whole.d, &page.d, &tables.dither, &settings, &pageSet);

            std::vector<uint8_t> joined;
            for (int32_t first = 0; first < kLines;) {
                const int32_t lines = std::min<int32_t>(2 + 2 * static_cast<int32_t>(rng() % 4), kLines - first);
                const int32_t above = std::min(first, 3), below = std::min(kLines - first - lines, 3);
                GrayInput band(InputFormatOf(family), kWidth, lines, 0, above, below);
                for (int32_t y = -above; y < lines + below; ++y) {
                    for (int32_t x = 0; x < kWidth; ++x) {
                        band.Level(x, y) = page.Level(x, first + y);
                        if (band.objectPlane != nullptr) band.Object(x, y) = page.Object(x, first + y);
                    }
                }
                const int32_t bandOut = k.kase == C::kHalfHeight2Bit ? lines / 2 : linesOut * lines;
                GuardedOutput out(OutputFormatOf(k.kase), wide * kWidth, bandOut);
                HalftoneSettings bandSettings = settings;
                bandSettings.firstLine = first;
                const ScreenSet set = screens.Set(wide * kWidth, band.objectPlane);
                EntryOf(family)(&out.d, &band.d, &tables.dither, &bandSettings, &set);
                const std::vector<uint8_t> bytes = out.Band();
                joined.insert(joined.end(), bytes.begin(), bytes.end());
                first += lines;
            }
            EXPECT_EQ(joined, whole.Band()) << "family " << int(family) << " case " << int(k.kase) << " method "
                                            << k.method;
        }
    }
}

// Method 2 without object plane on white bands with a few dark dots: the
// white lines beside a dotted line, context lines included, still smooth
// toward it; lines with white lines around them stay as screened. Pad bytes
// that are not white must not count.
TEST(SSE2MonoEdgeKernels, MethodTwoOnWhiteBandsWithDotsMatchesThePerPixelModel) {
    std::mt19937 rng(2510);
    int changed = 0;
    for (C kase : {C::kSame1Bit, C::kWide1Bit, C::kDouble1Bit, C::kHalfHeight2Bit, C::kSame2Bit, C::kSame4Bit}) {
        for (int32_t width : {5, 16, 40, 131}) {
            constexpr int32_t kLines = 12, kPad = 3, kContext = 2;
            GrayInput in(kGray8, width, kLines, kPad, kContext, kContext);
            for (int32_t y = -kContext; y < kLines + kContext; ++y) {
                for (int32_t x = width; x < width + kPad; ++x) in.d.data[y * in.d.bytesPerLine + x] = 0;
            }
            // Dots on a context line above, on the band's middle and on its last line.
            for (int32_t y : {-kContext, kLines / 2, kLines - 1}) {
                in.Level(static_cast<int32_t>(rng() % width), y) = static_cast<uint8_t>(rng() % 128);
            }
            int32_t outWidth = 0, outLines = 0;
            OutputSize(kase, width, kLines, rng, outWidth, outLines);
            GuardedOutput out(OutputFormatOf(kase), outWidth, outLines, 1);
            ScreenPair screens;
            RandomScreens(screens, kase, rng);
            EdgeTables tables(rng);
            std::fill(tables.tables.table3.begin(), tables.tables.table3.end(), uint8_t{1});  // every pattern smooths
            HalftoneSettings settings;
            settings.firstLine = static_cast<int32_t>(rng() % 100);
            settings.iemMethod = 2;
            settings.edgeEnhance = 1;
            settings.patternOpt = 1;
            changed += ExpectSameAsModel(F::kNo, kase, out, in, settings, tables, screens.Set(outWidth, nullptr),
                                         "case " + std::to_string(int(kase)) + " width " + std::to_string(width));
        }
    }
    EXPECT_GT(changed, 0);
}

}  // namespace
}  // namespace tvra::test
