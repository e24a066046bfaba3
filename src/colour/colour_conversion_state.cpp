/*
 * Frees tables, curves and page statistics; the chosen kind and kernel stay.
 */
#include "colour/colour_conversion_state.h"

namespace tvra {

void ColorConversionState::Release() {
    for (LutSlot& slot : luts) slot.Clear();
    for (ToneCurvePtr& curve : curves) curve.reset();
    ibceStatistics.reset();
}

}  // namespace tvra
