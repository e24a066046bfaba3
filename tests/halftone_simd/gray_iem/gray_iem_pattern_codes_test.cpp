#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "halftone_simd/gray_iem/gray_iem_reference.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_pattern_codes.h"

namespace tvra::test {
namespace {

// Three lines of a band around line y, and a block of it.
struct Lines {
    Lines(int32_t width, uint8_t fill) : width(width), bytes(3 * static_cast<size_t>(width), fill) {}
    uint8_t& At(int dy, int32_t c) { return bytes[static_cast<size_t>(dy + 1) * width + c]; }
    IemBlockContext Context(int32_t x, uint8_t* codes) {
        IemBlockContext ctx;
        ctx.x = x;
        ctx.width = width;
        for (int dy = -1; dy <= 1; ++dy) ctx.rows[IemBlockContext::kCurrentRow + dy] = &At(dy, 0);
        ctx.codes = codes;
        return ctx;
    }
    int32_t width;
    std::vector<uint8_t> bytes;
};

struct Result {
    uint32_t active;
    std::array<uint8_t, 16> codes;
};

// Runs the step and its model on the block at x; both must agree.
Result RunStep(Lines& lines, int32_t x, uint32_t candidates, uint8_t diagonalStep = 16) {
    const uint8_t table2[1] = {diagonalStep};
    alignas(16) uint8_t levels[16];
    for (int i = 0; i < 16; ++i) levels[i] = x + i < lines.width ? lines.At(0, x + i) : 255;
    Result got{}, want{};
    got.codes.fill(0xEE);
    want.codes.fill(0xEE);
    got.active = SSE2MonoIemPatternCodes(table2, lines.Context(x, got.codes.data()), levels, candidates);
    want.active = reference::GrayPatternCodes(table2, lines.Context(x, want.codes.data()), levels, candidates);
    EXPECT_EQ(got.active, want.active) << "x " << x;
    EXPECT_EQ(got.codes, want.codes) << "x " << x;
    return got;
}

TEST(SSE2GrayPatternCodes, MatchesThePerPixelModelOnRandomBlocks) {
    std::mt19937 rng(2510);
    for (int round = 0; round < 3000; ++round) {
        const int32_t width = 1 + static_cast<int32_t>(rng() % 70);
        Lines lines(width, 255);
        // Flat runs, strokes and noise, with levels near each other so the
        // digit bounds and the diagonal step are crossed both ways.
        const int base = static_cast<int>(rng() % 256);
        for (auto& b : lines.bytes) {
            const uint32_t kind = rng() % 4;
            b = static_cast<uint8_t>(kind == 0 ? base : kind == 1 ? std::clamp(base + int(rng() % 61) - 30, 0, 255)
                                              : kind == 2 ? rng() : (rng() % 2 ? 0 : 255));
        }
        for (int32_t x = 0; x < width; x += 16) {
            const uint32_t candidates = rng() % 4 == 0 ? static_cast<uint32_t>(rng()) : 0xFFFF;
            RunStep(lines, x, candidates, static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 16));
        }
    }
}

// Pixel 5 at level 100 with its right neighbour at 115 or 77 is flat (digit
// 1); at 116 (digit 0, N = 31) or 76 (digit 2, N = 49) it is an edge.
TEST(SSE2GrayPatternCodes, DigitBoundsAreFifteenUpAndTwentyThreeDown) {
    struct Case {
        int right;
        bool active;
        uint8_t code;
    };
    for (const Case c : {Case{115, false, 0}, Case{116, true, 0x35}, Case{77, false, 0}, Case{76, true, 0x24}}) {
        Lines lines(32, 100);
        lines.At(0, 6) = static_cast<uint8_t>(c.right);
        lines.At(-1, 4) = lines.At(-1, 6) = 200;  // high diagonals: not an isolated dot
        const Result r = RunStep(lines, 0, 1u << 5);
        EXPECT_EQ(r.active, c.active ? 1u << 5 : 0u) << c.right;
        if (c.active) {
            EXPECT_EQ(r.codes[5], c.code) << c.right;
        }
    }
}

TEST(SSE2GrayPatternCodes, DotsLinesAndFlatBlocks) {
    // Flat: nothing active, codes untouched.
    Lines flat(32, 90);
    Result r = RunStep(flat, 0, 0xFFFF);
    EXPECT_EQ(r.active, 0u);
    EXPECT_EQ(r.codes[0], 0xEE);
    // Level 0 in a white field: N = 0, code 0x13, kept (its diagonals are high).
    Lines dot(32, 255);
    dot.At(0, 3) = 0;
    r = RunStep(dot, 0, 0xFFFF);
    EXPECT_NE(r.active & (1u << 3), 0u);
    EXPECT_EQ(r.codes[3], 0x13);
    // The same dot with its diagonals at most the step above it is removed.
    for (int dy : {-1, 1}) {
        for (int dx : {-1, 1}) dot.At(dy, 3 + dx) = 16;
    }
    EXPECT_EQ(RunStep(dot, 0, 0xFFFF).active & (1u << 3), 0u);
    // Pixel 10 has the line above 30 higher: N = 39. With both diagonals of
    // line y+1 high it becomes a one-pixel line (0xA3); with those of line
    // y-1 high and of line y+1 low it keeps 0x4A. Pixel 3, all four
    // neighbours far below (N = 80), is never active and codes 0x00.
    Lines peak(32, 0);
    peak.At(0, 3) = 200;
    peak.At(-1, 10) = 30;
    peak.At(1, 9) = peak.At(1, 11) = 40;
    r = RunStep(peak, 0, 0xFFFF);
    EXPECT_EQ(r.active & (1u << 3), 0u);
    EXPECT_NE(r.active & (1u << 10), 0u);
    EXPECT_EQ(r.codes[3], 0x00);
    EXPECT_EQ(r.codes[10], 0xA3);
    peak.At(1, 9) = peak.At(1, 11) = 0;
    peak.At(-1, 9) = peak.At(-1, 11) = 40;
    r = RunStep(peak, 0, 0xFFFF);
    EXPECT_EQ(r.codes[10], 0x4A);
    // No candidates: nothing.
    EXPECT_EQ(RunStep(dot, 0, 0).active, 0u);
}

}  // namespace
}  // namespace tvra::test
