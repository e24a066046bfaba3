// The slot-to-kernel table: what each band slot of each service class hands
// to which kernel entry, and the one routine that runs any slot.
#pragma once

#include <cstdint>

#include "halftone/setup/halftone_scale.h"
#include "halftone/setup/kernel_entries.h"
#include "tvra.h"

namespace tvra {

class CHalftoningService;
struct EdgeWindowStorage;
struct IemTables;

// Builds the slot's dither object on the stack, pointing to the service's
// tables and window storage, and calls the entry.
using DitherCall = int32_t (*)(HalftoneKernelEntry entry, BandDescriptor* output,
                               const BandDescriptor* input, const IemTables& tables,
                               EdgeWindowStorage* windows, const HalftoneSettings& settings,
                               const ScreenSet& screens);

// The size ratios a kernel entry screens, one bit per HalftoneScale, by the
// depth of its output.
struct ScaleCases {
    uint8_t oneBit = 0;
    uint8_t twoBit = 0;
    uint8_t fourBit = 0;
    bool Has(int32_t outputFormat, HalftoneScale scale) const;
};

struct SlotKernel {
    HalftoneKernelEntry entry = nullptr;
    DitherCall call = nullptr;  // builds no dither object when it is the plain call
    ScaleCases cases;
};

enum class SlotScreens { kGrayDefault, kGrayBoth, kColourDefault, kColourBoth };
enum class SlotObjectPlane { kNone, kAfterChunkyPlane, kAfterFourPlanes };

struct BandSlot {
    SlotScreens screens;
    SlotObjectPlane objectPlane;
    bool grayOutput;        // BLACK1/2/4; else KCMY1X4 (biLevel) and KCMY2X4/4X4 (multiLevel)
    bool clearRemapWords;   // settings words 6 and 7 handed as 0
    SlotKernel biLevel;     // gray slots: every output format
    SlotKernel multiLevel;
};

const BandSlot* ScalarBandSlot(int32_t slot);
const BandSlot* Sse2BandSlot(int32_t slot);

// Whether the slot screens a band of the input's own lines into a band of
// the output's sizes and format: its kernel has a case for them, and the
// sizes are that case's (neither band needs data).
bool SlotServes(const BandSlot& slot, const BandDescriptor& input, const BandDescriptor& output);

// Trims the context lines the output does not carry, builds the records and
// calls the slot's kernel.
int32_t RunBandSlot(CHalftoningService& service, const BandSlot& slot, const BandDescriptor* input,
                    BandDescriptor* output, int32_t firstLine);

}  // namespace tvra
