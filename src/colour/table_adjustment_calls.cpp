#include "colour/table_adjustment_calls.h"

namespace tvra {

bool AdjustGrayCurve(ToneCurve&, const ConversionOptions&) { return false; }

bool AdjustColourTable(LutSlot&, const ConversionOptions&) { return false; }

bool OptimizeBlackInTable(LutSlot&, int32_t, const uint8_t*) { return false; }

}  // namespace tvra
