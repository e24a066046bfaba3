/*
 * Checks the SSE2 classification step of the gray edge kernels, in its Ex and No forms, against a
 * per-pixel model. A test fills a Block with lines, levels, codes and tuning bytes; Classify makes
 * one context from it, runs kernel and model on the same input and compares the result word, the
 * masks and the across bytes. Random blocks rely on that agreement alone, while the hand-made ones
 * also state the expected words, so an error shared by kernel and model would show there.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "halftone/tables/iem_pattern_tables.h"
#include "halftone_simd/gray_iem/gray_iem_reference.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_classify.h"

namespace tvra::test {
namespace {

// Five lines around line y, the block's codes and the tuning bytes.
struct Block {
    // levels and the lines start with the same fill but are separate: a test that changes a pixel
    // with At has to set its level too if the two should agree.
    explicit Block(int32_t width = 32, uint8_t fill = 100) : width(width), bytes(5 * size_t(width), fill) {
        codes.fill(0);
        levels.fill(fill);
        // The built-in bytes the step reads: across limits 0, 200, 200 at 11 + e,
        // correction limits 200, 170, 170 at 13 + e.
        t2.fill(0);
        // Byte 13 serves twice, as the across limit at edge level 2 and the correction limit at
        // edge level 0, so changing it moves both.
        t2[1] = 5, t2[8] = 1, t2[11] = 0, t2[12] = 200, t2[13] = 200, t2[14] = 170, t2[15] = 170;
    }
    uint8_t& At(int dy, int32_t c) { return bytes[size_t(dy + 2) * width + c]; }
    IemBlockContext Context() {
        IemBlockContext ctx;
        ctx.x = x;
        ctx.width = width;
        ctx.edgeLevel = edgeLevel;
        for (int dy = -3; dy <= 3; ++dy) {
            // The context has seven rows but only five lines are stored, so rows -3 and 3 repeat
            // lines -2 and 2 to keep every pointer valid.
            ctx.rows[IemBlockContext::kCurrentRow + dy] = &At(std::clamp(dy, -2, 2), 0);
        }
        ctx.codes = codes.data();
        // The type masks are set by the test directly, with no object bytes behind them.
        std::copy(std::begin(typeMasks), std::end(typeMasks), ctx.typeMasks);
        return ctx;
    }
    int32_t width, x = 0;
    int edgeLevel = 1;
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 16> codes;
    alignas(16) std::array<uint8_t, 16> levels;
    std::array<uint8_t, 64> t2;
    uint32_t typeMasks[7] = {};
};

struct Outcome {
    uint32_t result;
    IemBlockMasks masks;
    std::array<uint8_t, 16> across;
};

// The neighbourLevels pointers are not compared, since kernel and model write to different
// buffers; Classify compares the bytes themselves.
bool SameMasks(const IemBlockMasks& a, const IemBlockMasks& b) {
    return a.active == b.active && a.uncorrected == b.uncorrected && a.stepEdge == b.stepEdge &&
           a.secondMap == b.secondMap && a.leftClasses == b.leftClasses && a.rightClasses == b.rightClasses &&
           a.aboveClass == b.aboveClass && a.belowClass == b.belowClass && a.lineClass == b.lineClass &&
           a.flagged == b.flagged && a.preclassified == b.preclassified && a.input == b.input;
}

// Runs the step of `ex` and its model; both must agree on every word and byte.
Outcome Classify(bool ex, Block& b, uint32_t input) {
    // Both start zeroed, so masks and bytes that neither side writes compare equal, and one
    // written by a single side shows up unless it is zero.
    Outcome got{}, want{};
    // The input mask travels in the masks structure and has to be set before the call.
    got.masks.input = want.masks.input = input;
    got.masks.neighbourLevels = got.across.data();
    want.masks.neighbourLevels = want.across.data();
    const IemBlockContext ctx = b.Context();
    got.result = (ex ? &SSE2MonoIemClassifyEx : &SSE2MonoIemClassifyNo)(b.t2.data(), ctx, b.levels.data(), &got.masks);
    want.result = reference::GrayClassify(ex, b.t2.data(), ctx, b.levels.data(), &want.masks);
    EXPECT_EQ(got.result, want.result);
    EXPECT_TRUE(SameMasks(got.masks, want.masks));
    EXPECT_EQ(got.across, want.across);
    return got;
}

TEST(SSE2GrayClassify, MatchesThePerPixelModelOnRandomBlocks) {
    std::mt19937 rng(2520);
    for (int round = 0; round < 4000; ++round) {
        Block b(1 + static_cast<int32_t>(rng() % 48), 0);
        // Widths run from 1 to 48, and the block may be any of the line's, so short last blocks
        // occur: width 20 allows x = 0 and 16.
        b.x = 16 * static_cast<int32_t>(rng() % ((b.width + 15) / 16));
        b.edgeLevel = static_cast<int>(rng() % 3);
        const int base = static_cast<int>(rng() % 256);
        for (auto& v : b.bytes) v = static_cast<uint8_t>(rng() % 3 ? std::clamp(base + int(rng() % 41) - 20, 0, 255) : rng());
        for (int i = 0; i < 16; ++i) {
            b.levels[i] = b.x + i < b.width ? b.At(0, b.x + i) : 255;
            // Codes are drawn from the pattern table, so the step sees only codes that the table
            // can give.
            b.codes[i] = IemPatternCodeTable[rng() % kIemPatternCount];
        }
        // Half of the rounds keep the built-in tuning bytes; random ones reach limits those never
        // set.
        if (rng() % 2) {
            for (auto& t : b.t2) t = static_cast<uint8_t>(rng());
        }
        for (auto& t : b.typeMasks) t = rng() & 0xFFFF;
        // One round in four limits the input to a random set of pixels.
        Classify(rng() % 2 == 0, b, rng() % 4 == 0 ? rng() & 0xFFFF : 0xFFFF);
    }
}

TEST(SSE2GrayClassify, HigherSidesAndOneLinePixels) {
    Block b;
    const uint8_t higher[] = {0x24, 0x74, 0x84, 0x4C, 0x36, 0x66, 0x96, 0x5E};
    // The eight codes fill the block twice, so each sits at i and i + 8: 0x4C at 3 and 11, 0x5E at
    // 7 and 15, which are the four bits expected in secondMap.
    for (int i = 0; i < 16; ++i) b.codes[i] = higher[i % 8];
    Outcome r = Classify(false, b, 0xFFFF);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.masks.active, 0u);
    EXPECT_EQ(r.masks.uncorrected, 0u);
    EXPECT_EQ(r.masks.secondMap, 0x0808u | 0x8080u);  // 0x4C and 0x5E carry bit 3
    // One-pixel lines: never corrected; across is the pixel above (0xAB) or the left one (0xA3).
    for (int i = 0; i < 16; ++i) b.codes[i] = i % 2 ? 0xAB : 0xA3;
    // Pixel 1 is odd and has code 0xAB, so it takes the 7 above it; pixel 2 has 0xA3 and takes the
    // 9 to its left.
    b.At(-1, 1) = 7;
    b.At(0, 1) = 9;  // left of pixel 2
    r = Classify(false, b, 0xFFFF);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.masks.uncorrected, 0xFFFFu);
    EXPECT_EQ(r.masks.leftClasses | r.masks.rightClasses | r.masks.aboveClass | r.masks.belowClass, 0u);
    EXPECT_EQ(r.across[1], 7);
    EXPECT_EQ(r.across[2], 9);
}

TEST(SSE2GrayClassify, CorrectionLimitAndObjectTypes) {
    // Class 0x20 pixel 4 (code 0x22), across (left) dark enough, far level near.
    struct Case {
        int edgeLevel, level;
        bool corrected;
    };
    // Each limit is tried on both sides to fix that it is inclusive: at edge level 1 byte 14 is
    // 170, so 170 is corrected and 171 is not; at level 0 byte 13 is 200, so 200 is and 201 is
    // not.
    for (const Case c : {Case{1, 171, false}, Case{1, 170, true}, Case{0, 200, true}, Case{0, 201, false}}) {
        Block b(32, 0);
        b.edgeLevel = c.edgeLevel;
        b.codes[4] = 0x22;
        b.levels[4] = static_cast<uint8_t>(c.level);
        b.At(0, 3) = 255;                                 // across
        b.At(0, 6) = static_cast<uint8_t>(c.level - 2);  // far, within 5
        EXPECT_EQ(Classify(false, b, 0xFFFF).result, c.corrected ? 1u << 4 : 0u) << c.level;
    }
    // Ex: type 0xFE is put aside by byte 8 only; 0xFB never.
    for (int aside : {0, 1}) {
        Block b(32, 0);
        // Pixels 4 and 5 differ only in their type bit, so the result isolates the type rule: 0x30
        // with both corrected, 0x20 once byte 8 puts pixel 4 aside.
        b.codes[4] = b.codes[5] = 0x65;  // class 0x60: corrected whatever the step test
        b.levels[4] = b.levels[5] = 50;
        b.t2[8] = static_cast<uint8_t>(aside);
        b.typeMasks[1] = 1u << 4;  // 0xFE
        b.typeMasks[3] = 1u << 5;  // 0xFB
        EXPECT_EQ(Classify(true, b, 0xFFFF).result, aside ? 1u << 5 : 0x30u);
    }
    // With no input pixels the result must be empty.
    Block none;
    EXPECT_EQ(Classify(true, none, 0).result, 0u);
}

}  // namespace
}  // namespace tvra::test
