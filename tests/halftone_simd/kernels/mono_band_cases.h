// The families, cases and random bands and screens the SSE2 gray kernel
// tests run through.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "halftone/setup/kernel_entries.h"
#include "halftone_simd/kernels/mono_screening_fixture.h"
#include "halftone_simd/kernels/sse2_mono_screening.h"

namespace tvra::test {

using F = SSE2MonoFamily;
using C = SSE2MonoCase;

inline HalftoneKernelEntry EntryOf(F family) {
    switch (family) {
        case F::kNo: return &SSE2HalftoneMonoNo;
        case F::kEx: return &SSE2HalftoneMonoEx;
        case F::kScreen: return &SSE2HalftoneMonoScreen;
    }
    return nullptr;
}

inline int32_t InputFormatOf(F family) {
    return family == F::kNo ? kGray8 : family == F::kEx ? kGray8Pe8 : kGray8Po8;
}

inline int32_t OutputFormatOf(C kase) {
    if (kase == C::kSame4Bit) return kBlack4;
    if (kase == C::kHalfHeight2Bit || kase == C::kSame2Bit || kase == C::kDouble2Bit) return kBlack2;
    return kBlack1;
}

inline int LevelsOf(C kase) {
    return kase == C::kSame4Bit ? 15 : kase == C::kSame2Bit || kase == C::kDouble2Bit ? 3 : 1;
}

inline bool TwoWide(C kase) { return kase == C::kWide1Bit || kase == C::kDouble1Bit || kase == C::kDouble2Bit; }
inline bool TwoLines(C kase) { return kase == C::kDouble1Bit || kase == C::kDouble2Bit; }

inline uint8_t RandomObject(std::mt19937& rng) {
    static constexpr uint8_t kObjects[] = {0xFF, 0x37, 0x77, 0xB7, 0xF7, 0x3D, 0xFD, 0x01, 0x3E,
                                           0xFE, 0x1B, 0xDB, 0x2B, 0x3B, 0x3F};
    const uint32_t pick = rng() % (std::size(kObjects) + 2);
    return pick < std::size(kObjects) ? kObjects[pick] : static_cast<uint8_t>(rng());
}

// Content in runs of 1 to 24 pixels: white, flat, noise, a step, a dark dot;
// object bytes in runs of blank, one type or mixed types.
inline void FillRandom(GrayInput& in, std::mt19937& rng) {
    for (int32_t y = -in.above; y < in.d.lines + in.below; ++y) {
        if (y >= 0 && y < in.d.lines) in.tags[y] = rng() % 5 == 0 ? 0 : 1;
        for (int32_t x = 0; x < in.d.width;) {
            const int32_t run = std::min<int32_t>(1 + static_cast<int32_t>(rng() % 24), in.d.width - x);
            const uint32_t kind = rng() % 6;
            const uint8_t flat = static_cast<uint8_t>(rng());
            for (int32_t i = 0; i < run; ++i) {
                uint8_t v = 255;
                if (kind == 1) v = flat;
                if (kind == 2) v = static_cast<uint8_t>(rng());
                if (kind == 3) v = static_cast<uint8_t>(i * 255 / run);
                if (kind == 4) v = i == run / 2 ? 0 : 255;
                if (kind == 5) v = rng() % 2 ? 0 : 255;
                in.Level(x + i, y) = v;
            }
            if (in.objectPlane != nullptr) {
                const uint32_t objectKind = rng() % 3;
                const uint8_t one = RandomObject(rng);
                for (int32_t i = 0; i < run; ++i) {
                    in.Object(x + i, y) = objectKind == 0 ? 0xFF : objectKind == 1 ? one : RandomObject(rng);
                }
            }
            x += run;
        }
    }
}

// Shapes over the band's lines, context included: dark strokes and blocks,
// thin light lines on dark ground, isolated dots and object strokes, so that
// the edge steps find edges of every direction.
inline void PaintShapes(GrayInput& in, std::mt19937& rng) {
    const int32_t top = -in.above, lines = in.above + in.d.lines + in.below, width = in.d.width;
    const int shapes = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < shapes; ++k) {
        const int32_t x0 = static_cast<int32_t>(rng() % width), y0 = top + static_cast<int32_t>(rng() % lines);
        const int32_t w = 1 + static_cast<int32_t>(rng() % (rng() % 2 ? 3 : 24));
        const int32_t h = 1 + static_cast<int32_t>(rng() % (rng() % 2 ? 3 : 12));
        const uint8_t level = static_cast<uint8_t>(rng() % 3 == 0 ? 255 - rng() % 40 : rng() % 3 == 0 ? rng() : rng() % 60);
        const uint8_t object = RandomObject(rng);
        const bool slanted = rng() % 4 == 0;
        for (int32_t y = y0; y < std::min(y0 + h, top + lines); ++y) {
            const int32_t shift = slanted ? y - y0 : 0;
            for (int32_t x = x0 + shift; x < std::min(x0 + shift + w, width); ++x) {
                in.Level(x, y) = level;
                if (in.objectPlane != nullptr && rng() % 4 != 0) in.Object(x, y) = object;
            }
        }
    }
}

// Random screens of a few cell sizes, or the built-in one for the format.
inline void RandomScreens(ScreenPair& pair, C kase, std::mt19937& rng) {
    static constexpr int32_t kCells[][2] = {{5, 3}, {24, 24}, {1, 1}, {16, 7}, {37, 2}};
    int levels = LevelsOf(kase);
    if (kase == C::kHalfHeight2Bit && rng() % 2) levels = 3;  // rows step by the screen's own levels
    const uint32_t pick = rng() % (std::size(kCells) + 1);
    for (int i = 0; i < 2; ++i) {
        if (pick == std::size(kCells) && levels == LevelsOf(kase)) {
            const int32_t screenFormat = OutputFormatOf(kase) == kBlack2 && levels == 1 ? kBlack1 : OutputFormatOf(kase);
            ASSERT_EQ(BuildDefaultScreen(&pair.screens[i], screenFormat, ScreenLayout::kLevelRows), 1);
            continue;
        }
        const auto& cell = kCells[(pick + i) % std::size(kCells)];
        std::vector<uint8_t> values(static_cast<size_t>(cell[0]) * cell[1] * levels);
        for (auto& v : values) v = static_cast<uint8_t>(rng());
        FillScreen(pair.screens[i], cell[0], cell[1], levels, [&](int32_t x, int32_t r, int32_t k) {
            return values[(static_cast<size_t>(r) * cell[0] + x) * levels + k];
        });
    }
}

// Output sizes that keep the case: a little wider than needed, Same4Bit
// sometimes with fewer lines than the input, half height with an odd input.
inline void OutputSize(C kase, int32_t inWidth, int32_t inLines, std::mt19937& rng, int32_t& width, int32_t& lines) {
    const int32_t factor = TwoWide(kase) ? 2 : 1;
    width = factor * inWidth + static_cast<int32_t>(rng() % static_cast<uint32_t>(inWidth)) % 3;
    lines = TwoLines(kase) ? 2 * inLines : inLines;
    if (kase == C::kHalfHeight2Bit) lines = inLines / 2;
    if (kase == C::kSame4Bit) lines = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(inLines));
}

}  // namespace tvra::test
