// Bands of the kinds a printer page produces, built in code: noise, blank and
// solid planes, halftoned 1-bit planes and 8-bit photo-like and text-like
// planes. Shared by the compression tests and the compression benchmark.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tvra::testing {

inline std::vector<uint8_t> NoiseBand(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> band(size);
    for (auto& byte : band) {
        byte = static_cast<uint8_t>(random());
    }
    return band;
}

inline std::vector<uint8_t> SolidBand(size_t size, uint8_t value) {
    return std::vector<uint8_t>(size, value);
}

// Smooth tones with a little sensor noise: 8-bit, one byte per pixel. The
// waves come from tables per column, line and diagonal, the noise is
// triangular, so that whole pages build quickly.
inline std::vector<uint8_t> PhotoLikeBand(int32_t width, int32_t lines, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<double> columns(static_cast<size_t>(width));
    std::vector<double> rows(static_cast<size_t>(lines));
    std::vector<double> diagonals(static_cast<size_t>(width) + 2 * static_cast<size_t>(lines));
    for (size_t x = 0; x < columns.size(); ++x) columns[x] = 60 * std::sin(static_cast<double>(x) / 97.0);
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = std::cos(static_cast<double>(y) / 41.0);
    for (size_t d = 0; d < diagonals.size(); ++d) diagonals[d] = 40 * std::sin(static_cast<double>(d) / 333.0);
    std::vector<uint8_t> band(static_cast<size_t>(width) * lines);
    for (int32_t y = 0; y < lines; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t r = random();
            const int noise = static_cast<int>(r & 3) - static_cast<int>((r >> 2) & 3);
            const double tone = 128 + columns[x] * rows[y] + diagonals[x + 2 * y] + noise;
            band[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, tone))));
        }
    }
    return band;
}

// Dark strokes of glyph-like cells on white, in lines of text; 8-bit.
inline std::vector<uint8_t> TextLikeBand(int32_t width, int32_t lines, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> band(static_cast<size_t>(width) * lines, 0xFF);
    const int32_t lineHeight = 40;
    const int32_t glyphWidth = 22;
    for (int32_t top = 6; top + 28 < lines; top += lineHeight) {
        for (int32_t left = 30; left + glyphWidth < width - 30; left += glyphWidth) {
            const uint32_t shape = random();
            if (shape % 7 == 0) {
                continue;  // a space
            }
            for (int32_t y = 0; y < 28; ++y) {
                for (int32_t x = 0; x < glyphWidth - 4; ++x) {
                    const bool stem = (shape >> (x / 3 % 6)) & 1 ? x % 6 < 3 : false;
                    const bool bar = (shape >> (8 + y / 7)) & 1 ? y % 7 < 3 : false;
                    if (stem || bar) {
                        band[static_cast<size_t>(top + y) * width + left + x] =
                            static_cast<uint8_t>(shape >> 24 & 0x1F);
                    }
                }
            }
        }
    }
    return band;
}

// The 8 x 8 ordered-dither thresholds, 0 to 63.
inline constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

// A photo-like plane screened to 1 bit by an 8 x 8 ordered dither, the
// leftmost pixel in the most significant bit, 1 for no dot.
inline std::vector<uint8_t> HalftonedBand(int32_t bytesPerLine, int32_t lines, uint32_t seed) {
    const int32_t width = bytesPerLine * 8;
    const std::vector<uint8_t> tones = PhotoLikeBand(width, lines, seed);
    std::vector<uint8_t> band(static_cast<size_t>(bytesPerLine) * lines, 0);
    for (int32_t y = 0; y < lines; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Light tones, as most of a printed page is.
            const int tone = 128 + tones[static_cast<size_t>(y) * width + x] / 2;
            if (tone >= kBayer[y % 8][x % 8] * 4 + 2) {
                band[static_cast<size_t>(y) * bytesPerLine + x / 8] |=
                    static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return band;
}

// A photo-like plane screened to 2 or 4 bits a pixel by the same dither
// between neighbouring levels, packed leftmost pixel first.
inline std::vector<uint8_t> MultiLevelHalftonedBand(int32_t bytesPerLine, int32_t lines, int bits,
                                                    uint32_t seed) {
    const int32_t pixels = bytesPerLine * 8 / bits;
    const std::vector<uint8_t> tones = PhotoLikeBand(pixels, lines, seed);
    const int top = (1 << bits) - 1;
    std::vector<uint8_t> band(static_cast<size_t>(bytesPerLine) * lines, 0);
    for (int32_t y = 0; y < lines; ++y) {
        for (int32_t x = 0; x < pixels; ++x) {
            const int scaled = tones[static_cast<size_t>(y) * pixels + x] * top;
            const int level = std::min(top, scaled / 255 + (scaled % 255 > kBayer[y % 8][x % 8] * 4));
            const int32_t bit = x * bits;
            band[static_cast<size_t>(y) * bytesPerLine + bit / 8] |=
                static_cast<uint8_t>(level << (8 - bits - bit % 8));
        }
    }
    return band;
}

}  // namespace tvra::testing
