/*
 * Turns the tone settings into per-mille factors and a curve, then rewrites table bytes in place,
 * where 255 means no colorant. A set-up call must come first: it stores the settings, or none when
 * those it reads are all neutral, and the adjust calls then return 0 and change nothing. A colour
 * node passes through saturation, tone map and balance in that order; a gray curve takes the tone
 * map alone. Black optimisation needs no stored settings and goes by each node's grid levels. A
 * second pass over a table would adjust the already adjusted bytes.
 */
#include "colour/adjustment_service.h"

#include <algorithm>

#include "colour/adjustment_curves.h"
#include "interface/conversion_options.h"

namespace tvra {

namespace {

constexpr int32_t kNoChange = 50;
// What AdjustColorTable reports when it ran; its callers do not read it.
constexpr int32_t kColorTableAdjusted = 19658;

// The documented range of the tone settings; outside it the per-mille
// amounts would leave their range and the curves would wrap.
int32_t ToneValue(int32_t n) { return std::clamp(n, 0, 100); }

// Spread of the grid levels: 0 on the neutral axis, 255 for the most saturated inputs. It
// describes the input colour, so earlier changes to the node's bytes do not affect it.
int32_t Chroma(const std::array<int32_t, 3>& levels) {
    const auto [lo, hi] = std::minmax({levels[0], levels[1], levels[2]});
    return hi - lo;
}

// Calls visit(node, levels) for every node of a 17x17x17x4 table in node
// order, the first grid index outermost; `levels` are the node's grid levels.
template <typename Visit>
void ForEachNode(uint8_t* table, Visit visit) {
    uint8_t* node = table;
    for (int i = 0; i < kLutGridPoints; ++i) {
        for (int j = 0; j < kLutGridPoints; ++j) {
            for (int k = 0; k < kLutGridPoints; ++k, node += 4) {
                visit(node, std::array<int32_t, 3>{NodeLevel(i), NodeLevel(j), NodeLevel(k)});
            }
        }
    }
}

// Per mille, truncated towards zero: 100 gives 50 * 800 / 255 = 156 and 0 gives -156, so the
// balance factors stay within 844 to 1156.
int32_t BalanceDelta(int32_t n) { return (ToneValue(n) - kNoChange) * 800 / 255; }

}  // namespace

BlackOptionParams BlackOptionParams::FromBytes(const uint8_t* bytes) {
    if (bytes == nullptr) return {};
    return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]};
}

Hsv RgbToHsv(int32_t a, int32_t b, int32_t c) {
    const int32_t v = std::max({a, b, c});
    int32_t d = v - std::min({a, b, c});
    Hsv hsv;
    hsv.value = v;
    hsv.saturation = v == 0 ? 0 : d * 1000 / v;
    // Grays have no hue; the divisor of 1 avoids a division by zero and yields hue 0. Saturation
    // is already computed from the true difference.
    if (d == 0) d = 1;
    int32_t h;
    if (a >= b && a >= c) {
        h = (b - c) * 1000 / d;
    } else if (b >= c) {
        h = (c - a) * 1000 / d + 2000;
    } else {
        h = (a - b) * 1000 / d + 4000;
    }
    hsv.hue = 60 * h;
    if (hsv.hue < 0) hsv.hue += 360000;
    return hsv;
}

// Inverse of RgbToHsv up to truncation. For (200, 100, 50) the hue is 19980 and the saturation
// 750; here sector 0 and remainder 333 give t = 100 and p = 50, the same triple again.
std::array<int32_t, 3> HsvToRgb(const Hsv& hsv) {
    const int32_t s = hsv.saturation, v = hsv.value;
    const int32_t hh = hsv.hue / 60;
    const int32_t sector = hh / 1000;
    const int32_t r = hh - 1000 * sector;
    const int32_t p = (1000 - s) * v / 1000;
    const int32_t q = (1000 - s * r / 1000) * v / 1000;
    const int32_t t = (1000 - (1000 - r) * s / 1000) * v / 1000;
    switch (sector) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

bool CAdjustmentService::SetupColor(const ConversionOptions& options) {
    settings_.reset();
    const int32_t brightness = ToneValue(options.brightness);
    const int32_t contrast = ToneValue(options.contrast);
    const int32_t saturation = ToneValue(options.saturation);
    AdjustmentSettings s;
    s.brightnessOn = brightness != kNoChange;
    s.contrastOn = contrast != kNoChange;
    s.saturationOn = saturation != kNoChange;
    s.balanceOn = ToneValue(options.rcBalance) != kNoChange || ToneValue(options.gmBalance) != kNoChange ||
                  ToneValue(options.byBalance) != kNoChange;
    if (!s.brightnessOn && !s.contrastOn && !s.saturationOn && !s.balanceOn) return false;
    if (s.brightnessOn) BuildBrightnessCurve(s.brightnessCurve, (brightness - kNoChange) * 20);
    s.contrast = (kNoChange - contrast) * 8;
    // Two slopes that meet at 1000 for 50: 100 doubles the saturation, while 0 still keeps a fifth
    // of it.
    s.saturationFactor = saturation > kNoChange ? 20 * saturation : 16 * saturation + 200;
    if (s.balanceOn) {
        const int32_t dR = BalanceDelta(options.rcBalance);
        const int32_t dG = BalanceDelta(options.gmBalance);
        const int32_t dB = BalanceDelta(options.byBalance);
        s.balanceFactors = {1000 - dR, 1000 + dR, 1000 - dG, 1000 + dG, 1000 - dB, 1000 + dB};
    }
    settings_ = s;
    return true;
}

bool CAdjustmentService::SetupGray(const ConversionOptions& options) {
    settings_.reset();
    const int32_t brightness = ToneValue(options.brightness);
    const int32_t contrast = ToneValue(options.contrast);
    AdjustmentSettings s;
    s.brightnessOn = brightness != kNoChange;
    s.contrastOn = contrast != kNoChange;
    if (!s.brightnessOn && !s.contrastOn) return false;
    if (s.brightnessOn) BuildBrightnessCurve(s.brightnessCurve, (brightness - kNoChange) * 20);
    s.contrast = (kNoChange - contrast) * 8;
    settings_ = s;
    return true;
}

void CAdjustmentService::BuildBrightnessCurve(ToneCurve& curve, int32_t amount) {
    for (int32_t i = 0; i < 256; ++i) {
        int32_t level;
        if (amount > 0) {
            level = (kLighteningCurve[i] * amount + i * (1000 - amount)) / 1000;
        } else {
            // An amount of 0 also comes here and gives the identity.
            level = std::min((i * (1000 + amount) + kDarkeningCurve[i] * -amount) / 1000, 255);
        }
        curve[i] = static_cast<uint8_t>(level);
    }
}

uint8_t CAdjustmentService::ApplyContrast1(uint8_t x, int32_t contrast) {
    // A straight line through mid-scale, steeper when contrast is negative. At -400, x = 100 gives
    // t = 78, and the 60:40 mix with x below gives 86. Clamping before the mix keeps 0 and 255 in
    // place for negative contrast.
    const int32_t t = std::clamp((255 * contrast + 2 * (500 - contrast) * x) / 1000, 0, 255);
    return static_cast<uint8_t>((600 * t + 400 * x) / 1000);
}

void CAdjustmentService::ApplyContrast4(uint8_t* node, int32_t contrast) {
    for (int b = 0; b < 4; ++b) node[b] = ApplyContrast1(node[b], contrast);
}

void CAdjustmentService::ApplySaturation(uint8_t* node, int32_t factor) {
    // The HSV model is applied to ink amounts, not to the stored bytes; K is left alone.
    Hsv hsv = RgbToHsv(255 - node[0], 255 - node[1], 255 - node[2]);
    // Above 1000 the term 1000 - s in HsvToRgb would turn negative.
    hsv.saturation = std::min(hsv.saturation * factor / 1000, 1000);
    std::array<int32_t, 3> ink{hsv.value, hsv.value, hsv.value};
    if (hsv.saturation > 0) ink = HsvToRgb(hsv);
    for (int b = 0; b < 3; ++b) node[b] = static_cast<uint8_t>(255 - ink[b]);
}

void CAdjustmentService::ApplyColorBalance(uint8_t* node, const std::array<int32_t, 3>& levels,
                                           const std::array<int32_t, 6>& f) {
    const int32_t chroma = Chroma(levels);
    const int32_t ink[3] = {255 - node[0], 255 - node[1], 255 - node[2]};
    // Each ink takes its own lowering factor twice and the raising factors of the other two
    // settings once. With rcBalance at 100, a C ink of 200 falls to 168, then 141, while an M ink
    // of 200 rises to 231.
    const int32_t scales[3][4] = {{f[0], f[0], f[3], f[5]}, {f[1], f[2], f[2], f[5]}, {f[1], f[3], f[4], f[4]}};
    for (int b = 0; b < 3; ++b) {
        int32_t scaled = std::min(ink[b], 254);
        for (const int32_t factor : scales[b]) scaled = scaled * factor / 1000;
        scaled = std::min(scaled, 255);
        // The scaled ink counts fully at chroma 0 and fades out towards chroma 255, so balance
        // acts mainly on near-neutral colours.
        node[b] = static_cast<uint8_t>(255 - ((255 - chroma) * scaled + chroma * ink[b]) / 255);
    }
}

// Folds both steps into one look-up per byte. It reads the settings without a check, so callers
// must first make sure they are stored.
ToneCurve CAdjustmentService::ToneMap() const {
    ToneCurve map = IdentityCurve();
    for (uint8_t& level : map) {
        if (settings_->brightnessOn) level = settings_->brightnessCurve[level];
        if (settings_->contrastOn) level = ApplyContrast1(level, settings_->contrast);
    }
    return map;
}

int32_t CAdjustmentService::AdjustColorTable(uint8_t* table) const {
    if (table == nullptr || !settings_) return 0;
    const AdjustmentSettings& s = *settings_;
    const bool toneOn = s.brightnessOn || s.contrastOn;
    const ToneCurve tone = ToneMap();
    ForEachNode(table, [&](uint8_t* node, const std::array<int32_t, 3>& levels) {
        if (s.saturationOn) ApplySaturation(node, s.saturationFactor);
        if (toneOn) {
            // Tone covers K as well, unlike saturation and balance.
            for (int b = 0; b < 4; ++b) node[b] = tone[node[b]];
        }
        if (s.balanceOn) ApplyColorBalance(node, levels, s.balanceFactors);
    });
    return kColorTableAdjusted;
}

int32_t CAdjustmentService::AdjustGrayTable(uint8_t* curve) const {
    if (curve == nullptr || !settings_) return 0;
    const ToneCurve tone = ToneMap();
    // The map acts on the curve's output values, not on its index.
    for (int i = 0; i < 256; ++i) curve[i] = tone[curve[i]];
    return 256;
}

// The parameters are bytes of the colour-table file, so the mixes are
// computed as written, in unsigned 32 bits with the low 8 bits stored:
// parameters up to 10 keep every result within 0 to 255.
int32_t CAdjustmentService::OptimizeBlack(const BlackOptionParams& p, uint8_t* table) {
    if (table == nullptr) return 0;
    const auto keepInk = [](uint8_t* node, uint32_t keep) {
        for (int b = 0; b < 3; ++b) node[b] = static_cast<uint8_t>((2550u - (255u - node[b]) * keep) / 10u);
    };
    const auto mixBlack = [](uint32_t k, uint32_t kc, uint32_t mix) {
        return k > kc ? static_cast<uint8_t>((kc * mix + k * (10u - mix)) / 10u) : static_cast<uint8_t>(k);
    };
    const int32_t threshold = p.threshold;
    const int32_t weight = p.curveWeight;
    ForEachNode(table, [&](uint8_t* node, const std::array<int32_t, 3>& levels) {
        const int32_t chroma = Chroma(levels);
        const int32_t k = node[3];
        const int32_t mean = (node[0] + node[1] + node[2]) / 3;
        // Combined black of K and the mean colour ink, never above k: with k = 200 and mean = 155
        // it is 200 - 78 = 122, which is darker.
        const int32_t kc = k - (255 - mean) * k / 255;
        // Nearest to neutral, black replaces the colour inks entirely; the next two bands do so by
        // degrees. With the default threshold of 34 the bands are chroma 0 to 13, 14 to 23 and 24
        // to 33. In the example above K becomes 122, 145 and 176 in turn. A threshold of 20 or
        // less leaves this first band empty.
        if (chroma < threshold - 20) {
            node[0] = node[1] = node[2] = 255;
            node[3] = static_cast<uint8_t>(std::min(k, kc));
        } else if (chroma < threshold - 10) {
            keepInk(node, p.band2InkKeep);
            node[3] = mixBlack(k, kc, p.band2BlackMix);
        } else if (chroma < threshold) {
            keepInk(node, p.band3InkKeep);
            node[3] = mixBlack(k, kc, p.band3BlackMix);
        }
        node[3] = static_cast<uint8_t>((node[3] * (10 - weight) + kBlackCurve[node[3]] * weight) / 10);
        // Must follow the curve mix, since it overrides it: a node with any input channel at full
        // level carries no black.
        if (std::max({levels[0], levels[1], levels[2]}) == 255) node[3] = 255;
    });
    return 1;
}

}  // namespace tvra
