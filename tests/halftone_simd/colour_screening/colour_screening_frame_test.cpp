// Every SSE2 colour screening kernel against the per-pixel model on random
// bands: widths 1 to 33, 80 and 4960 (the right-edge block included),
// random tags, plane-blank words, first lines, object bytes, unsorted
// thresholds in cells 5 and 24 wide, and the C and M cap step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "halftone/setup/dither_objects.h"
#include "halftone_simd/colour_screening/colour_screening_fixture.h"
#include "halftone_simd/colour_screening/colour_screening_kernels.h"

namespace tvra::test {
namespace {

// Screens random bands with each kernel in kColourKernelCases and with a per-pixel model, then
// requires equal return values, equal output bytes and intact guards. FillRandom draws levels,
// tags and object bytes, OutputSizes picks an output size to suit the family, and the test copies
// the prepared output for the model before the kernel writes to it. One generator with a fixed
// seed feeds these steps in turn, so a failure repeats, and an added or moved draw changes all
// later bands.
constexpr uint8_t kObjects[] = {0xFF, 0x3F, 0x7F, 0x37, 0xB7, 0x3D, 0x3E, 0x01, 0x00};

// Runs of white, flat, noise, ramps and dark dots; object bytes in runs of
// one kind or mixed.
void FillRandom(PlanarInput& in, std::mt19937& rng) {
    // Context lines are filled too: with 2 lines above and 1 below 4 own lines, y runs from -2 to
    // 4.
    for (int32_t y = -in.above; y < in.rows - in.above; ++y) {
        in.Tag(y) = rng() % 6 == 0 ? 0 : 4;
        for (int32_t x = 0; x < in.width;) {
            // A run is 1 to 20 pixels, cut at the line's end; it is at least 1, so the loop over x
            // always advances.
            const int32_t run = std::min<int32_t>(1 + static_cast<int32_t>(rng() % 20), in.width - x);
            const uint32_t kind = rng() % 6;
            uint8_t flat[4];
            for (auto& f : flat) f = static_cast<uint8_t>(rng());
            const uint32_t whitePlanes = rng() % 16;
            const uint8_t object = kObjects[rng() % std::size(kObjects)];
            const bool mixed = rng() % 3 == 0;
            for (int32_t i = 0; i < run; ++i) {
                for (int p = 0; p < 4; ++p) {
                    uint8_t v = 255;
                    if (kind == 1) v = flat[p];
                    if (kind == 2) v = static_cast<uint8_t>(rng());
                    // A run of 5 gives 0, 51, 102, 153, 204; the ramp never reaches 255.
                    if (kind == 3) v = static_cast<uint8_t>(i * 255 / run);
                    if (kind == 4) v = rng() % 2 ? 0 : 255;
                    if (kind == 5) v = static_cast<uint8_t>(rng() % 40);
                    // Bit p blanks plane p for the whole run whatever its kind, so 5 leaves planes
                    // 0 and 2 at 255.
                    in.Level(p, x + i, y) = (whitePlanes >> p & 1) ? 255 : v;
                }
                in.Object(x + i, y) = mixed ? kObjects[rng() % std::size(kObjects)] : object;
            }
            x += run;
        }
    }
}

struct Sizes {
    int32_t outWidth, outLines;
};

// The first matching flag decides, so a family with both twoLines and twoWide gets its lines
// doubled as well. Halving rounds down: 5 input lines give 2 output lines.
Sizes OutputSizes(const reference::Family& f, int32_t width, int32_t lines, std::mt19937& rng) {
    const int32_t extra = static_cast<int32_t>(rng() % 2);
    if (f.halfHeight) return {width + extra, lines / 2};
    if (f.twoLines) return {2 * width + extra, 2 * lines + extra};
    if (f.twoWide) return {2 * width + extra, lines};
    if (f.levels == 15) {
        // KCMY4X4 takes any size: narrower, and fewer lines, too.
        const int32_t narrower = static_cast<int32_t>(rng() % 3) * (width > 2);
        return {width + extra - narrower, 1 + static_cast<int32_t>(rng() % lines)};
    }
    return {width + extra, lines};
}

TEST(SSE2ColourScreening, EveryKernelMatchesThePerPixelModelOnRandomBands) {
    std::mt19937 rng(2324);
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 33; ++w) widths.push_back(w);
    widths.push_back(80);
    widths.push_back(4960);
    int runs = 0, inked = 0;
    for (const ColourKernelCase& c : kColourKernelCases) {
        for (int32_t width : widths) {
            for (int round = 0; round < 2; ++round) {
                int32_t lines = width > 1000 ? 4 : 2 + static_cast<int32_t>(rng() % 7);
                // Only 3 is raised, to 4; 5 and 7 stay odd, so half-height kernels also meet an
                // unpaired last line.
                if (c.family.halfHeight && lines % 2 == 1 && lines < 5) lines += 1;
                const int32_t above = static_cast<int32_t>(rng() % 3), below = static_cast<int32_t>(rng() % 3);
                PlanarInput in(width, lines, above, below, static_cast<int32_t>(rng() % 5));
                FillRandom(in, rng);
                const Sizes sizes = OutputSizes(c.family, width, lines, rng);
                PlanarOutput out(c.format, sizes.outWidth, sizes.outLines, static_cast<int32_t>(rng() % 3));
                // Now and then an output that is not blank: bits the kernel
                // must not write keep whatever they hold.
                if (rng() % 3 == 0) {
                    for (int32_t i = 0; i < out.d.bufferSize; ++i) out.d.data[i] = static_cast<uint8_t>(rng());
                }
                out.side.kEmpty = rng() % 8 == 0;
                out.side.cEmpty = rng() % 8 == 0;
                out.side.mEmpty = rng() % 8 == 0;
                out.side.yEmpty = rng() % 8 == 0;
                ColourScreens screens;
                // A cell 5 wide changes phase from one 16-pixel step to the next: column 16 falls
                // on cell column 1, column 32 on 2.
                screens.Random(c.family.levels, rng, {{5, 3}, {24, 4}, {5, 1}, {24, 7}});
                const ScreenSet set = screens.Set(sizes.outWidth, c.rule == R::kNone ? nullptr : in.ObjectPlane());
                HalftoneSettings settings;
                settings.firstLine = static_cast<int32_t>(rng() % 50) - 5;
                uint8_t params[11] = {1, 1};
                for (int i = 2; i < 11; ++i) params[i] = static_cast<uint8_t>(i < 5 ? rng() : rng() % 17);
                CSSE2MultiLevelColorDitherExObj dither;
                dither.iemParams = params;
                // The draw happens only for families with caps, because && stops early for the
                // others.
                settings.iemParam0 = c.family.caps && rng() % 2;
                // Copied after the random fill and the empty flags, so both sides start from the
                // same bytes; the copy has its own side record.
                PlanarOutput model = out;
                const std::string what = std::string(c.name) + " width " + std::to_string(width) + " lines " +
                                         std::to_string(lines) + " out " + std::to_string(sizes.outWidth) + "x" +
                                         std::to_string(sizes.outLines);
                const int32_t got = c.kernel(&out.d, &in.d, &dither, &settings, &set);
                // The kernel always receives params through dither, while the model gets them only
                // when iemParam0 is set, so a kernel that applied them regardless would differ.
                const int32_t want = reference::ScreenBand(c.family, c.rule, model.d, in.d, settings, set,
                                                           settings.iemParam0 != 0 ? params : nullptr);
                ASSERT_EQ(got, want) << what;
                ASSERT_EQ(out.Band(), model.Band()) << what;
                ASSERT_TRUE(out.GuardsKept()) << what;
                ++runs;
                inked += got;
            }
        }
    }
    // 35 widths are 1 to 33, 80 and 4960, with two rounds each.
    EXPECT_EQ(runs, static_cast<int>(std::size(kColourKernelCases)) * 35 * 2);
    // A kernel and a model that both returned 0 would agree, so the sum of the results must show
    // that enough bands did real work.
    EXPECT_GT(inked, runs / 2);
}

}  // namespace
}  // namespace tvra::test
