// A per-pixel model of the edge-enhanced SSE2 colour kernels, written from
// their rules one pixel, one plane and one output field at a time: the line
// and block loops, the block sequence on the per-pixel step models, the
// screen choice with the alternate pixels read back from the block, the
// value masks, the cyan and magenta fixup and the method-3 cell rework.
#pragma once

#include <cstdint>

#include "tvra.h"

namespace tvra {
class CIEMService;
struct HalftoneSettings;
struct ScreenSet;
}  // namespace tvra

namespace tvra::reference {

// The output geometries, by output format and size ratio.
enum class EdgeFamily {
    kHalfHeight,  // KCMY2X4, two input lines to one output line
    kSame2Bit,    // KCMY2X4 at the input's size
    kFourBit,     // KCMY4X4
    kDouble2Bit,  // KCMY2X4, each pixel a 2 x 2 cell
    kBiSame,      // KCMY1X4 at the input's size
    kBiWide,      // KCMY1X4, two dots side by side
    kBiDouble,    // KCMY1X4, 2 x 2 dots
};

// Screens the band as the kernel of `family`, object plane or not, edge
// method `method` (1 to 3) would. The input band is planar KCMY with its
// context lines around its own lines (data at own line 0); the object plane
// is screens.objectPlane. Returns 1 when a block or half was stored.
int32_t EdgeBand(EdgeFamily family, bool objects, int method, BandDescriptor& output, const BandDescriptor& input,
                 const CIEMService& dither, const HalftoneSettings& settings, const ScreenSet& screens);

}  // namespace tvra::reference
