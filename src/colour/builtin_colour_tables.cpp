#include "colour/builtin_colour_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "colour/lut_slot.h"
#include "platform/byte_order.h"

namespace tvra {
namespace {

// Separation: the colorant amounts are c = 255 - R, m = 255 - G, y = 255 - B.
// Black takes the gray component u = min(c, m, y) with a quadratic onset,
// K = u^2 / 255, so light neutrals stay in C, M, Y and black grows towards
// the shadows; half of the black amount is removed from each of C, M and Y.
// Black input gives full black over C, M, Y at half strength; white gives no
// colorant at all.
std::vector<uint8_t> BuildDefaultCmykTable() {
    std::vector<uint8_t> table(kCmykLutBytes);
    size_t at = 0;
    for (int i = 0; i < kLutGridPoints; ++i) {
        for (int j = 0; j < kLutGridPoints; ++j) {
            for (int k = 0; k < kLutGridPoints; ++k) {
                const int c = 255 - NodeLevel(i);
                const int m = 255 - NodeLevel(j);
                const int y = 255 - NodeLevel(k);
                const int u = std::min({c, m, y});
                const int black = (u * u + 127) / 255;
                const int removed = black / 2;
                table[at++] = static_cast<uint8_t>(255 - (c - removed));
                table[at++] = static_cast<uint8_t>(255 - (m - removed));
                table[at++] = static_cast<uint8_t>(255 - (y - removed));
                table[at++] = static_cast<uint8_t>(255 - black);
            }
        }
    }
    return table;
}

// A preview rendering: the saturation scaled about the luminance
// (5 R + 9 G + 2 B) / 16, then a power curve per channel. White stays white.
struct PreviewRule {
    double saturation;
    std::array<double, 3> gamma;
};

constexpr PreviewRule kPreviewRules[] = {
    {1.30, {1.00, 1.00, 1.00}},  // vivid: stronger colours
    {1.00, {1.20, 1.20, 1.20}},  // device: the darker tone of uncorrected output
    {1.10, {1.05, 1.00, 0.92}},  // 17: cool
    {1.00, {0.95, 1.00, 1.05}},  // 18: slightly warm
    {1.15, {0.92, 0.97, 1.05}},  // 19: warm and saturated
};

std::vector<uint8_t> BuildPreviewTable(const PreviewRule& rule) {
    std::vector<uint8_t> block(6 + 2 * kRgbLutBytes);
    StoreLe16(block.data() + 0, kLutGridPoints);
    StoreLe16(block.data() + 2, 3);
    StoreLe16(block.data() + 4, 2);
    size_t at = 6;
    for (int i = 0; i < kLutGridPoints; ++i) {
        for (int j = 0; j < kLutGridPoints; ++j) {
            for (int k = 0; k < kLutGridPoints; ++k) {
                const double rgb[3] = {double(NodeLevel(i)), double(NodeLevel(j)), double(NodeLevel(k))};
                const double luminance = (5 * rgb[0] + 9 * rgb[1] + 2 * rgb[2]) / 16;
                for (int c = 0; c < 3; ++c) {
                    double v = luminance + (rgb[c] - luminance) * rule.saturation;
                    v = std::clamp(v, 0.0, 255.0);
                    v = 255.0 * std::pow(v / 255.0, rule.gamma[c]);
                    const unsigned level = static_cast<unsigned>(std::lround(v));
                    StoreLe16(block.data() + at, level * 257);
                    at += 2;
                }
            }
        }
    }
    return block;
}

}  // namespace

std::span<const uint8_t> DefaultCmykTable() {
    static const std::vector<uint8_t> table = BuildDefaultCmykTable();
    return table;
}

std::span<const uint8_t> PreviewTable(PreviewRendering rendering) {
    static const std::array<std::vector<uint8_t>, 5> tables = {
        BuildPreviewTable(kPreviewRules[0]), BuildPreviewTable(kPreviewRules[1]),
        BuildPreviewTable(kPreviewRules[2]), BuildPreviewTable(kPreviewRules[3]),
        BuildPreviewTable(kPreviewRules[4]),
    };
    return tables[static_cast<int>(rendering)];
}

}  // namespace tvra
