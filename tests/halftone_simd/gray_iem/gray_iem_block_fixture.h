// One block of the gray edge steps built in code: seven band lines around
// line y with their object lines, the block's levels and codes, and the
// built-in tuning tables, for the tests of the later steps.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "halftone/tables/iem_pattern_tables.h"
#include "halftone/tables/iem_tables.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_context.h"
#include "halftone_simd/primitives/sse2_block_primitives.h"

namespace tvra::test {

// Context() and Masks() hand out pointers into this object, so it must outlive them, and later
// changes to the lines or codes show through a context already made. The type masks are the
// exception: they are computed when Context() is called.
struct GrayBlock {
    explicit GrayBlock(int32_t width = 32, uint8_t fill = 100)
        : width(width), bytes(7 * size_t(width), fill), objects(7 * size_t(width), 0xFF) {
        SetDefaultIemTables(&tables);
        levels.fill(fill);
        codes.fill(0);
        neighbours.fill(0);
    }
    // dy runs from -3 to 3 and c from 0 to width - 1; a column outside that lands on a
    // neighbouring line.
    uint8_t& At(int dy, int32_t c) { return bytes[size_t(dy + 3) * width + c]; }
    uint8_t& ObjectAt(int dy, int32_t c) { return objects[size_t(dy + 3) * width + c]; }
    // The block levels as the current line holds them (255 past the line).
    void LevelsFromLine() {
        // With width 20 and x = 16, levels 0 to 3 come from the line and 4 to 15 are 255.
        for (int i = 0; i < 16; ++i) levels[i] = x + i < width ? At(0, x + i) : 255;
    }
    IemBlockContext Context() {
        IemBlockContext ctx;
        ctx.x = x;
        ctx.width = width;
        ctx.edgeLevel = edgeLevel;
        for (int k = 0; k < IemBlockContext::kRowCount; ++k) {
            // The row pointers stand at column 0, not at the block; ctx.x carries the block's
            // start. Index 3 is the current line.
            ctx.rows[k] = &At(k - 3, 0);
            ctx.objectRows[k] = &ObjectAt(k - 3, 0);
        }
        ctx.codes = codes.data();
        uint8_t line[16];
        // The classifier takes 16 bytes, so a short block is padded with 0xFF in a local copy.
        for (int i = 0; i < 16; ++i) line[i] = x + i < width ? ObjectAt(0, x + i) : 0xFF;
        SSE2ClassifyObjectTypes16(line, ctx.typeMasks);
        return ctx;
    }
    IemBlockMasks Masks() {
        IemBlockMasks m;
        // All masks taken from one block share this buffer, so comparing two runs needs a copy of
        // it or a second block.
        m.neighbourLevels = neighbours.data();
        return m;
    }
    // Random lines in runs (flat, noise, steps, thin lines), random objects.
    void Randomise(std::mt19937& rng) {
        const int base = static_cast<int>(rng() % 256);
        for (auto& v : bytes) {
            const uint32_t kind = rng() % 4;
            // A quarter noise, a quarter pure 0 or 255, the rest within 30 of base. The cast to
            // int comes before the subtraction, which would wrap in unsigned arithmetic.
            v = kind == 0 ? static_cast<uint8_t>(rng()) : kind == 1 ? (rng() % 2 ? 0 : 255)
                                                        : static_cast<uint8_t>(std::clamp(base + int(rng() % 61) - 30, 0, 255));
        }
        static constexpr uint8_t kObjects[] = {0xFF, 0x37, 0x77, 0xB7, 0xF7, 0x3D, 0xFD, 0x01, 0x3E,
                                               0xFE, 0x1B, 0xDB, 0x2B, 0x3B, 0x3F};
        for (auto& o : objects) o = rng() % 8 ? kObjects[rng() % std::size(kObjects)] : static_cast<uint8_t>(rng());
        // A block start inside the line: width 33 allows 0, 16 and 32.
        x = 16 * static_cast<int32_t>(rng() % ((width + 15) / 16));
        edgeLevel = static_cast<int>(rng() % 3);
        // Has to come last, as it reads both x and the new bytes.
        LevelsFromLine();
    }
    void RandomTable2(std::mt19937& rng) {
        for (auto& t : tables.table2) t = static_cast<uint8_t>(rng());
    }

    int32_t width, x = 0;
    int edgeLevel = 1;
    std::vector<uint8_t> bytes, objects;
    alignas(16) std::array<uint8_t, 16> levels;
    alignas(16) std::array<uint8_t, 16> codes;
    alignas(16) std::array<uint8_t, 16> neighbours;
    IemTables tables;
};

// Leaves out the neighbourLevels pointer; the bytes behind it need their own comparison.
inline bool SameMasks(const IemBlockMasks& a, const IemBlockMasks& b) {
    return a.input == b.input && a.active == b.active && a.uncorrected == b.uncorrected && a.flagged == b.flagged &&
           a.stepEdge == b.stepEdge && a.secondMap == b.secondMap && a.leftClasses == b.leftClasses &&
           a.rightClasses == b.rightClasses && a.aboveClass == b.aboveClass && a.belowClass == b.belowClass &&
           a.lineClass == b.lineClass && a.preclassified == b.preclassified;
}

}  // namespace tvra::test
