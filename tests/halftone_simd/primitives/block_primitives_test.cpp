#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "halftone_simd/primitives/block_primitives_reference.h"

namespace tvra {
namespace {

using Bytes16 = std::array<uint8_t, 16>;

Bytes16 RandomBytes(std::mt19937& rng) {
    Bytes16 b;
    for (auto& v : b) v = static_cast<uint8_t>(rng());
    return b;
}

// Masks worth trying beside random ones: empty, full, single ends, bits
// above 15 that must be ignored.
std::vector<uint32_t> MasksToTry(std::mt19937& rng) {
    std::vector<uint32_t> masks = {0, 0xFFFF, 0x0001, 0x8000, 0xFFFF0000u, 0xFFFFFFFFu, 0x00FF00F0};
    for (int n = 0; n < 200; ++n) masks.push_back(rng());
    return masks;
}

TEST(SSE2BlockPrimitives, MaskedStoreAndCopyMatchTheModelAtEveryOffset) {
    std::mt19937 rng(11);
    for (uint32_t mask : MasksToTry(rng)) {
        // One byte of slack either side shows a stray write; offsets 0..15
        // cover every alignment.
        for (int offset = 0; offset < 16; ++offset) {
            std::array<uint8_t, 48> got{}, want{};
            for (size_t i = 0; i < got.size(); ++i) got[i] = want[i] = static_cast<uint8_t>(rng());
            const uint8_t value = static_cast<uint8_t>(rng());
            SSE2StoreByteMasked16(got.data() + 8 + offset, value, mask);
            reference::StoreByteMasked16(want.data() + 8 + offset, value, mask);
            ASSERT_EQ(got, want) << std::hex << mask;

            const Bytes16 src = RandomBytes(rng);
            SSE2CopyBytesMasked16(src.data(), got.data() + 8 + offset, mask);
            reference::CopyBytesMasked16(src.data(), want.data() + 8 + offset, mask);
            ASSERT_EQ(got, want) << std::hex << mask;
        }
    }
}

TEST(SSE2BlockPrimitives, ExpandMaskGivesOneByteMaskPerBit) {
    std::mt19937 rng(12);
    alignas(16) Bytes16 got;
    Bytes16 want;
    for (uint32_t mask : MasksToTry(rng)) {
        EXPECT_EQ(SSE2ExpandMask16(got.data(), mask), 1);
        reference::ExpandMask16(want.data(), mask);
        ASSERT_EQ(got, want) << std::hex << mask;
    }
    SSE2ExpandMask16(got.data(), 0x0001);
    EXPECT_EQ(got[0], 0xFF);
    EXPECT_EQ(got[1], 0x00);
    SSE2ExpandMask16(got.data(), 0x8000);
    EXPECT_EQ(got[15], 0xFF);
    EXPECT_EQ(got[14], 0x00);
}

TEST(SSE2BlockPrimitives, ClassifyObjectTypesMatchesTheModel) {
    std::mt19937 rng(13);
    // Object bytes drawn from the seven types (with either top bits) and a
    // few others, in blocks of one, two or many types.
    const uint8_t types[] = {0x3F, 0x3E, 0x3D, 0x3B, 0x37, 0x2B, 0x1B, 0x05, 0x00, 0x3C};
    for (int n = 0; n < 3000; ++n) {
        const int kinds = 1 + static_cast<int>(rng() % 4);
        uint8_t pick[4];
        for (int k = 0; k < kinds; ++k) pick[k] = types[rng() % std::size(types)];
        Bytes16 objects;
        for (auto& o : objects) o = static_cast<uint8_t>(pick[rng() % kinds] | (rng() % 4) << 6);
        uint32_t got[kObjectTypeCount], want[kObjectTypeCount];
        std::memset(got, 0xA5, sizeof got);
        std::memset(want, 0xA5, sizeof want);
        const uint32_t r = SSE2ClassifyObjectTypes16(objects.data(), got);
        EXPECT_EQ(r, reference::ClassifyObjectTypes16(objects.data(), want));
        for (int t = 0; t < kObjectTypeCount; ++t) ASSERT_EQ(got[t], want[t]) << t;
    }
}

TEST(SSE2BlockPrimitives, ClassifyObjectTypesCases) {
    struct Case {
        uint8_t low, high;  // bytes 0..7 and 8..15
        uint32_t want[kObjectTypeCount];
    };
    const Case cases[] = {
        // Blank by any top bits: the rest untouched at 0.
        {0x3F, 0xFF, {0xFFFF, 0, 0, 0, 0, 0, 0}},
        {0x7F, 0xBF, {0xFFFF, 0, 0, 0, 0, 0, 0}},
        // 0x1B is looked for before 0x2B, and both are found.
        {0x2B, 0x1B, {0, 0, 0, 0, 0, 0x00FF, 0xFF00}},
        // 0x1B alone covers the block before 0x2B is looked for.
        {0x1B, 0xDB, {0, 0, 0, 0, 0, 0, 0xFFFF}},
        // An unknown type is in no mask.
        {0x05, 0x05, {0, 0, 0, 0, 0, 0, 0}},
        {0x37, 0x3D, {0, 0, 0xFF00, 0, 0x00FF, 0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t objects[16];
        std::memset(objects, c.low, 8);
        std::memset(objects + 8, c.high, 8);
        uint32_t masks[kObjectTypeCount];
        std::memset(masks, 0xA5, sizeof masks);
        EXPECT_EQ(SSE2ClassifyObjectTypes16(objects, masks), c.want[0]);
        for (int t = 0; t < kObjectTypeCount; ++t) EXPECT_EQ(masks[t], c.want[t]) << int{c.low} << " " << t;
    }
}

TEST(SSE2BlockPrimitives, ThresholdLoadsMatchTheModelAndAdvanceOnlyTheScreensRead) {
    std::mt19937 rng(14);
    // Two screens of 15 rows each, odd strides, unaligned starts.
    std::vector<uint8_t> defaults(15 * 37 + 1), alternates(15 * 29 + 3);
    for (auto& v : defaults) v = static_cast<uint8_t>(rng());
    for (auto& v : alternates) v = static_cast<uint8_t>(rng());
    struct MaskCase {
        uint32_t reference, alt;
    };
    std::vector<MaskCase> cases = {{0, 0}, {0xFFFF, 0xFFFF}, {0xFFFF, 0}, {0x0F0F, 0x0F0F}, {0xFFFF, 0x00F0},
                                   {0x1FFFF, 0xFFFF}};
    for (int n = 0; n < 100; ++n) cases.push_back({static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng() & rng())});
    for (const MaskCase& mc : cases) {
        ThresholdRowCursor got{defaults.data() + 1, alternates.data() + 3, 37, 29, mc.reference, mc.alt};
        ThresholdRowCursor want = got;
        // Five calls in a row: the fifteen rows of a 4-bit screen row.
        for (int call = 0; call < 5; ++call) {
            alignas(16) uint8_t g[3][16];
            uint8_t w[3][16];
            uint8_t* wp[3] = {w[0], w[1], w[2]};
            EXPECT_EQ(SSE2LoadMultiLevelThresholds(got, g[0], g[1], g[2]), 0);
            reference::LoadMultiLevelThresholds(want, wp);
            ASSERT_EQ(std::memcmp(g, w, sizeof g), 0) << std::hex << mc.reference << " " << mc.alt;
            ASSERT_EQ(got.defaultRow, want.defaultRow);
            ASSERT_EQ(got.altRow, want.altRow);
        }
    }
    // Alternate mask equal to the reference: only the alternate moves; a
    // zero alternate mask: only the default moves.
    ThresholdRowCursor c{defaults.data(), alternates.data(), 37, 29, 0x00FF, 0x00FF};
    alignas(16) uint8_t o[3][16];
    SSE2LoadMultiLevelThresholds(c, o[0], o[1], o[2]);
    EXPECT_EQ(c.defaultRow, defaults.data());
    EXPECT_EQ(c.altRow, alternates.data() + 87);
    EXPECT_EQ(o[2][0], alternates[58] ^ 0x80);
    c = {defaults.data(), alternates.data(), 37, 29, 0x00FF, 0};
    SSE2LoadMultiLevelThresholds(c, o[0], o[1], o[2]);
    EXPECT_EQ(c.defaultRow, defaults.data() + 111);
    EXPECT_EQ(c.altRow, alternates.data());
    EXPECT_EQ(o[1][5], defaults[42] ^ 0x80);
}

}  // namespace
}  // namespace tvra
