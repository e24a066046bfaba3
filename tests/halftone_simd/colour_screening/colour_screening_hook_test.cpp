// The frame's block hook, as an edge kernel uses it: replaced levels, added
// alternate pixels, value masks, skipped blocks and the step after a block,
// the same in the SSE2 frame and in the per-pixel model.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "halftone_simd/colour_multi/colour_screen_frame.h"
#include "halftone_simd/colour_screening/colour_screening_fixture.h"
#include "halftone_simd/colour_screening/colour_screening_reference.h"

namespace tvra::test {
namespace {

// K darkened by half, C on the alternate screen at every third pixel, M
// values ANDed with 1 at odd pixels (multi-level only), the block at 32
// skipped; after each block, byte 0 of its Y output cleared.
void EditLevels(const uint8_t* const* levels, uint8_t (*edited)[16]) {
    for (int p = 0; p < 4; ++p) std::memcpy(edited[p], levels[p], 16);
    // Integer halving turns 255 into 127 and 1 into 0, so even white K pixels change.
    for (int i = 0; i < 16; ++i) edited[0][i] = static_cast<uint8_t>(edited[0][i] / 2);
}
// Bits 0, 3, 6, 9, 12 and 15, counted from the block's start: x 15 and x 16 are both picked, as
// the pattern restarts with each block.
constexpr uint32_t kThirds = 0x9249;
constexpr uint32_t kOdd = 0xAAAA;

// The block keeps pointers into levels and mask after BeforeBlock returns, so both are members
// rather than locals, and each edited block overwrites them. The hook must therefore outlive the
// frame run.
struct EditingHook {
    bool multi = false;
    alignas(16) uint8_t levels[4][16];
    alignas(16) uint8_t mask[16];
    bool TakesLine(uint8_t tag) const { return tag != 0; }
    void StartLine(int32_t) {}
    bool BeforeBlock(ColourBlock& block) {
        // Tested before the edit, since halving would turn the white K of a blank block into 127.
        // The model's hook must skip the same blocks.
        if (block.x == 32 || block.nonBlank == 0) return false;
        EditLevels(block.levels, levels);
        for (int p = 0; p < 4; ++p) block.levels[p] = levels[p];
        // Alternates already chosen stay set, and present drops pixels past the edge: with 4
        // pixels left, 0x9249 & 0xF leaves 0x9, pixels 0 and 3.
        block.alternate[1] |= kThirds & block.present;
        if (multi) {
            // 0xFF keeps a value whole, while 1 keeps its lowest bit: 3 becomes 1 and 2 becomes 0.
            for (int i = 0; i < 16; ++i) mask[i] = (kOdd >> i & 1) ? 1 : 0xFF;
            block.valueMasks[2] = mask;
        }
        return true;
    }
    void AfterBlock(const ColourBlock&, const ColourBlockOutput& out) { out.bytes[3][0][0] = 0; }
};

// Runs one shape through the frame and the model with equivalent hooks. kShape and family must
// describe the same shape, as one drives the frame and the other the model. Widths 20 and 37 end
// in partial blocks of 4 and 5 pixels, and 64 has a full block at 32 to skip.
template <ColourShape kShape>
void Check(const reference::Family& family, int32_t format, int levels, std::mt19937& rng) {
    for (int32_t width : {20, 37, 64}) {
        PlanarInput in(width, 5);
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                for (int p = 0; p < 4; ++p) in.Level(p, x, y) = static_cast<uint8_t>(rng());
                in.Object(x, y) = rng() % 4 ? 0x00 : 0x37;
            }
        }
        const int32_t outWidth = family.twoWide ? 2 * width : width;
        PlanarOutput out(format, outWidth, family.twoLines ? 10 : 5);
        PlanarOutput model = out;
        ColourScreens screens;
        screens.Random(levels, rng, {{5, 3}, {24, 2}});
        const ScreenSet set = screens.Set(outWidth, in.ObjectPlane());
        HalftoneSettings settings;
        ColourScreenBand band;
        // The band must be prepared before the frame runs; a failure here ends this shape's check.
        ASSERT_TRUE(PrepareColourScreenBand(kShape, ColourObjectRule::kTypes, out.d, in.d, settings, set, nullptr, band));
        EditingHook hook;
        hook.multi = family.levels > 1 && !family.twoWide;  // value masks serve the 1:1 shapes
        const int32_t got = RunColourFrame<kShape, ColourObjectRule::kTypes, false>(band, hook);

        reference::Hooks hooks;
        hooks.before = [&](reference::Block& b) {
            if (b.x == 32 || b.nonBlank == 0) return false;
            const uint8_t* levels4[4] = {b.levels[0], b.levels[1], b.levels[2], b.levels[3]};
            // A separate buffer, because EditLevels uses memcpy, which must not have overlapping
            // source and destination.
            uint8_t edited[4][16];
            EditLevels(levels4, edited);
            std::memcpy(b.levels, edited, sizeof edited);
            // A full block of 16 gives 0xFFFF, a count of 4 gives 0xF.
            b.alternate[1] |= kThirds & ((1u << b.count) - 1);
            if (family.levels > 1 && !family.twoWide) {
                b.hasValueMask[2] = true;
                for (int i = 0; i < 16; ++i) b.valueMask[2][i] = (kOdd >> i & 1) ? 1 : 0xFF;
            }
            return true;
        };
        hooks.after = [&](const reference::Block& b, BandDescriptor& o) {
            const int64_t line = family.halfHeight ? b.line / 2 : family.twoLines ? 2 * b.line : b.line;
            // Pixels to bytes: x 16 is byte 8 at 4 bits a pixel, and byte 4 at 1 bit when doubled
            // in width.
            const int64_t at = int64_t{b.x} * (family.twoWide ? 2 : 1) * family.bits / 8;
            o.data[(int64_t{3} * o.lines + line) * o.bytesPerLine + at] = 0;
        };
        const int32_t want =
            reference::ScreenBand(family, reference::Rule::kTypes, model.d, in.d, settings, set, nullptr, hooks);
        EXPECT_EQ(got, want) << width;
        const std::vector<uint8_t> a = out.Band(), b = model.Band();
        // Finds the first differing byte, so a failure reports a position instead of two whole
        // bands; a full match ends at a.size().
        size_t first = 0;
        while (first < a.size() && a[first] == b[first]) ++first;
        EXPECT_EQ(first, a.size()) << format << " width " << width << " first difference at byte " << first
                                   << " of " << a.size() << " (" << out.d.bytesPerLine << " a line)";
        EXPECT_TRUE(out.GuardsKept());
    }
}

TEST(SSE2ColourScreeningHook, EditedBlocksScreenAsTheModelScreensThem) {
    std::mt19937 rng(9);
    // The level counts are the highest value the output bits can hold: 3 for 2 bits, 15 for 4 and
    // 1 for 1. All four checks draw from one generator, so their order fixes their data.
    Check<kColourSame2BitShape>(reference::kSame2Bit, kKcmy2x4, 3, rng);
    Check<kColour4BitShape>(reference::k4Bit, kKcmy4x4, 15, rng);
    Check<kColourBiWideShape>(reference::kBiWide, kKcmy1x4, 1, rng);
    Check<kColourDouble2BitShape>(reference::kDouble2Bit, kKcmy2x4, 3, rng);
}

}  // namespace
}  // namespace tvra::test
