// The SSE2 gray entries: GRAY8 (SSE2HalftoneMonoNo), GRAY8PE8 with its
// object plane (SSE2HalftoneMonoEx) and GRAY8PO8 screening only
// (SSE2HalftoneMonoScreen) to BLACK1, BLACK2 and BLACK4. Each checks its
// bands and screens, classifies the band by output format and size ratio and
// runs the case's kernel: the edge-enhancement kernel of the settings'
// method where the case has one, else the screening kernel. The edge level
// is taken as the tables hold it (127 as normal, others clamped to 0..2).
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone_simd/colour_iem/sse2_colour_iem.h"
#include "halftone_simd/kernels/sse2_mono_edge_kernels.h"
#include "halftone_simd/kernels/sse2_mono_screening.h"

namespace tvra {
namespace {

int32_t RunEntry(SSE2MonoFamily family, BandDescriptor* output, const BandDescriptor* input,
                 const CIEMService* dither, const HalftoneSettings* settings, const ScreenSet* screens) {
    if (output == nullptr || input == nullptr || settings == nullptr || screens == nullptr) return 0;
    const SSE2MonoCase kase = DecideSSE2MonoCase(*output, *input);
    if (kase == SSE2MonoCase::kNone) return 0;
    if (family == SSE2MonoFamily::kScreen && kase == SSE2MonoCase::kDouble2Bit) return 0;
    if (!SSE2MonoScreeningFits(family, kase, *output, *input, *screens)) return 0;
    // Methods 1 and 2 have no doubled 2-bit kernel and method 3 only doubled
    // ones: those bands, and every other method, are screened.
    if (!HasSSE2MonoEdgeKernel(family, kase, settings->iemMethod)) {
        return SSE2MonoScreenBand(family, kase, *output, *input, *settings, *screens);
    }
    // The edge steps read their tables through the dither object.
    if (dither == nullptr || dither->iemTable1 == nullptr || dither->iemTable2 == nullptr ||
        dither->iemTable3 == nullptr) {
        return 0;
    }
    const GrayIemTables tables{dither->iemTable1, dither->iemTable2, dither->iemTable3};
    return SSE2MonoEdgeBand(family, kase, settings->iemMethod, *output, *input, tables, *settings,
                            IemTableEdgeLevel(settings->edgeEnhance), *screens);
}

}  // namespace

int32_t SSE2HalftoneMonoNo(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                           const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunEntry(SSE2MonoFamily::kNo, output, input, dither, settings, screens);
}

int32_t SSE2HalftoneMonoEx(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                           const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunEntry(SSE2MonoFamily::kEx, output, input, dither, settings, screens);
}

int32_t SSE2HalftoneMonoScreen(BandDescriptor* output, const BandDescriptor* input, const CIEMService*,
                               const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunEntry(SSE2MonoFamily::kScreen, output, input, nullptr, settings, screens);
}

}  // namespace tvra
