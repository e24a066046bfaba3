/*
 * Works out from two band descriptors which size case a kernel call falls into, and what that case
 * demands of the screens. DecideHalftoneScale names the case from whole-number ratios, and
 * SizesFitScale then checks the exact sizes, so a caller that needs certainty uses both. IemGate
 * separately adjusts the edge method from the output band's side record. The functions keep no
 * state.
 */
#include "halftone/setup/halftone_scale.h"

#include "halftone/screens/prepared_screen.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra {

HalftoneScale DecideHalftoneScale(const BandDescriptor& output, const BandDescriptor& input) {
    if (input.width <= 0 || input.lines <= 0 || output.width <= 0 || output.lines <= 0) {
        return HalftoneScale::kNone;
    }
    const int32_t qw = output.width / input.width;
    const int32_t ql = output.lines / input.lines;
    switch (output.format) {
        case kBlack1:
        case kKcmy1x4:
            if (qw == 1 && ql == 1) return HalftoneScale::kSame;
            if (qw == 2 && ql == 1) return HalftoneScale::kWide;
            if (qw == 2 && ql == 2) return HalftoneScale::kDouble;
            return HalftoneScale::kNone;
        case kBlack2:
        case kKcmy2x4:
            // Tested the other way round because output / input rounds to 0 here: 5 lines into 2
            // give ql 0, but 5 / 2 is 2 and selects kHalfHeight.
            if (qw == 1 && input.lines / output.lines == 2) return HalftoneScale::kHalfHeight;
            if (qw == 1 && ql == 1) return HalftoneScale::kSame;
            if (qw == 2 && ql == 2) return HalftoneScale::kDouble;
            return HalftoneScale::kNone;
        case kBlack4:
        case kKcmy4x4:
            // No ratio is tested for 4-bit output, so only SizesFitScale can turn wrong sizes
            // down.
            return HalftoneScale::kSame;
        default:
            return HalftoneScale::kNone;
    }
}

bool SizesFitScale(HalftoneScale scale, const BandDescriptor& output, const BandDescriptor& input) {
    if (input.width <= 0 || input.lines <= 0 || output.width <= 0 || output.lines <= 0) return false;
    switch (scale) {
        case HalftoneScale::kSame:
            return output.width == input.width && output.lines == input.lines;
        case HalftoneScale::kWide:
            return output.width / 2 == input.width && output.lines == input.lines;
        case HalftoneScale::kDouble:
            return output.width / 2 == input.width && output.lines / 2 == input.lines;
        case HalftoneScale::kHalfHeight:
            return output.width == input.width && input.lines / 2 == output.lines;
        case HalftoneScale::kNone:
            break;
    }
    return false;
}

int32_t IemGate(int32_t iemMethod, int32_t edgeEnhance, int32_t patternOpt,
                const BandDescriptor& output) {
    const auto* side = static_cast<const BandSideRecord*>(output.side);
    // A band without a side record counts as class 0 and keeps the set-up's method.
    const int32_t gate = side != nullptr ? side->bandClass : 0;
    if (gate == 1) return 0;  // screening only
    // With pattern optimisation on, class 2 changes nothing. With it off and edge enhancement on,
    // only method 2 is lowered; methods 1 and 3 pass through.
    if (gate == 2 && patternOpt == 0) {
        if (edgeEnhance == 0) return 0;
        if (iemMethod == 2) return 1;
    }
    return iemMethod;
}

int32_t ScreenLevelsRead(int32_t outputFormat, HalftoneScale scale) {
    if (scale == HalftoneScale::kNone) return 0;
    switch (outputFormat) {
        case kBlack1:
        case kKcmy1x4:
            return kLevels1Bit;
        case kBlack2:
        case kKcmy2x4:
            return scale == HalftoneScale::kHalfHeight ? kLevels1Bit : kLevels2Bit;
        case kBlack4:
        case kKcmy4x4:
            return kLevels4Bit;
        default:
            return 0;
    }
}

}  // namespace tvra
