// The places where the loaders hand their tables to the tone and colour
// adjustments (brightness, contrast, saturation, colour balance, black
// optimisation): each call sets up a CAdjustmentService for one table,
// adjusts it and releases the service.
#pragma once

#include <cstdint>

#include "colour/lut_slot.h"

namespace tvra {

struct ConversionOptions;

// Brightness and contrast of a gray curve; true when the curve was changed.
bool AdjustGrayCurve(ToneCurve& curve, const ConversionOptions& options);
// Brightness, contrast, saturation and balance of a CMYK table; true when
// the table was changed.
bool AdjustColourTable(LutSlot& slot, const ConversionOptions& options);
// Black optimisation at `level` with the six parameter bytes of the
// colour-table file, or the defaults when `params` is null; true when the
// table was changed.
bool OptimizeBlackInTable(LutSlot& slot, int32_t level, const uint8_t* params);

}  // namespace tvra
