// The tone and colour adjustments and the black optimisation on single
// bytes, nodes and whole tables, the loaders' white node and gray entry 255,
// and saturation against a floating-point HSV model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "colour/adjustment_curves.h"
#include "colour/adjustment_service.h"
#include "colour/builtin_colour_tables.h"
#include "colour/colour_table_loaders.h"
#include "adjustment_fixtures.h"

namespace tvra {
namespace {

using test::Tones;

ConversionOptions Options(const Tones& tones) { return test::ToneOptions(tones); }

// The identity curve through the gray adjustments of `tones`.
ToneCurve GrayCurve(const Tones& tones) {
    ToneCurve curve = IdentityCurve();
    CAdjustmentService service;
    // The set-up must report a change, so brightness and contrast both at 50 would fail here.
    EXPECT_TRUE(service.SetupGray(Options(tones)));
    EXPECT_EQ(service.AdjustGrayTable(curve.data()), 256);
    return curve;
}

// A table whose every node holds `node`.
std::vector<uint8_t> FlatTable(std::array<uint8_t, 4> node) {
    std::vector<uint8_t> table(kCmykLutBytes);
    // Four bytes are written per step, so the table size has to be a multiple of 4.
    for (size_t n = 0; n < table.size(); n += 4) std::copy(node.begin(), node.end(), &table[n]);
    return table;
}

std::array<uint8_t, 4> NodeAt(const std::vector<uint8_t>& table, int i, int j, int k) {
    // The first index varies slowest: node (8, 8, 8) is number 2456 and starts at byte 9824, and
    // the last node (16, 16, 16) starts at byte 19648.
    const size_t at = 4 * ((i * 17 + j) * 17 + k);
    return {table[at], table[at + 1], table[at + 2], table[at + 3]};
}

TEST(AdjustmentService, ContrastAndBrightnessOnTheGrayCurve) {
    // At contrast 0, t = (255 x 400 + 200 x in) / 1000 and out = (600 x t + 400 x in) / 1000, both
    // truncated: in 0 gives t 102 and out 61, in 255 gives t 153 and out 193. Brightness 75 lies
    // halfway between the identity and the lightening curve, (100 + 161) / 2 = 130. The last case
    // feeds that 130 into the contrast step and expects 128, so brightness has to come first.
    const struct {
        Tones tones;
        int in, out;
    } cases[] = {
        {{.contrast = 0}, 0, 61},
        {{.contrast = 0}, 255, 193},
        {{.contrast = 100}, 64, 33},
        {{.contrast = 100}, 0, 0},  // t below 0 is held at 0
        {{.brightness = 75}, 100, 130},
        {{.brightness = 75, .contrast = 0}, 100, (600 * ((255 * 400 + 200 * 130) / 1000) + 400 * 130) / 1000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GrayCurve(c.tones)[c.in], c.out) << c.tones.brightness << " " << c.tones.contrast << " " << c.in;
    }
    // The ends of the brightness scale give the fixed curves themselves.
    EXPECT_EQ(GrayCurve({.brightness = 100}), kLighteningCurve);
    EXPECT_EQ(GrayCurve({.brightness = 0}), kDarkeningCurve);
    // Single values pin the constant tables themselves, since the comparisons above would still
    // pass if a table and the result changed together.
    EXPECT_EQ(kLighteningCurve[100], 161);
    EXPECT_EQ(kDarkeningCurve[254], 233);
    EXPECT_EQ(kBlackCurve[157], 114);
}

// Beyond 0 to 100 the settings act as their limit: without the limit the
// per-mille amounts leave their range and the bytes wrap.
TEST(AdjustmentService, ToneSettingsOutsideTheirRangeActAsTheLimit) {
    EXPECT_EQ(GrayCurve({.brightness = 150}), GrayCurve({.brightness = 100}));
    EXPECT_EQ(GrayCurve({.brightness = -7}), GrayCurve({.brightness = 0}));
    EXPECT_EQ(GrayCurve({.contrast = 1 << 30}), GrayCurve({.contrast = 100}));
    EXPECT_EQ(GrayCurve({.contrast = -(1 << 30)}), GrayCurve({.contrast = 0}));

    const auto colour = [](const Tones& tones) {
        std::vector<uint8_t> table(DefaultCmykTable().begin(), DefaultCmykTable().end());
        CAdjustmentService service;
        EXPECT_TRUE(service.SetupColor(Options(tones)));
        service.AdjustColorTable(table.data());
        return table;
    };
    // Each of the four colour settings needs its own limit; one left unlimited would make the
    // whole tables differ.
    EXPECT_EQ(colour({.saturation = 900, .rc = 101, .gm = -1, .by = 1 << 30}),
              colour({.saturation = 100, .rc = 100, .gm = 0, .by = 100}));
}

TEST(AdjustmentService, SetUpsReportWhetherAnythingChanges) {
    // One service runs through all the steps in order, so each set-up is also tested against what
    // the one before it left behind.
    CAdjustmentService service;
    EXPECT_FALSE(service.SetupColor(Options({})));
    EXPECT_FALSE(service.Settings().has_value());
    EXPECT_FALSE(service.SetupGray(Options({.saturation = 0, .rc = 10})))
        << "gray curves take brightness and contrast only";
    EXPECT_TRUE(service.SetupColor(Options({.by = 49})));
    EXPECT_TRUE(service.Settings()->balanceOn);
    EXPECT_FALSE(service.SetupColor(Options({})));
    EXPECT_FALSE(service.Settings().has_value()) << "a set-up frees the settings it held";
    uint8_t curve[256] = {};
    // With no settings held both adjustments return 0, and the colour one has to do so before it
    // touches its null table.
    EXPECT_EQ(service.AdjustGrayTable(curve), 0);
    EXPECT_EQ(service.AdjustColorTable(nullptr), 0);

    ASSERT_TRUE(service.SetupColor(Options({.contrast = 40})));
    const AdjustmentSettings& s = *service.Settings();
    EXPECT_TRUE(s.contrastOn);
    EXPECT_FALSE(s.brightnessOn || s.saturationOn || s.balanceOn);
    EXPECT_EQ(s.contrast, 80);
    EXPECT_EQ(s.balanceFactors, (std::array<int32_t, 6>{})) << "balance factors are not computed";
}

TEST(AdjustmentService, SaturationAndColourBalanceOnNodes) {
    // For colour balance the chroma comes from the node's grid position, not from its bytes: the
    // same three bytes of 155 give different results at (8, 8, 8), (8, 0, 0) and (16, 0, 4). The
    // factors are applied one at a time with truncation: ink 100 becomes 84 and then 70, which is
    // byte 185, while a single division at the end would give 71 and byte 184. The fourth byte
    // stays as it was in every case.
    const struct {
        const char* what;
        Tones tones;
        std::array<int, 3> grid;
        std::array<uint8_t, 4> node, expected;
    } cases[] = {
        // Inks (200, 100, 100): S 500, S' 100, inks (200, 180, 180).
        {"less saturation", {.saturation = 0}, {8, 8, 8}, {55, 155, 155, 9}, {55, 75, 75, 9}},
        {"gray stays gray", {.saturation = 100}, {8, 8, 8}, {90, 90, 90, 9}, {90, 90, 90, 9}},
        // dR = 156: c x 844 x 844 / 10^6, m and y x 1156 / 1000.
        {"neutral node, full balance", {.rc = 100}, {8, 8, 8}, {155, 155, 155, 7}, {185, 140, 140, 7}},
        {"pure primary, no balance", {.rc = 100}, {16, 0, 4}, {155, 155, 155, 7}, {155, 155, 155, 7}},
        // chroma 128: (127 x 70 + 128 x 100) / 255 = 85 of cyan.
        {"half chroma, half balance", {.rc = 100}, {8, 0, 0}, {155, 155, 155, 7}, {170, 148, 148, 7}},
        // Full inks are taken as 254: magenta 254 x 1156 x 1156 / 10^6 held at
        // 255, cyan and yellow 254 x 844 / 1000.
        {"green balance on full inks", {.gm = 0}, {8, 8, 8}, {0, 0, 0, 0}, {41, 0, 41, 0}},
    };
    for (const auto& c : cases) {
        // The adjustment works in place, so each case needs a fresh table.
        std::vector<uint8_t> table = FlatTable(c.node);
        CAdjustmentService service;
        ASSERT_TRUE(service.SetupColor(Options(c.tones))) << c.what;
        EXPECT_EQ(service.AdjustColorTable(table.data()), 19658) << c.what;
        EXPECT_EQ(NodeAt(table, c.grid[0], c.grid[1], c.grid[2]), c.expected) << c.what;
    }
}

// Saturation follows the usual HSV model of the three ink amounts, in
// integers; computed here in floating point, the two agree within two
// levels, for ink triples on a step of 5 and settings across the range.
TEST(AdjustmentService, SaturationFollowsTheHsvModel) {
    // The largest ink is the value v, and the hue, which stays fixed, picks the row that puts v,
    // p, q and t back in ink order. Only the saturation is scaled.
    const auto model = [](const double ink[3], double factor, double out[3]) {
        const double v = std::max({ink[0], ink[1], ink[2]});
        const double d = v - std::min({ink[0], ink[1], ink[2]});
        // Equal inks have no hue, and leaving here also avoids dividing by d, or by v when all
        // inks are 0.
        if (d == 0) {
            out[0] = out[1] = out[2] = v;
            return;
        }
        double h;  // in sixths of a turn
        if (ink[0] >= ink[1] && ink[0] >= ink[2]) {
            h = (ink[1] - ink[2]) / d;
        } else if (ink[1] >= ink[2]) {
            h = (ink[2] - ink[0]) / d + 2;
        } else {
            h = (ink[0] - ink[1]) / d + 4;
        }
        // The hue is negative when the first ink is largest and the second is below the third:
        // inks (200, 100, 150) give -0.5, which becomes 5.5 and selects the last row, {v, p, q}.
        if (h < 0) h += 6;
        // Without the cap at 1, a raised saturation would make p negative.
        const double s = std::min(d / v * factor, 1.0);
        const int sector = static_cast<int>(h);
        const double r = h - sector;
        const double p = v * (1 - s), q = v * (1 - s * r), t = v * (1 - s * (1 - r));
        const double rows[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        std::copy(rows[sector % 6], rows[sector % 6] + 3, out);
    };
    int worst = 0;
    // 49 and 51 test the smallest change on either side of neutral, next to the steps of 5.
    std::vector<int> settings = {49, 51};
    for (int n = 0; n <= 100; n += 5) settings.push_back(n);
    for (const int n : settings) {
        // The two slopes meet at setting 50 with factor 1000, which is no change; setting 0 gives
        // 200 and setting 100 gives 2000.
        const int32_t factor = n > 50 ? 20 * n : 16 * n + 200;
        for (int a = 0; a < 256; a += 5) {
            for (int b = 0; b < 256; b += 5) {
                for (int c = 0; c < 256; c += 5) {
                    uint8_t node[4] = {uint8_t(255 - a), uint8_t(255 - b), uint8_t(255 - c), 0};
                    // Calling the step directly lets setting 50 be tested too, although a set-up
                    // with only neutral tones reports nothing to do.
                    CAdjustmentService::ApplySaturation(node, factor);
                    const double ink[3] = {double(a), double(b), double(c)};
                    double expected[3];
                    model(ink, factor / 1000.0, expected);
                    for (int k = 0; k < 3; ++k) {
                        const int error = std::abs(int(255 - node[k]) - int(std::lround(expected[k])));
                        worst = std::max(worst, error);
                        ASSERT_LE(error, 2) << "setting " << n << " inks " << a << " " << b << " " << c;
                    }
                }
            }
        }
    }
    // A worst error of 0 would mean that the integer steps no longer truncate or that the
    // comparison has stopped measuring anything.
    EXPECT_GE(worst, 1) << "the integer steps truncate";
}

TEST(AdjustmentService, BlackOptimisationByChroma) {
    // Node bytes (140, 168, 165) and K 255: mean 157, combined black 157.
    const std::array<uint8_t, 4> node{140, 168, 165, 255};
    // One grid step counts as 16 of chroma, so with the default threshold of 34 the nodes at 0, 16
    // and 32 are optimised and the one at 48 is not. The gray case gives (157 x 9 + 114 x 1) / 10
    // = 152, 114 being the black curve's value at 157. In the last case the black sum 4710 - 5100
    // = -390 wraps to 4294966906; a tenth of that is 429496690, whose low byte is 114, where
    // signed division would give 217.
    const struct {
        const char* what;
        std::array<int, 3> grid;
        BlackOptionParams params;
        std::array<uint8_t, 4> expected;
    } cases[] = {
        {"gray: colour removed, black from the mean", {8, 8, 8}, {}, {255, 255, 255, 152}},
        // chroma 16: 4 tenths of the ink kept, 7 tenths of the combined black.
        {"chroma 16", {0, 0, 1}, {}, {209, 220, 219, 182}},
        // chroma 32: 8 tenths kept, 3 tenths mixed.
        {"chroma 32", {0, 2, 0}, {}, {163, 185, 183, 223}},
        {"chroma 48: the black curve only", {3, 0, 0}, {}, {140, 168, 165, 255}},
        {"white node", {16, 16, 16}, {}, {255, 255, 255, 255}},
        {"threshold 0: the black curve only", {8, 8, 8}, {.threshold = 0, .curveWeight = 10}, {140, 168, 165, 255}},
        // (2550 - 115 x 20) / 10 = 25; 255 - 10 x 140 / 10 wraps in 32 bits,
        // and the low 8 bits of the quotients are kept.
        {"parameters above ten wrap in unsigned arithmetic",
         {0, 0, 1},
         {.band2InkKeep = 20, .band2BlackMix = 30, .curveWeight = 0},
         {25, 81, 75, uint8_t((157u * 30u + 255u * (10u - 30u)) / 10u)}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> table = FlatTable(node);
        EXPECT_EQ(CAdjustmentService::OptimizeBlack(c.params, table.data()), 1) << c.what;
        EXPECT_EQ(NodeAt(table, c.grid[0], c.grid[1], c.grid[2]), c.expected) << c.what;
    }
    EXPECT_EQ(CAdjustmentService::OptimizeBlack({}, nullptr), 0);

    // Every black byte starts at 0, so a 255 found below must have been written by the
    // optimisation.
    std::vector<uint8_t> table = FlatTable({0, 0, 0, 0});
    CAdjustmentService::OptimizeBlack({}, table.data());
    // Covers the three faces of the grid where one index is 16; their black byte ends at 255
    // whatever the chroma of the node.
    for (int i = 0; i < 17; ++i) {
        for (int j = 0; j < 17; ++j) {
            EXPECT_EQ(NodeAt(table, 16, i, j)[3], 255);
            EXPECT_EQ(NodeAt(table, i, 16, j)[3], 255);
            EXPECT_EQ(NodeAt(table, i, j, 16)[3], 255);
        }
    }
}

TEST(AdjustmentService, RecordBytesGiveTheParameters) {
    // Eight bytes are passed but only the first six reach the parameters, in this order.
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const BlackOptionParams p = BlackOptionParams::FromBytes(bytes);
    EXPECT_EQ((std::array<int, 6>{p.threshold, p.band3InkKeep, p.band3BlackMix, p.band2InkKeep, p.band2BlackMix,
                                  p.curveWeight}),
              (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    // A null record gives the defaults that the {} cases above rely on: keep 4 and mix 7 at chroma
    // 16, keep 8 and mix 3 at chroma 32.
    const BlackOptionParams d = BlackOptionParams::FromBytes(nullptr);
    EXPECT_EQ((std::array<int, 6>{d.threshold, d.band3InkKeep, d.band3BlackMix, d.band2InkKeep, d.band2BlackMix,
                                  d.curveWeight}),
              (std::array<int, 6>{34, 8, 3, 4, 7, 1}));
}

// The loaders keep white white and gray entry 255 at 255 after adjusting.
TEST(AdjustmentService, LoadersKeepWhite) {
    // Contrast 0 alone would pull 255 down to 193, so white can survive only if the loader keeps
    // it.
    ConversionOptions options = Options({.brightness = 30, .contrast = 0, .saturation = 80, .rc = 60});
    for (const int32_t blackOpt : {0, 1}) {
        options.blackOpt = blackOpt;
        LutSlot slot;
        FillCmykLut(std::nullopt, slot);
        ASSERT_TRUE(slot.IsStandardCmyk());
        EXPECT_EQ(AdjustCmykLut(nullptr, slot, options), 1);
        const std::vector<uint8_t> table(slot.data.get(), slot.data.get() + kCmykLutBytes);
        EXPECT_EQ(NodeAt(table, 16, 16, 16), (std::array<uint8_t, 4>{255, 255, 255, 255})) << blackOpt;
        // The neighbour of the white node has to change, which shows that the adjustment ran and
        // that the exception does not reach past the one node.
        EXPECT_NE(NodeAt(table, 16, 16, 15), (std::array<uint8_t, 4>{255, 255, 255, 255})) << blackOpt;
    }
    options = Options({});
    options.blackOpt = 2;
    LutSlot slot;
    FillCmykLut(std::nullopt, slot);
    // With neutral tones the result 1 can come only from blackOpt, here with the value 2.
    EXPECT_EQ(AdjustCmykLut(nullptr, slot, options), 1) << "black optimisation alone";
    EXPECT_EQ(AdjustCmykLut(nullptr, slot, Options({})), 0) << "nothing to do";

    ToneCurvePtr curve;
    const ConversionOptions gray = Options({.contrast = 0});
    ASSERT_EQ(BuildCurve(nullptr, curve, &gray), 1);
    EXPECT_EQ((*curve)[0], 61);
    // Entry 254 follows the contrast formula, t = 152 and (600 x 152 + 400 x 254) / 1000 = 192,
    // while entry 255 would come to 193 if the loader did not hold it at 255.
    EXPECT_EQ((*curve)[254], 192);
    EXPECT_EQ((*curve)[255], 255);
}

}  // namespace
}  // namespace tvra
