#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "halftone/setup/kernel_entries.h"
#include "halftone_simd/kernels/mono_screening_fixture.h"
#include "halftone_simd/kernels/mono_screening_reference.h"

namespace tvra::test {
namespace {

using F = SSE2MonoFamily;
using C = SSE2MonoCase;

HalftoneKernelEntry EntryOf(F family) {
    switch (family) {
        case F::kNo: return &SSE2HalftoneMonoNo;
        case F::kEx: return &SSE2HalftoneMonoEx;
        case F::kScreen: return &SSE2HalftoneMonoScreen;
    }
    return nullptr;
}

int32_t InputFormatOf(F family) {
    return family == F::kNo ? kGray8 : family == F::kEx ? kGray8Pe8 : kGray8Po8;
}

int32_t OutputFormatOf(C kase) {
    if (kase == C::kSame4Bit) return kBlack4;
    if (kase == C::kHalfHeight2Bit || kase == C::kSame2Bit || kase == C::kDouble2Bit) return kBlack2;
    return kBlack1;
}

int LevelsOf(C kase) {
    return kase == C::kSame4Bit ? 15 : kase == C::kSame2Bit || kase == C::kDouble2Bit ? 3 : 1;
}

bool TwoWide(C kase) { return kase == C::kWide1Bit || kase == C::kDouble1Bit || kase == C::kDouble2Bit; }
bool TwoLines(C kase) { return kase == C::kDouble1Bit || kase == C::kDouble2Bit; }

// Runs the entry and the model on copies of one output band; both must give
// the same result and bytes, and leave the guards alone.
int ExpectSameAsModel(F family, C kase, GuardedOutput& out, const GrayInput& in, int32_t firstLine,
                       ScreenSet screens, const std::string& what) {
    GuardedOutput model = out;
    HalftoneSettings settings;
    settings.firstLine = firstLine;
    const int32_t got = EntryOf(family)(&out.d, &in.d, nullptr, &settings, &screens);
    const int32_t want = reference::MonoScreenBand(family, kase, model.d, in.d, firstLine, screens);
    EXPECT_EQ(got, want) << what;
    EXPECT_EQ(out.Band(), model.Band()) << what;
    EXPECT_TRUE(out.GuardsKept()) << what;
    return got;
}

uint8_t RandomObject(std::mt19937& rng) {
    static constexpr uint8_t kObjects[] = {0xFF, 0x37, 0x77, 0xB7, 0xF7, 0x3D, 0xFD, 0x01, 0x3E,
                                           0xFE, 0x1B, 0xDB, 0x2B, 0x3B, 0x3F};
    const uint32_t pick = rng() % (std::size(kObjects) + 2);
    return pick < std::size(kObjects) ? kObjects[pick] : static_cast<uint8_t>(rng());
}

// Content in runs of 1 to 24 pixels: white, flat, noise, a step, a dark dot;
// object bytes in runs of blank, one type or mixed types.
void FillRandom(GrayInput& in, std::mt19937& rng) {
    for (int32_t y = 0; y < in.d.lines; ++y) {
        in.tags[y] = rng() % 5 == 0 ? 0 : 1;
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

// Random screens of a few cell sizes, or the built-in one for the format.
void RandomScreens(ScreenPair& pair, C kase, std::mt19937& rng) {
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
void OutputSize(C kase, int32_t inWidth, int32_t inLines, std::mt19937& rng, int32_t& width, int32_t& lines) {
    const int32_t factor = TwoWide(kase) ? 2 : 1;
    width = factor * inWidth + static_cast<int32_t>(rng() % static_cast<uint32_t>(inWidth)) % 3;
    lines = TwoLines(kase) ? 2 * inLines : inLines;
    if (kase == C::kHalfHeight2Bit) lines = inLines / 2;
    if (kase == C::kSame4Bit) lines = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(inLines));
}

TEST(SSE2MonoScreening, EveryFamilyAndCaseMatchesThePerPixelModelOnRandomBands) {
    std::mt19937 rng(2501);
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 33; ++w) widths.push_back(w);
    widths.push_back(4960);
    for (int n = 0; n < 4; ++n) widths.push_back(34 + static_cast<int32_t>(rng() % 400));
    const C cases[] = {C::kSame1Bit, C::kWide1Bit, C::kDouble1Bit, C::kHalfHeight2Bit,
                       C::kSame2Bit, C::kSame4Bit, C::kDouble2Bit};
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
