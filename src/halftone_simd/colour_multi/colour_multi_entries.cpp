// The entries of the SSE2 multi-level colour kernels: the band slots call
// SSE2HalftoneColorMultiEx (planar KCMY with object plane), ...No (without)
// and ...Screen (object plane of blank and 0x01 marks only). The entry picks
// the family by output format and size ratio, the family's dispatcher the
// kernel by the band's effective edge method (colour_family_dispatch.h).
#include "halftone/setup/halftone_scale.h"
#include "halftone_simd/colour_multi/colour_edge_kernels.h"
#include "halftone_simd/colour_multi/colour_family_dispatch.h"
#include "halftone_simd/colour_multi/sse2_colour_multi_kernels.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// The edge kernels by method; a family without one of a method screens.
constexpr ColourFamilyKernels kHalfHeightEx{&SSE2ScreenColorHalfHeightEx,
                                            {nullptr, SSE2Iem1ColorHalfHeightEx, SSE2Iem2ColorHalfHeightEx}};
constexpr ColourFamilyKernels kHalfHeightNo{&SSE2ScreenColorHalfHeightNo,
                                            {nullptr, SSE2Iem1ColorHalfHeightNo, SSE2Iem2ColorHalfHeightNo}};
constexpr ColourFamilyKernels kSameEx{&SSE2ScreenColor2BitEx, {nullptr, SSE2Iem1Color2BitEx, SSE2Iem2Color2BitEx}};
constexpr ColourFamilyKernels kSameNo{&SSE2ScreenColor2BitNo, {nullptr, SSE2Iem1Color2BitNo, SSE2Iem2Color2BitNo}};
constexpr ColourFamilyKernels k4BitEx{&SSE2ScreenColor4BitEx, {nullptr, SSE2Iem1Color4BitEx, SSE2Iem2Color4BitEx}};
constexpr ColourFamilyKernels k4BitNo{&SSE2ScreenColor4BitNo, {nullptr, SSE2Iem1Color4BitNo, SSE2Iem2Color4BitNo}};
constexpr ColourFamilyKernels kDoubleEx{&SSE2ScreenColorDoubleEx, {nullptr, nullptr, nullptr, SSE2Iem3ColorDoubleEx}};
constexpr ColourFamilyKernels kDoubleNo{&SSE2ScreenColorDoubleNo, {nullptr, nullptr, nullptr, SSE2Iem3ColorDoubleNo}};

// The family of a band: 4 half height, 5 1:1, 6 KCMY4X4, 7 double size, 0 none.
enum class MultiFamily { kNone = 0, kHalfHeight = 4, kSame = 5, kFourBit = 6, kDouble = 7 };

MultiFamily FamilyOf(const BandDescriptor& output, const BandDescriptor& input) {
    if (output.format == kKcmy4x4) return MultiFamily::kFourBit;
    if (output.format != kKcmy2x4) return MultiFamily::kNone;
    switch (DecideHalftoneScale(output, input)) {
        case HalftoneScale::kSame: return MultiFamily::kSame;
        case HalftoneScale::kHalfHeight: return MultiFamily::kHalfHeight;
        case HalftoneScale::kDouble: return MultiFamily::kDouble;
        default: return MultiFamily::kNone;
    }
}

// The dispatchers of a family, with and without object plane.
struct FamilyDispatchers {
    HalftoneKernelEntry ex, no;
};

template <bool kObjects>
int32_t RunMulti(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                 const HalftoneSettings* settings, const ScreenSet* screens) {
    if (output == nullptr || input == nullptr || settings == nullptr || screens == nullptr) return 0;
    FamilyDispatchers d{};
    switch (FamilyOf(*output, *input)) {
        case MultiFamily::kHalfHeight: d = {&SSE2ColorMultiHalfHeightEx, &SSE2ColorMultiHalfHeightNo}; break;
        case MultiFamily::kSame: d = {&SSE2ColorMultiSameEx, &SSE2ColorMultiSameNo}; break;
        case MultiFamily::kFourBit: d = {&SSE2ColorMulti4BitEx, &SSE2ColorMulti4BitNo}; break;
        case MultiFamily::kDouble: d = {&SSE2ColorMultiDoubleEx, &SSE2ColorMultiDoubleNo}; break;
        case MultiFamily::kNone: return 0;
    }
    return (kObjects ? d.ex : d.no)(output, input, dither, settings, screens);
}

}  // namespace

TVRA_COLOUR_DISPATCHER(SSE2ColorMultiHalfHeightEx, kHalfHeightEx)
TVRA_COLOUR_DISPATCHER(SSE2ColorMultiHalfHeightNo, kHalfHeightNo)
TVRA_COLOUR_DISPATCHER(SSE2ColorMultiSameEx, kSameEx)
TVRA_COLOUR_DISPATCHER(SSE2ColorMultiSameNo, kSameNo)
TVRA_COLOUR_DISPATCHER(SSE2ColorMulti4BitEx, k4BitEx)
TVRA_COLOUR_DISPATCHER(SSE2ColorMulti4BitNo, k4BitNo)
TVRA_COLOUR_DISPATCHER(SSE2ColorMultiDoubleEx, kDoubleEx)
TVRA_COLOUR_DISPATCHER(SSE2ColorMultiDoubleNo, kDoubleNo)

int32_t SSE2HalftoneColorMultiEx(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                                 const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunMulti<true>(output, input, dither, settings, screens);
}

int32_t SSE2HalftoneColorMultiNo(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                                 const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunMulti<false>(output, input, dither, settings, screens);
}

// Slot 8: 1:1 and half-height KCMY2X4, KCMY4X4 at any ratio; no dither object.
int32_t SSE2HalftoneColorMultiScreen(BandDescriptor* output, const BandDescriptor* input, const CIEMService*,
                                     const HalftoneSettings* settings, const ScreenSet* screens) {
    if (output == nullptr || input == nullptr || settings == nullptr || screens == nullptr) return 0;
    switch (FamilyOf(*output, *input)) {
        case MultiFamily::kHalfHeight: return SSE2ColorMultiScreenHalfHeight(output, input, nullptr, settings, screens);
        case MultiFamily::kSame: return SSE2ColorMultiScreen2Bit(output, input, nullptr, settings, screens);
        case MultiFamily::kFourBit: return SSE2ColorMultiScreen4Bit(output, input, nullptr, settings, screens);
        default: return 0;
    }
}

}  // namespace tvra
