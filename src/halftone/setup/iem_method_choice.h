// The choice of the edge-enhancement method at set-up and the context lines
// it needs above and below a band.
#pragma once

#include <cstdint>

#include "halftone/setup/halftone_records.h"

namespace tvra {

// Both write settings->iemMethod and return the extra lines; `resolution` is
// the resolution code of the conversion.
int32_t ChooseMonoIemMethod(HalftoneSettings* settings, int32_t resolution);
int32_t ChooseColorIemMethod(HalftoneSettings* settings, int32_t resolution);

}  // namespace tvra
