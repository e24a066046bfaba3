#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "halftone/tables/iem_pattern_tables.h"
#include "halftone_simd/gray_iem/gray_iem_reference.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_verify.h"

namespace tvra::test {
namespace {

// Five lines around line y with the block's codes.
struct Neighbourhood {
    explicit Neighbourhood(int32_t width = 32, uint8_t fill = 0) : width(width), bytes(5 * size_t(width), fill) {
        codes.fill(0);
        t2 = {16, 5, 1};
    }
    uint8_t& At(int dy, int32_t c) { return bytes[size_t(dy + 2) * width + c]; }
    IemBlockContext Context() {
        IemBlockContext ctx;
        ctx.x = x;
        ctx.width = width;
        for (int dy = -3; dy <= 3; ++dy) ctx.rows[IemBlockContext::kCurrentRow + dy] = &At(std::clamp(dy, -2, 2), 0);
        ctx.codes = codes.data();
        return ctx;
    }
    // Runs the step and its model on the stored levels of line y; both must agree.
    uint32_t Verify(uint32_t input) {
        alignas(16) uint8_t levels[16];
        for (int i = 0; i < 16; ++i) levels[i] = x + i < width ? At(0, x + i) : 255;
        IemBlockMasks masks;
        masks.input = input;
        const IemBlockContext ctx = Context();
        const uint32_t got = SSE2MonoIemVerifyBlock(t2.data(), masks, levels, ctx);
        EXPECT_EQ(got, reference::GrayVerify(t2.data(), masks, levels, ctx));
        return got;
    }
    int32_t width, x = 0;
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 16> codes;
    std::array<uint8_t, 3> t2;
};

TEST(SSE2GrayVerify, MatchesThePerPixelModelOnRandomBlocks) {
    std::mt19937 rng(2530);
    for (int round = 0; round < 4000; ++round) {
        Neighbourhood n(1 + static_cast<int32_t>(rng() % 48));
        n.x = 16 * static_cast<int32_t>(rng() % ((n.width + 15) / 16));
        // Edges of two levels with some noise, so spreads and shapes go both ways.
        const int lo = static_cast<int>(rng() % 128), hi = lo + 40 + static_cast<int>(rng() % 88);
        const int32_t edgeColumn = static_cast<int32_t>(rng() % 48);
        const int edgeLine = static_cast<int>(rng() % 5) - 2;
        const uint32_t shape = rng() % 3;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int32_t c = 0; c < n.width; ++c) {
                const bool high = shape == 0 ? c >= edgeColumn : shape == 1 ? dy >= edgeLine : (c >= edgeColumn) != (dy >= edgeLine);
                int v = high ? hi : lo;
                if (rng() % 6 == 0) v += static_cast<int>(rng() % 9) - 4;
                n.At(dy, c) = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
        }
        for (auto& code : n.codes) code = IemPatternCodeTable[rng() % kIemPatternCount];
        if (rng() % 3 == 0) n.t2 = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng() % 2)};
        n.Verify(rng() % 4 == 0 ? rng() & 0xFFFF : 0xFFFF);
    }
}

// A vertical edge: the pixel's column and the one left of it hold 0, the
// one right of it h.
TEST(SSE2GrayVerify, ActivitySpreadsNeedOneHundredAndOne) {
    struct Case {
        int h;
        bool kept;
    };
    for (const Case c : {Case{66, false}, Case{67, true}, Case{200, true}}) {
        Neighbourhood n;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int32_t col = 6; col < 32; ++col) n.At(dy, col) = static_cast<uint8_t>(c.h);
        }
        n.t2[2] = 0;
        EXPECT_EQ(n.Verify(1u << 5) != 0, c.kept) << c.h;
    }
    Neighbourhood flat(32, 90);
    EXPECT_EQ(flat.Verify(0xFFFF), 0u);
    EXPECT_EQ(flat.Verify(0), 0u);
}

TEST(SSE2GrayVerify, StraightEdgesThatRunOnAreNotches) {
    // Class 0x20 pixel 5 on a vertical edge (columns 6 on at h = 200) that
    // also has the pixel's level across it two lines up: removed, unless
    // one of the steps two lines away is at most D.
    for (int stepBelow : {200, 16}) {
        Neighbourhood n;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int32_t col = 6; col < 32; ++col) n.At(dy, col) = 200;
        }
        n.codes[5] = 0x22;
        n.At(-2, 4) = n.At(-2, 3) = 2;  // the pixel's level (0) across, within E
        n.At(-2, 5) = 100;              // step across at y-2: |2 - 100| > 16
        n.At(2, 5) = static_cast<uint8_t>(stepBelow == 200 ? 100 : 14);
        n.At(2, 4) = 0;
        const uint32_t kept = n.Verify(1u << 5);
        EXPECT_EQ(kept, stepBelow == 200 ? 0u : 1u << 5) << stepBelow;
    }
}

}  // namespace
}  // namespace tvra::test
