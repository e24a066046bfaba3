// The fixed curves of the tone adjustments: the lightening and darkening
// curves that brightness blends towards, and the black curve that black
// optimisation mixes into every node's black.
#pragma once

#include "colour/lut_slot.h"

namespace tvra {

extern const ToneCurve kLighteningCurve;
extern const ToneCurve kDarkeningCurve;
extern const ToneCurve kBlackCurve;

}  // namespace tvra
