/*
 * Finds the cell of one pixel from the slot's own strides and leaves the weighting to
 * InterpolateCell.
 */
#include "colour/tetrahedral_interpolation.h"

namespace tvra {

int32_t InterpolateTetrahedral(const LutSlot& slot, const uint8_t in[3], uint8_t out[]) {
    const int fractionBits = slot.fractionBits;
    // The top fractionBits bits of an input pick the node, the low shift bits are the fraction:
    // with 4, 0x5A gives node 5, fraction 10.
    const int shift = 8 - fractionBits;
    const uint32_t mask = 255u >> fractionBits;
    const tetrahedral::PathOffsets path(slot.outerStride, slot.middleStride, slot.nodeBytes);
    const uint8_t* base = slot.data.get() + (in[0] >> shift) * slot.outerStride +
                          (in[1] >> shift) * slot.middleStride + (in[2] >> shift) * slot.nodeBytes;
    tetrahedral::InterpolateCell(base, in[0] & mask, in[1] & mask, in[2] & mask, path, shift,
                                 slot.channels, out);
    return 1;
}

}  // namespace tvra
