/*
 * Reduces the edge, pattern, trapping and remap settings to one edge method, stored in the
 * settings, and returns the context lines it needs. The 300 dpi case is tested first and overrides
 * the ordinary rules. RunSetup needs the settings filled before the call, since the choice reads
 * nothing else but the resolution code.
 */
#include "halftone/setup/iem_method_choice.h"

namespace tvra {
namespace {

constexpr int32_t kResolution6x6x1 = 20;
constexpr int32_t kResolution6x6x2 = 21;
constexpr int32_t kResolutionClass300 = 3;
constexpr int32_t kTrappingMaximum = 3;

// 300 dpi input screened to doubled output: method 3 is the only edge work.
bool DoubledFrom300(const HalftoneSettings& s, int32_t resolution) {
    return s.resolutionClass == kResolutionClass300 &&
           (resolution == kResolution6x6x1 || resolution == kResolution6x6x2);
}

int32_t Choose(HalftoneSettings* settings, int32_t method, int32_t lines) {
    settings->iemMethod = method;
    return lines;
}

}  // namespace

int32_t ChooseMonoIemMethod(HalftoneSettings* settings, int32_t resolution) {
    const HalftoneSettings& s = *settings;
    const bool e = s.edgeEnhance != 0;
    const bool p = s.patternOpt != 0;
    // The pattern option has no say here: edge level 0 with the pattern option on still gives
    // screening only and 0 lines.
    if (DoubledFrom300(s, resolution)) return e ? Choose(settings, kIemMethod3, 3) : Choose(settings, kIemScreenOnly, 0);
    if (!e && !p) return Choose(settings, kIemScreenOnly, 0);
    if (p) return Choose(settings, kIemMethod2, 3);
    return Choose(settings, kIemMethod1, 3);
}

// Remap changes the result only when trapping and edge level are both 0.
int32_t ChooseColorIemMethod(HalftoneSettings* settings, int32_t resolution) {
    const HalftoneSettings& s = *settings;
    const bool t = s.trapping != 0;
    const bool e = s.edgeEnhance != 0;
    const bool p = s.patternOpt != 0;
    const bool r = s.remapEnable != 0;
    if (DoubledFrom300(s, resolution)) {
        return (!t && !e && !r) ? Choose(settings, kIemScreenOnly, 0) : Choose(settings, kIemMethod3, 2);
    }
    if (!t) {
        if (!e) return (!p && !r) ? Choose(settings, kIemScreenOnly, 0) : Choose(settings, kIemMethod2, 3);
        return p ? Choose(settings, kIemMethod2, 3) : Choose(settings, kIemMethod1, 2);
    }
    // Trapping 3 forces method 2 whatever the edge level; trapping 1 with an edge level and no
    // pattern option gives method 1 and 2 lines.
    if (s.trapping == kTrappingMaximum || !e) return Choose(settings, kIemMethod2, 3);
    return p ? Choose(settings, kIemMethod2, 3) : Choose(settings, kIemMethod1, 2);
}

}  // namespace tvra
