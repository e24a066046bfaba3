// The entries of the SSE2 bi-level colour kernels: the band slots call
// SSE2HalftoneColorBiEx (planar KCMY with object plane), ...No (without) and
// ...Screen (object plane of blank and 0x01 marks only) for KCMY1X4 output.
// The entry picks the scale by the size ratio, the scale's mode dispatcher
// the kernel by the band's effective edge method (method 3 at Double only).
#include "halftone/setup/halftone_scale.h"
#include "halftone_simd/colour_multi/colour_edge_kernels.h"
#include "halftone_simd/colour_bi/sse2_colour_bi_kernels.h"
#include "halftone_simd/colour_multi/colour_family_dispatch.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// The edge kernels by method; a scale without one of a method screens.
constexpr ColourFamilyKernels kExSame{&SSE2ColorBiExSameScreen, {nullptr, SSE2ColorBiExSameIem1, SSE2ColorBiExSameIem2}};
constexpr ColourFamilyKernels kExWide{&SSE2ColorBiExWideScreen, {nullptr, SSE2ColorBiExWideIem1, SSE2ColorBiExWideIem2}};
constexpr ColourFamilyKernels kExDouble{
    &SSE2ColorBiExDoubleScreen, {nullptr, SSE2ColorBiExDoubleIem1, SSE2ColorBiExDoubleIem2, SSE2ColorBiExDoubleIem3}};
constexpr ColourFamilyKernels kNoSame{&SSE2ColorBiNoSameScreen, {nullptr, SSE2ColorBiNoSameIem1, SSE2ColorBiNoSameIem2}};
constexpr ColourFamilyKernels kNoWide{&SSE2ColorBiNoWideScreen, {nullptr, SSE2ColorBiNoWideIem1, SSE2ColorBiNoWideIem2}};
constexpr ColourFamilyKernels kNoDouble{
    &SSE2ColorBiNoDoubleScreen, {nullptr, SSE2ColorBiNoDoubleIem1, SSE2ColorBiNoDoubleIem2, SSE2ColorBiNoDoubleIem3}};

// The scale of a KCMY1X4 band; kNone for other outputs, ratios and empty bands.
HalftoneScale ScaleOf(const BandDescriptor* output, const BandDescriptor* input, const HalftoneSettings* settings,
                      const ScreenSet* screens) {
    if (output == nullptr || input == nullptr || settings == nullptr || screens == nullptr) return HalftoneScale::kNone;
    if (output->format != kKcmy1x4) return HalftoneScale::kNone;
    return DecideHalftoneScale(*output, *input);
}

// The kernels of one entry, by scale.
struct ScaleKernels {
    HalftoneKernelEntry same, wide, twice;
};

int32_t RunScale(const ScaleKernels& kernels, BandDescriptor* output, const BandDescriptor* input,
                 const CIEMService* dither, const HalftoneSettings* settings, const ScreenSet* screens) {
    switch (ScaleOf(output, input, settings, screens)) {
        case HalftoneScale::kSame: return kernels.same(output, input, dither, settings, screens);
        case HalftoneScale::kWide: return kernels.wide(output, input, dither, settings, screens);
        case HalftoneScale::kDouble: return kernels.twice(output, input, dither, settings, screens);
        default: return 0;
    }
}

}  // namespace

TVRA_COLOUR_DISPATCHER(SSE2ColorBiExSame, kExSame)
TVRA_COLOUR_DISPATCHER(SSE2ColorBiExWide, kExWide)
TVRA_COLOUR_DISPATCHER(SSE2ColorBiExDouble, kExDouble)
TVRA_COLOUR_DISPATCHER(SSE2ColorBiNoSame, kNoSame)
TVRA_COLOUR_DISPATCHER(SSE2ColorBiNoWide, kNoWide)
TVRA_COLOUR_DISPATCHER(SSE2ColorBiNoDouble, kNoDouble)

int32_t SSE2HalftoneColorBiEx(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                              const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunScale({&SSE2ColorBiExSame, &SSE2ColorBiExWide, &SSE2ColorBiExDouble}, output, input, dither,
                    settings, screens);
}

int32_t SSE2HalftoneColorBiNo(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                              const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunScale({&SSE2ColorBiNoSame, &SSE2ColorBiNoWide, &SSE2ColorBiNoDouble}, output, input, dither,
                    settings, screens);
}

// Slot 8: no dither object, no edge method.
int32_t SSE2HalftoneColorBiScreen(BandDescriptor* output, const BandDescriptor* input, const CIEMService*,
                                  const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunScale({&SSE2ColorBiScreenSame, &SSE2ColorBiScreenWide, &SSE2ColorBiScreenDouble}, output, input,
                    nullptr, settings, screens);
}

}  // namespace tvra
