// The SSE2 multi-level colour kernels (planar KCMY to KCMY2X4 and KCMY4X4)
// and their family dispatchers. Every one takes the arguments of a
// HalftoneKernelEntry, checks the band for its family (0 when refused) and
// returns 1 when it screened a plane of a block, else 0. Ex: object plane,
// types 0x37 and 0x3D on the alternate screens; No: no object plane;
// SSE2ColorMultiScreen*: object byte 0x01 on the alternate screens, no cap
// step.
#pragma once

#include "halftone/setup/kernel_entries.h"

namespace tvra {

// Half height (KCMY2X4, two input lines to one output line, 1-bit screens).
int32_t SSE2ScreenColorHalfHeightEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                    const HalftoneSettings*, const ScreenSet*);
int32_t SSE2ScreenColorHalfHeightNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                    const HalftoneSettings*, const ScreenSet*);
int32_t SSE2ColorMultiScreenHalfHeight(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                       const HalftoneSettings*, const ScreenSet*);

// 1:1 KCMY2X4, with the C and M cap step when iemParam0 is set (Ex, No).
int32_t SSE2ScreenColor2BitEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                              const HalftoneSettings*, const ScreenSet*);
int32_t SSE2ScreenColor2BitNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                              const HalftoneSettings*, const ScreenSet*);
int32_t SSE2ColorMultiScreen2Bit(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                 const HalftoneSettings*, const ScreenSet*);

// KCMY4X4 at any size ratio, with the cap step when iemParam0 is set (Ex, No).
int32_t SSE2ScreenColor4BitEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                              const HalftoneSettings*, const ScreenSet*);
int32_t SSE2ScreenColor4BitNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                              const HalftoneSettings*, const ScreenSet*);
int32_t SSE2ColorMultiScreen4Bit(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                 const HalftoneSettings*, const ScreenSet*);

// Double size KCMY2X4: default screens only; Ex reads objects for the blank skip.
int32_t SSE2ScreenColorDoubleEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                const HalftoneSettings*, const ScreenSet*);
int32_t SSE2ScreenColorDoubleNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                const HalftoneSettings*, const ScreenSet*);

// The family dispatchers.
int32_t SSE2ColorMultiHalfHeightEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                   const HalftoneSettings*, const ScreenSet*);
int32_t SSE2ColorMultiHalfHeightNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                                   const HalftoneSettings*, const ScreenSet*);
int32_t SSE2ColorMultiSameEx(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
                             const ScreenSet*);
int32_t SSE2ColorMultiSameNo(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
                             const ScreenSet*);
int32_t SSE2ColorMulti4BitEx(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
                             const ScreenSet*);
int32_t SSE2ColorMulti4BitNo(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
                             const ScreenSet*);
int32_t SSE2ColorMultiDoubleEx(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                               const HalftoneSettings*, const ScreenSet*);
int32_t SSE2ColorMultiDoubleNo(BandDescriptor*, const BandDescriptor*, const CIEMService*,
                               const HalftoneSettings*, const ScreenSet*);

}  // namespace tvra
