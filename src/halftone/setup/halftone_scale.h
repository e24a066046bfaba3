// The size ratio of a kernel call (output to input) and the per-band gate by
// which the colour families lower their edge-enhancement method.
#pragma once

#include <cstdint>

#include "tvra.h"

namespace tvra {

enum class HalftoneScale {
    kNone,        // no case: the call fails
    kSame,        // one output pixel per input pixel
    kWide,        // two pixels side by side on one line
    kDouble,      // two by two pixels on two lines
    kHalfHeight,  // two input lines make one output line
};

// The case of an output band of 1-, 2- or 4-bit gray or KCMY output for the
// input band; kNone for other formats, other ratios, and bands without width
// or lines (which leave the ratio undefined).
HalftoneScale DecideHalftoneScale(const BandDescriptor& output, const BandDescriptor& input);

// Whether the output band's sizes are the input's at the case's ratio: as
// wide (Same, HalfHeight) or twice as wide (Wide, Double), as high (Same,
// Wide), twice as high (Double) or half as high (HalfHeight), each size
// rounded down where one is made from the other. DecideHalftoneScale rounds
// the ratio itself and so names a case for sizes that are not its own (a
// 4-bit band four times the input's size is screened as Same).
bool SizesFitScale(HalftoneScale scale, const BandDescriptor& output, const BandDescriptor& input);

// The method a colour kernel family runs for this band: the set-up's method,
// lowered by element 0 of the output band's side record (1: screening only;
// 2 without pattern optimisation: screening when edge enhancement is off,
// else method 2 becomes 1).
int32_t IemGate(int32_t iemMethod, int32_t edgeEnhance, int32_t patternOpt,
                const BandDescriptor& output);

// The thresholds per pixel a screen must hold for the kernels of a case: one
// for 1-bit output and for HalfHeight, which reads the first threshold of a
// pixel whatever the screen holds; three for 2-bit output at the same size
// or doubled; fifteen for 4-bit output. 0 for no case.
int32_t ScreenLevelsRead(int32_t outputFormat, HalftoneScale scale);

}  // namespace tvra
