// The entries of the screening kernel families, as the band slots call them:
// (output band, input band with its context lines trimmed, dither object or
// null, settings, screens). Each returns 0 for a null band, settings or screen
// set, for an output format or size ratio without a case, or when it left the
// output band untouched; otherwise 1. Screening-only families take no dither
// object and are handed null.
#pragma once

#include <cstdint>

#include "tvra.h"

namespace tvra {

class CIEMService;
struct HalftoneSettings;
struct ScreenSet;

using HalftoneKernelEntry = int32_t (*)(BandDescriptor* output, const BandDescriptor* input,
                                        const CIEMService* dither,
                                        const HalftoneSettings* settings,
                                        const ScreenSet* screens);

// Scalar gray: GRAY8, GRAY8PE8 with edge enhancement; GRAY8PO8 screening only.
int32_t HalftoneMonoNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                       const HalftoneSettings*, const ScreenSet*);
int32_t HalftoneMonoEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                       const HalftoneSettings*, const ScreenSet*);
int32_t HalftoneMonoScreen(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                           const HalftoneSettings*, const ScreenSet*);

// Scalar bi-level colour: CMYK32, CMYK32PE8 to KCMY1X4.
int32_t HalftoneColorBiNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                          const HalftoneSettings*, const ScreenSet*);
int32_t HalftoneColorBiEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                          const HalftoneSettings*, const ScreenSet*);

// Scalar multi-level colour: CMYK32, CMYK32PE8 to KCMY2X4 and KCMY4X4.
int32_t HalftoneColorMultiNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                             const HalftoneSettings*, const ScreenSet*);
int32_t HalftoneColorMultiEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                             const HalftoneSettings*, const ScreenSet*);

// Scalar colour screening only: CMYK32PO8.
int32_t HalftoneColorBiScreen(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                              const HalftoneSettings*, const ScreenSet*);
int32_t HalftoneColorMultiScreen(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                 const HalftoneSettings*, const ScreenSet*);

// SSE2 gray.
int32_t SSE2HalftoneMonoNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                           const HalftoneSettings*, const ScreenSet*);
int32_t SSE2HalftoneMonoEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                           const HalftoneSettings*, const ScreenSet*);
int32_t SSE2HalftoneMonoScreen(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                               const HalftoneSettings*, const ScreenSet*);

// SSE2 planar colour: KCMY8X4, internal format 71, KCMY8X4pO8.
int32_t SSE2HalftoneColorBiNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                              const HalftoneSettings*, const ScreenSet*);
int32_t SSE2HalftoneColorBiEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                              const HalftoneSettings*, const ScreenSet*);
int32_t SSE2HalftoneColorMultiNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                 const HalftoneSettings*, const ScreenSet*);
int32_t SSE2HalftoneColorMultiEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                 const HalftoneSettings*, const ScreenSet*);
int32_t SSE2HalftoneColorBiScreen(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                  const HalftoneSettings*, const ScreenSet*);
int32_t SSE2HalftoneColorMultiScreen(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                     const HalftoneSettings*, const ScreenSet*);

}  // namespace tvra
