// The SSE2 gray entries: GRAY8 (SSE2HalftoneMonoNo), GRAY8PE8 with its
// object plane (SSE2HalftoneMonoEx) and GRAY8PO8 screening only
// (SSE2HalftoneMonoScreen) to BLACK1, BLACK2 and BLACK4. Each checks its
// bands and screens, classifies the band by output format and size ratio and
// runs the case's kernel. The edge-enhancement kernels are not built yet: a
// band that asks for one of them is refused (0, nothing written).
#include "halftone/setup/halftone_records.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone_simd/kernels/sse2_mono_screening.h"

namespace tvra {
namespace {

// Methods 1 and 2 have no doubled 2-bit kernel and method 3 only a doubled
// 1-bit one: those bands are screened.
bool ScreensOnly(int32_t method, SSE2MonoCase kase) {
    if (method < kIemMethod1 || method > kIemMethod3) return true;
    if (method == kIemMethod3) return kase != SSE2MonoCase::kDouble1Bit;
    return kase == SSE2MonoCase::kDouble2Bit;
}

int32_t RunEntry(SSE2MonoFamily family, BandDescriptor* output, const BandDescriptor* input,
                 const HalftoneSettings* settings, const ScreenSet* screens) {
    if (output == nullptr || input == nullptr || settings == nullptr || screens == nullptr) return 0;
    const SSE2MonoCase kase = DecideSSE2MonoCase(*output, *input);
    if (kase == SSE2MonoCase::kNone) return 0;
    if (family == SSE2MonoFamily::kScreen && kase == SSE2MonoCase::kDouble2Bit) return 0;
    if (family != SSE2MonoFamily::kScreen && !ScreensOnly(settings->iemMethod, kase)) return 0;
    if (!SSE2MonoScreeningFits(family, kase, *output, *input, *screens)) return 0;
    return SSE2MonoScreenBand(family, kase, *output, *input, *settings, *screens);
}

}  // namespace

int32_t SSE2HalftoneMonoNo(BandDescriptor* output, const BandDescriptor* input, const CIEMService*,
                           const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunEntry(SSE2MonoFamily::kNo, output, input, settings, screens);
}

int32_t SSE2HalftoneMonoEx(BandDescriptor* output, const BandDescriptor* input, const CIEMService*,
                           const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunEntry(SSE2MonoFamily::kEx, output, input, settings, screens);
}

int32_t SSE2HalftoneMonoScreen(BandDescriptor* output, const BandDescriptor* input, const CIEMService*,
                               const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunEntry(SSE2MonoFamily::kScreen, output, input, settings, screens);
}

}  // namespace tvra
