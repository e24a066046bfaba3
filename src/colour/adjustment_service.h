// The user's tone and colour settings (brightness, contrast, saturation,
// colour balance) and the black optimisation, applied once to a table at
// set-up: to the 17x17x17x4 CMYK tables and to the 256-entry gray curves.
// Bands then go through the adjusted tables. All arithmetic is integer
// arithmetic with fixed divisions, so the adjusted bytes are exact.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "colour/lut_slot.h"

namespace tvra {

struct ConversionOptions;

struct AdjustmentSettings {
    int32_t brightnessOn = 0;
    int32_t contrastOn = 0;
    int32_t saturationOn = 0;
    int32_t balanceOn = 0;
    ToneCurve brightnessCurve{};
    int32_t contrast = 0;            // (50 - N_CONTRAST) x 8
    int32_t saturationFactor = 1000;  // per mille
    std::array<int32_t, 6> balanceFactors{};  // per mille
};

// Six bytes of a black-option record of the colour-table file.
struct BlackOptionParams {
    uint8_t threshold = 34;      // chroma threshold T
    uint8_t band3InkKeep = 8;    // tenths of colour ink kept, chroma T-10 to T-1
    uint8_t band3BlackMix = 3;   // tenths of combined black mixed in, same chroma
    uint8_t band2InkKeep = 4;    // the same for chroma T-20 to T-11
    uint8_t band2BlackMix = 7;
    uint8_t curveWeight = 1;     // tenths of the black curve mixed into every node

    static BlackOptionParams FromBytes(const uint8_t* bytes);
};

// Hue in thousandths of a degree, saturation in per mille, value 0 to 255.
struct Hsv {
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t value = 0;
};
Hsv RgbToHsv(int32_t a, int32_t b, int32_t c);
std::array<int32_t, 3> HsvToRgb(const Hsv& hsv);

class CAdjustmentService {
public:
    // Each set-up first frees the settings held. True when a setting differs
    // from 50 and the settings were stored. The six tone values are taken
    // within their 0 to 100.
    bool SetupColor(const ConversionOptions& options);
    bool SetupGray(const ConversionOptions& options);
    void Release() { settings_.reset(); }

    // 19658 when it ran over the 17x17x17x4 table; 0 without table or settings.
    int32_t AdjustColorTable(uint8_t* table) const;
    // 256 when it ran over the curve; 0 without curve or settings.
    int32_t AdjustGrayTable(uint8_t* curve) const;
    // 1 when it ran over the 17x17x17x4 table; 0 without table.
    static int32_t OptimizeBlack(const BlackOptionParams& params, uint8_t* table);

    // The curve for `amount` per mille of lightening (above 0) or
    // darkening (below 0).
    static void BuildBrightnessCurve(ToneCurve& curve, int32_t amount);
    static uint8_t ApplyContrast1(uint8_t x, int32_t contrast);
    static void ApplyContrast4(uint8_t* node, int32_t contrast);
    static void ApplySaturation(uint8_t* node, int32_t factor);
    // `levels` are the node's three grid levels.
    static void ApplyColorBalance(uint8_t* node, const std::array<int32_t, 3>& levels,
                                  const std::array<int32_t, 6>& factors);

    const std::optional<AdjustmentSettings>& Settings() const { return settings_; }

private:
    // Brightness, then contrast, of every level: both act on each byte alone.
    ToneCurve ToneMap() const;

    std::optional<AdjustmentSettings> settings_;
};

}  // namespace tvra
