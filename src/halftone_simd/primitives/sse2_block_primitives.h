// The 16-pixel block operations that every SSE2 screening and edge path
// shares: masked byte stores and copies, the expansion of a pixel mask into
// a byte mask, the split of 16 object bytes into per-type pixel masks and
// the load of three threshold rows with the alternate screen blended in.
//
// A pixel mask is a 32-bit word whose bit i stands for byte i of the block,
// bit 0 the leftmost pixel; bits 16 to 31 are ignored.
#pragma once

#include <cstdint>

namespace tvra {

// The object types the edge steps tell apart, as (object byte OR 0xC0), in
// the order of the mask array that SSE2ClassifyObjectTypes16 fills.
inline constexpr int kObjectTypeCount = 7;
inline constexpr uint8_t kObjectTypeCodes[kObjectTypeCount] = {0xFF, 0xFE, 0xFD, 0xFB,
                                                               0xF7, 0xEB, 0xDB};
inline constexpr uint8_t kObjectCodeBlank = 0xFF;  // type 0x3F: nothing to screen

// Byte i of the 16 at dst becomes `value` for every set bit i of mask; the
// other bytes keep theirs. Any alignment.
void SSE2StoreByteMasked16(uint8_t* dst, uint8_t value, uint32_t mask);

// Byte i of dst becomes byte i of src for every set bit i of mask; the
// other bytes keep theirs. Any alignment.
void SSE2CopyBytesMasked16(const uint8_t* src, uint8_t* dst, uint32_t mask);

// Byte i of dst (16-byte aligned) becomes 0xFF where bit i is set, else 0.
// Always 1.
int SSE2ExpandMask16(uint8_t* dst, uint32_t mask);

// Fills masks[0..6] with the pixels of each object type in kObjectTypeCodes
// order; stops as soon as the masks found cover the block, leaving the rest
// 0. Returns masks[0], the blank pixels. Any alignment of objects.
uint32_t SSE2ClassifyObjectTypes16(const uint8_t* objects, uint32_t masks[kObjectTypeCount]);

// Where the next threshold rows of a multi-level screen and its alternate
// lie, and which pixels take the alternate.
struct ThresholdRowCursor {
    const uint8_t* defaultRow = nullptr;
    const uint8_t* altRow = nullptr;
    int32_t defaultStride = 0;
    int32_t altStride = 0;
    uint32_t referenceMask = 0;  // the block's non-blank pixels
    uint32_t altMask = 0;        // the pixels of the alternate screen
};

// Loads three threshold rows into out[0..2] (16-byte aligned): the
// alternate's when altMask equals referenceMask, else the default's with
// the alternate's bytes at altMask; each screen's row pointer advances by
// three rows when it was read. Every byte comes out XORed with 0x80, for
// signed compares against biased levels. Always 0.
int SSE2LoadMultiLevelThresholds(ThresholdRowCursor& cursor, uint8_t* out0, uint8_t* out1,
                                 uint8_t* out2);

}  // namespace tvra
