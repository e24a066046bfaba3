// Contrast enhancement of gray pages: the page analysis (block classes, the
// gray gain), the block tone mapping and the gray band kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

#include "colour/ibce_page_analysis.h"
#include "colour/ibce_tables.h"
#include "colour/ibce_tone_mapping.h"
#include "colour/image_processing_converters.h"
#include "colour_fixtures.h"
#include "interface/conversion_options.h"
#include "interface/pixel_format.h"
#include "interface/service_entries.h"

namespace tvra {
namespace {

struct PageImage {
    std::vector<uint8_t> pixels;
    IbcePageImage image{};
    PageImage(int32_t format, int32_t width, int32_t lines, int bytesPerPixel) {
        pixels.assign(size_t(width) * lines * bytesPerPixel, 255);
        image.format = format;
        image.width = width;
        image.lines = lines;
        image.bytesPerLine = width * bytesPerPixel;
        image.data = pixels.data();
    }
    uint8_t* Pixel(int x, int y) { return &pixels[(size_t(y) * image.width + x) * (image.bytesPerLine / image.width)]; }
};

TEST(IbceTables, FollowTheirFormulas) {
    for (int k = 1; k < 256; ++k) {
        const bool tuned = k == 29 || k == 35 || k == 41 || k == 44 || k == 49 || k == 73 || k == 145 || k == 218;
        if (!tuned) {
            EXPECT_EQ(IbceReciprocalTable()[k], std::lround(65536.0 / k)) << k;
        }
        EXPECT_EQ(IbceLowerCurve()[k], std::lround(4096 * std::pow(k / 255.0, 1.4))) << k;
        EXPECT_EQ(IbceUpperCurve()[k], std::lround(4096 * std::pow(k / 255.0, 1 / 1.4))) << k;
        if (k >= 63) {
            EXPECT_EQ(IbceShadowCurve()[k], k);
        }
    }
    // The gain tables pass through their points and lie on straight lines
    // between them.
    const std::pair<int, int> luma[] = {{0, 1024}, {16, 1024}, {32, 1032}, {64, 1072}, {96, 1064},
                                        {128, 1052}, {192, 1035}, {253, 1024}, {255, 1024}};
    const std::pair<int, int> chroma[] = {{0, 1024}, {12, 1176}, {16, 1159}, {32, 1119}, {48, 1097},
                                          {64, 1081}, {128, 1044}, {253, 1024}, {255, 1024}};
    for (const auto& [table, points] : {std::pair{&IbceLumaGainTable(), std::span(luma)},
                                        std::pair{&IbceChromaGainTable(), std::span(chroma)}}) {
        for (size_t k = 0; k + 1 < points.size(); ++k) {
            const auto [x0, y0] = points[k];
            const auto [x1, y1] = points[k + 1];
            for (int x = x0; x <= x1; ++x) {
                EXPECT_LE(std::abs((*table)[x] - (y0 + double(y1 - y0) * (x - x0) / (x1 - x0))), 0.5) << x;
            }
        }
    }
    EXPECT_EQ(IbceReciprocalTable()[0], 65536);
    EXPECT_EQ(IbceReciprocalTable()[29], 2259);
    EXPECT_EQ(IbceReciprocalTable()[218], 300);
    EXPECT_EQ(IbceShadowCurve()[62], 63);
    EXPECT_EQ(IbceShadowCurve()[35], 42);
}

// The gray gain from the brightest luma below 254: 250 gives 65536 / 250;
// 200 would give 327 and is limited to 270; a white page has the luma
// maximum 2 and the limit. A white page's blocks all hold 0x81 and none
// takes part.
TEST(IbceAnalysis, GrayGainFromTheBrightestLuma) {
    for (const auto& [level, gain] : {std::pair{250, 262}, std::pair{200, 270}, std::pair{255, 270}}) {
        PageImage page(kGray8, 40, 24, 1);
        std::fill(page.pixels.begin(), page.pixels.end(), uint8_t(level));
        page.pixels[5] = 10;
        ColorConversionState state;
        EXPECT_EQ(AnalyzeIbcePageGray(state, &page.image, 16), 1);
        ASSERT_TRUE(state.ibceStatistics) << level;
        const IbceStatistics& s = *state.ibceStatistics;
        EXPECT_EQ(s.grayGain, gain) << level;
        EXPECT_EQ(s.blocksAcross, 5);
        EXPECT_EQ(s.blocksDown, 3);
        EXPECT_EQ(s.cellShift, 7);
        EXPECT_EQ(s.mappingOff, 0);
        if (level == 255) {
            for (size_t i = 0; i < s.Blocks(); ++i) {
                EXPECT_EQ(s.Plane(kIbceHalfMaximum)[i], i == 1 ? 0x85 : 0x81) << i;  // the dark pixel's block
                EXPECT_NE(s.Plane(kIbceBlockClass)[i], 0) << i;
            }
        }
    }
}

// A checkerboard of two grays takes part everywhere; a block holding 31
// skin pixels is a skin block and marks its four neighbours, with 30 it
// takes part like the rest.
TEST(IbceAnalysis, ThirtyOneSkinPixelsMakeASkinBlock) {
    for (const int skinPixels : {31, 30}) {
        PageImage page(kRgb24, 40, 40, 3);
        int placed = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                uint8_t* p = page.Pixel(x, y);
                const bool light = (x + y) % 2 != 0;
                const bool inBlock = x >= 12 && x < 20 && y >= 12 && y < 20;
                if (light && inBlock && placed < skinPixels) {
                    p[0] = 200, p[1] = 150, p[2] = 120;
                    ++placed;
                } else {
                    p[0] = p[1] = p[2] = light ? 163 : 60;
                }
            }
        }
        ColorConversionState state;
        AnalyzeIbcePageGray(state, &page.image, 8);
        ASSERT_TRUE(state.ibceStatistics);
        const IbceStatistics& s = *state.ibceStatistics;
        EXPECT_EQ(s.cellShift, 6);
        const uint8_t* classes = s.Plane(kIbceBlockClass);
        for (int by = 0; by < 5; ++by) {
            for (int bx = 0; bx < 5; ++bx) {
                const bool border = bx == 0 || by == 0 || bx == 4 || by == 4;
                const bool centre = bx == 2 && by == 2;
                const bool neighbour = std::abs(bx - 2) + std::abs(by - 2) == 1;
                int expected = border ? 1 : 0;
                if (skinPixels == 31 && centre) expected = 2;
                if (skinPixels == 31 && neighbour) expected = 7;
                EXPECT_EQ(classes[by * 5 + bx], expected) << skinPixels << " block " << bx << "," << by;
            }
        }
    }
}

// Images too small for the reflection are read inside; unusable images
// leave no statistics (and free the old ones); the notice reports 1.
TEST(IbceAnalysis, SmallAndUnusableImages) {
    ColorConversionState state;
    for (int32_t format : {kGray8, kRgb24}) {
        for (int w = 1; w <= 4; ++w) {
            for (int h = 1; h <= 4; ++h) {
                PageImage page(format, w, h, format == kGray8 ? 1 : 3);
                std::fill(page.pixels.begin(), page.pixels.begin() + (format == kGray8 ? 1 : 3), uint8_t{90});
                EXPECT_EQ(AnalyzeIbcePageGray(state, &page.image, 16), 1);
                ASSERT_TRUE(state.ibceStatistics) << w << "x" << h;
                EXPECT_EQ(state.ibceStatistics->Blocks(), 1u);
                EXPECT_EQ(state.ibceStatistics->Plane(kIbceDarkest)[0], 90) << w << "x" << h;
            }
        }
    }
    PageImage good(kGray8, 16, 16, 1);
    const struct {
        const char* what;
        void (*spoil)(IbcePageImage&);
    } cases[] = {
        {"no data", [](IbcePageImage& i) { i.data = nullptr; }},
        {"no width", [](IbcePageImage& i) { i.width = 0; }},
        {"no lines", [](IbcePageImage& i) { i.lines = -1; }},
        {"short lines", [](IbcePageImage& i) { i.bytesPerLine = 15; }},
        {"cmyk", [](IbcePageImage& i) { i.format = kCmyk32; }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(AnalyzeIbcePageGray(state, &good.image, 16), 1);
        ASSERT_TRUE(state.ibceStatistics);
        IbcePageImage spoilt = good.image;
        c.spoil(spoilt);
        EXPECT_EQ(AnalyzeIbcePageGray(state, &spoilt, 16), 1) << c.what;
        EXPECT_FALSE(state.ibceStatistics) << c.what;
    }
}

// Statistics with every block set by hand.
IbceStatistics Statistics(int across, int down, uint8_t half, uint8_t darkest, uint8_t mean, uint8_t cls) {
    IbceStatistics s;
    s.blocksAcross = across;
    s.blocksDown = down;
    s.planes.reset(new uint8_t[4 * s.Blocks()]);
    std::fill(s.Plane(kIbceHalfMaximum), s.Plane(kIbceHalfMaximum) + s.Blocks(), half);
    std::fill(s.Plane(kIbceDarkest), s.Plane(kIbceDarkest) + s.Blocks(), darkest);
    std::fill(s.Plane(kIbceMean), s.Plane(kIbceMean) + s.Blocks(), mean);
    std::fill(s.Plane(kIbceBlockClass), s.Plane(kIbceBlockClass) + s.Blocks(), cls);
    return s;
}

// With every block left out (a 9 x 9 image has only border blocks, and
// blocks outside the grid count as left out) every level comes back.
TEST(IbceToneMapping, BlocksLeftOutReturnEveryLevel) {
    PageImage page(kGray8, 9, 9, 1);
    for (size_t i = 0; i < page.pixels.size(); ++i) page.pixels[i] = uint8_t(i * 7);
    ColorConversionState state;
    AnalyzeIbcePageGray(state, &page.image, 16);
    ASSERT_TRUE(state.ibceStatistics);
    IbceToneMapping mapping(*state.ibceStatistics);
    for (const int64_t y : {0, 50, 127, 128, 300, 5000}) {
        mapping.SetLine(y);
        for (const int32_t x : {0, 64, 130, 255, 9000}) {
            for (int v = 0; v < 256; ++v) ASSERT_EQ(mapping.MapGray(x, v), v) << x << " " << y;
            int32_t rgb[3] = {40, 90, 200};
            mapping.MapColour(x, rgb);
            EXPECT_EQ(rgb[0], 40);
            EXPECT_EQ(rgb[2], 200);
        }
    }
}

// A pixel on a block centre takes that block's proposal alone: the level
// stretched about the block's mean by the upper or lower curve, strength
// 25 (mean 120), or 30 with a mean below 60 in both directions.
TEST(IbceToneMapping, ProposalOfTheBlockAtItsCentre) {
    const struct {
        uint8_t half, darkest, mean;
        int v, strength;
    } cases[] = {{100, 40, 120, 180, 25}, {100, 40, 120, 70, 25}, {60, 20, 50, 30, 30}, {60, 20, 50, 90, 30}};
    for (const auto& c : cases) {
        const IbceStatistics s = Statistics(3, 3, c.half, c.darkest, c.mean, 0);
        const int lo = c.darkest * 3 / 4, hi = std::min(255, c.half * 10 / 4), mid = c.mean;
        double m;
        if (c.v > mid) {
            const int t = std::min(255, (c.v - mid) * IbceReciprocalTable()[hi - mid] >> 8);
            m = ((IbceUpperCurve()[t] * (hi - mid)) >> 12) + mid;
        } else {
            const int t = std::min(255, (c.v - lo) * IbceReciprocalTable()[mid - lo] >> 8);
            m = ((IbceLowerCurve()[t] * (mid - lo)) >> 12) + lo;
        }
        const int p = int(std::floor((m - c.v) * c.strength / 16.0)) + c.v + (IbceShadowCurve()[c.v] - c.v);
        const int k = (p * IbceReciprocalTable()[c.v] + 32) >> 6;
        IbceToneMapping mapping(s);
        mapping.SetLine(128);
        EXPECT_EQ(mapping.MapGray(128, c.v), std::clamp((k * c.v + 512) >> 10, 0, 255)) << c.v;
    }
    // Blocks of an analysis that failed (all planes 0) propose the shadow
    // curve's level.
    const IbceStatistics zero = Statistics(3, 3, 0, 0, 0, 0);
    IbceToneMapping mapping(zero);
    mapping.SetLine(0);
    const int k = (IbceShadowCurve()[20] * IbceReciprocalTable()[20] + 32) >> 6;
    EXPECT_EQ(mapping.MapGray(0, 20), (k * 20 + 512) >> 10);
}

// The gray kernel: without statistics every level is copied; with
// statistics whose blocks are all left out and sharpening off only the
// gain applies; the GRAYE16 member reads the gray byte.
TEST(IbceGrayKernel, GainAndCopy) {
    std::vector<uint8_t> gray(5 * 20 * 3), grayE(2 * gray.size(), 0x77);
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = grayE[2 * i] = uint8_t(i % 2 ? 255 : 30 + i);
    for (const bool withE : {false, true}) {
        BandDescriptor in{};
        in.format = withE ? kGrayE16 : kGray8;
        in.width = 20;
        in.lines = 15;
        in.bytesPerLine = withE ? 40 : 20;
        in.data = withE ? grayE.data() : gray.data();
        in.bufferSize = in.bytesPerLine * in.lines;
        in.contextAbove = in.contextBelow = 5;
        const BandContextKernel kernel = withE ? &EnhanceGrayIbceE16 : &EnhanceGrayIbce8;
        for (const bool statistics : {false, true}) {
            ColorConversionState state;
            if (statistics) {
                state.ibceStatistics = std::make_unique<IbceStatistics>(Statistics(2, 2, 100, 0, 50, 1));
                state.ibceStatistics->grayGain = 270;
                state.ibceStatistics->sharpenOff = 1;
            }
            test::TestBand out(kGray8, 20, 5);
            ASSERT_EQ(kernel(in, out.band, state, {.resolutionClass = 1}), 1);
            for (int i = 0; i < 100; ++i) {
                const int v = gray[100 + i];
                const int expected = v == 255 ? 255 : statistics ? std::min(255, (v * 270 + 128) >> 8) : v;
                ASSERT_EQ(out.buffer[i], expected) << i;
            }
        }
    }
}

// The page notice runs the gray analysis with contrast enhancement: 1 and
// statistics in the state; without it 0. Release frees the statistics.
TEST(IbceGrayKernel, PageNoticeAnalysesThePage) {
    for (const int32_t mode : {kRgbipIbce, kRgbipOff}) {
        ServiceSlot slot;
        slot.options[1] = mode;
        ConversionOptions options;
        options.inputFormat = options.outputFormat = kGray8;
        options.resolutionClass = 1;
        StageDescriptor stage;
        stage.pipelineInput = stage.requestedFormat = kGray8;
        ServiceContext context;
        context.slot = &slot;
        context.options = &options;
        context.stage = &stage;
        ASSERT_EQ(ColorConversionService(kCommandCreate, nullptr, nullptr, &context), 1);
        ColorConversionService(kCommandInitializeConversion, nullptr, nullptr, &context);
        EXPECT_EQ(stage.stageParam, mode == kRgbipIbce ? 16 : 0);
        PageImage page(kGray8, 16, 16, 1);
        std::fill(page.pixels.begin(), page.pixels.end(), uint8_t{250});
        EXPECT_EQ(ColorConversionService(kCommandStartPage, &page.image, nullptr, &context), mode == kRgbipIbce ? 1 : 0);
        const auto* state = static_cast<const ColorConversionState*>(slot.state);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->ibceStatistics != nullptr, mode == kRgbipIbce);
        if (state->ibceStatistics) {
            EXPECT_EQ(state->ibceStatistics->grayGain, 262);
        }
        EXPECT_EQ(ColorConversionService(kCommandRelease, nullptr, nullptr, &context), 1);
    }
}

}  // namespace
}  // namespace tvra
