// The records of the SSE2 colour edge enhancement. A colour kernel walks a
// planar KCMY band line by line and 16 pixels at a time; per processed line
// it fills a ColorIemContext, per block a ColorIemBlock, and lends the block
// 16-byte arrays through both. The steps keep nothing between calls: all
// they read is in these records, the band's rows and the edge tables.
//
// Orders: every per-colorant array, mask and flag is indexed K 0, C 1, M 2,
// Y 3; the row table `rows` alone holds C, M, Y, K per line (RowSlot), as
// do the plane numbers of IemCorrectionRequest.
//
// Pixel masks: bit i stands for pixel blockX + i, bit 0 the leftmost; bits
// 16 to 31 are zero.
#pragma once

#include <cstdint>

#include "halftone/tables/iem_tables.h"
#include "halftone_simd/primitives/sse2_block_primitives.h"

namespace tvra {

inline constexpr int kColorIemBlockPixels = 16;
inline constexpr int kColorIemPlanes = 4;
inline constexpr int kColorIemWindowLines = 7;  // lines -3 .. +3
inline constexpr int kColorIemCentreLine = 3;

// Colorant index of the per-plane arrays.
inline constexpr int kPlaneK = 0;
inline constexpr int kPlaneC = 1;
inline constexpr int kPlaneM = 2;
inline constexpr int kPlaneY = 3;

// correctionMarks values.
inline constexpr uint8_t kMarkFromNeighbour = 1;
inline constexpr uint8_t kMarkFirstCorrection = 2;
inline constexpr uint8_t kMarkCorrected = 3;

// The slot of `rows` that holds plane p (K, C, M, Y order) in C, M, Y, K.
inline constexpr int RowSlot(int plane) { return (plane + 3) & 3; }

struct ColorIemContext {
    int32_t blockX = 0;
    int32_t edgeEnhance = 0;  // as the settings hold it; 127 is a mode of its own
    int32_t trapping = 0;     // 0 throughout a band whose edge gate is 2
    // [3 + dy][slot]: pixel 0 of line dy of the plane in slot (C, M, Y, K).
    const uint8_t* rows[kColorIemWindowLines][kColorIemPlanes] = {};
    const uint8_t* objectRows[kColorIemWindowLines] = {};  // null without object plane
    uint8_t* patternCodes[kColorIemPlanes] = {};           // first-pass codes, per plane
    uint32_t objectTypeMask[kObjectTypeCount] = {};
    int32_t planeDisabled[kColorIemPlanes] = {};  // non-zero: no edge work, not screened

    const uint8_t* Row(int dy, int plane) const { return rows[kColorIemCentreLine + dy][RowSlot(plane)]; }
    const uint8_t* ObjectRow(int dy) const { return objectRows[kColorIemCentreLine + dy]; }
};

struct ColorIemBlock {
    uint32_t edgeMask = 0;
    uint32_t pass1Mask = 0;
    uint32_t pass2Mask = 0;
    uint32_t pass4Mask = 0;
    uint8_t* levels[kColorIemPlanes] = {};  // the levels the block is screened with
    uint8_t* multiLevelOut[3] = {};         // K, C, M forced output codes (2-, 4-bit)
    uint8_t* pixelFlags[kColorIemPlanes] = {};
    uint32_t activeMask[kColorIemPlanes] = {};
    uint32_t altScreenMask[kColorIemPlanes] = {};
    uint32_t storedDeltaMaskC = 0;
    uint32_t storedDeltaMaskM = 0;
    alignas(16) uint8_t patternCodes2[kColorIemPlanes][kColorIemBlockPixels] = {};
    alignas(16) uint8_t patternCodes4[kColorIemPlanes][kColorIemBlockPixels] = {};
    // 0 untouched, 3 level correction, 2 first per-pixel corrections, 1 taken
    // from a neighbour.
    alignas(16) uint8_t correctionMarks[kColorIemPlanes][kColorIemBlockPixels] = {};
    alignas(16) uint8_t storedDeltaC[kColorIemBlockPixels] = {};
    alignas(16) uint8_t storedDeltaM[kColorIemBlockPixels] = {};
    uint32_t multiLevelResult[3] = {};
};

// The arrays a kernel lends a block, 16-byte aligned for the steps'
// aligned accesses.
struct ColorIemBlockArrays {
    alignas(16) uint8_t levels[kColorIemPlanes][kColorIemBlockPixels];
    alignas(16) uint8_t codes[kColorIemPlanes][kColorIemBlockPixels];
    alignas(16) uint8_t flags[kColorIemPlanes][kColorIemBlockPixels];
    alignas(16) uint8_t multiLevel[3][kColorIemBlockPixels];
};

// What the per-pixel corrections hand the level correction and the
// neighbour routine. Planes count C 0, M 1, Y 2, K 3.
struct IemCorrectionRequest {
    uint8_t plane = 0;
    uint8_t activePlanes = 0;  // bit 0 C, 1 M, 2 Y, 3 K
    uint8_t comboMask = 0;
    uint8_t kGuard = 0;
    const uint8_t* comboFields = nullptr;  // 4 bytes
    uint8_t* results = nullptr;            // 4 levels C, M, Y, K
    const uint8_t* codes = nullptr;        // the plane's 16 first-pass codes
};

}  // namespace tvra
