// The SSE2 gray screening kernels: an 8-bit gray band, with or without its
// object plane, to 1-, 2- or 4-bit output by ordered screening, 16 input
// pixels a step. One kernel body serves every case and family.
#pragma once

#include <cstdint>

#include "tvra.h"

namespace tvra {

struct HalftoneSettings;
struct PreparedScreen;
struct ScreenSet;

// How a family reads the object plane: No has none; Ex screens the pixels of
// types 0x37 and 0x3D with the alternate screen and skips blank blocks;
// Screen does so for object byte 0x01.
enum class SSE2MonoFamily { kNo, kEx, kScreen };

// The output geometry of a band, numbered as the entries classify it.
enum class SSE2MonoCase : int32_t {
    kNone = 0,
    kSame1Bit = 1,
    kWide1Bit = 2,
    kDouble1Bit = 3,
    kHalfHeight2Bit = 4,
    kSame2Bit = 5,
    kSame4Bit = 6,
    kDouble2Bit = 7,
};

// The case of an output band for its input band (kNone for other formats,
// ratios and empty bands).
SSE2MonoCase DecideSSE2MonoCase(const BandDescriptor& output, const BandDescriptor& input);

// True when the kernel of `family` and `kase` may run on these bands: the
// bands hold their geometry, the screens it reads are there with enough
// levels and rows that take a 16-byte read at every column entry the band
// uses, and the object plane (Ex, Screen) lies inside the input band.
bool SSE2MonoScreeningFits(SSE2MonoFamily family, SSE2MonoCase kase, const BandDescriptor& output,
                           const BandDescriptor& input, const ScreenSet& screens);

// Screens the band (arguments checked by SSE2MonoScreeningFits). Returns 1
// when it wrote at least one block, else 0.
int32_t SSE2MonoScreenBand(SSE2MonoFamily family, SSE2MonoCase kase, BandDescriptor& output,
                           const BandDescriptor& input, const HalftoneSettings& settings,
                           const ScreenSet& screens);

}  // namespace tvra
