/*
 * Adjusts one table in place per call, returning false before any adjustment when the setup fails
 * or the table does not qualify.
 */
#include "colour/table_adjustment_calls.h"

#include "colour/adjustment_service.h"

namespace tvra {

bool AdjustGrayCurve(ToneCurve& curve, const ConversionOptions& options) {
    CAdjustmentService service;
    return service.SetupGray(options) && service.AdjustGrayTable(curve.data()) != 0;
}

bool AdjustColourTable(LutSlot& slot, const ConversionOptions& options) {
    if (!slot.IsStandardCmyk()) return false;
    CAdjustmentService service;
    return service.SetupColor(options) && service.AdjustColorTable(slot.data.get()) != 0;
}

bool OptimizeBlackInTable(LutSlot& slot, int32_t level, const uint8_t* params) {
    // The level is only a switch: 1 and 2 give the same result, since just the parameter bytes
    // reach the optimisation.
    if (level == 0 || !slot.IsStandardCmyk()) return false;
    return CAdjustmentService::OptimizeBlack(BlackOptionParams::FromBytes(params), slot.data.get()) != 0;
}

}  // namespace tvra
