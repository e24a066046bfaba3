// Conversion options with the six tone settings, each at 50 (no change)
// unless given.
#pragma once

#include "interface/conversion_options.h"

namespace tvra::test {

struct Tones {
    int32_t brightness = 50, contrast = 50, saturation = 50;
    int32_t rc = 50, gm = 50, by = 50;
};

inline ConversionOptions ToneOptions(const Tones& t) {
    ConversionOptions o;
    o.brightness = t.brightness;
    o.contrast = t.contrast;
    o.saturation = t.saturation;
    o.rcBalance = t.rc;
    o.gmBalance = t.gm;
    o.byBalance = t.by;
    return o;
}

}  // namespace tvra::test
