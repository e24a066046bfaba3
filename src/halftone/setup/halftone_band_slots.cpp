#include "halftone/setup/halftone_band_slots.h"

#include "halftone/setup/band_geometry.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftoning_service.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

int32_t PlainCall(HalftoneKernelEntry entry, BandDescriptor* output, const BandDescriptor* input,
                  const IemTables&, EdgeWindowStorage*, const HalftoneSettings& settings,
                  const ScreenSet& screens) {
    return entry(output, input, nullptr, &settings, &screens);
}

template <typename Dither>
int32_t CallWith(HalftoneKernelEntry entry, BandDescriptor* output, const BandDescriptor* input,
                 const IemTables& tables, EdgeWindowStorage* windows,
                 const HalftoneSettings& settings, const ScreenSet& screens) {
    Dither dither;
    dither.PointTo(tables);
    dither.windowStorage = windows;
    return entry(output, input, &dither, &settings, &screens);
}

template <typename Dither>
constexpr SlotKernel With(HalftoneKernelEntry entry) {
    return {entry, &CallWith<Dither>};
}
constexpr SlotKernel Plain(HalftoneKernelEntry entry) { return {entry, &PlainCall}; }

using S = SlotScreens;
using O = SlotObjectPlane;

const BandSlot kScalarGray8{S::kGrayDefault, O::kNone, true, false,
                            With<CMonoDitherNoObj>(&HalftoneMonoNo), {}};
const BandSlot kScalarGray8Po8{S::kGrayBoth, O::kAfterChunkyPlane, true, false,
                               Plain(&HalftoneMonoScreen), {}};
const BandSlot kScalarGray8Pe8{S::kGrayBoth, O::kAfterChunkyPlane, true, false,
                               With<CMonoDitherExObj>(&HalftoneMonoEx), {}};
const BandSlot kScalarCmyk32{S::kColourDefault, O::kNone, false, false,
                             With<CBiLevelColorDitherNoObj>(&HalftoneColorBiNo),
                             With<CMultiLevelColorDitherNoObj>(&HalftoneColorMultiNo)};
const BandSlot kScalarCmyk32Po8{S::kColourBoth, O::kAfterChunkyPlane, false, false,
                                Plain(&HalftoneColorBiScreen),
                                With<CMultiLevelColorDitherFourObj>(&HalftoneColorMultiScreen)};
const BandSlot kScalarCmyk32Pe8{S::kColourBoth, O::kAfterChunkyPlane, false, false,
                                With<CBiLevelColorDitherExObj>(&HalftoneColorBiEx),
                                With<CMultiLevelColorDitherExObj>(&HalftoneColorMultiEx)};

const BandSlot kSse2Gray8{S::kGrayDefault, O::kNone, true, false,
                          With<CSSE2MonoDitherNoObj>(&SSE2HalftoneMonoNo), {}};
const BandSlot kSse2Gray8Po8{S::kGrayBoth, O::kAfterChunkyPlane, true, false,
                             Plain(&SSE2HalftoneMonoScreen), {}};
const BandSlot kSse2Gray8Pe8{S::kGrayBoth, O::kAfterChunkyPlane, true, true,
                             With<CSSE2MonoDitherExObj>(&SSE2HalftoneMonoEx), {}};
const BandSlot kSse2Kcmy8x4{S::kColourDefault, O::kNone, false, false,
                            With<CSSE2BiLevelColorDitherNoObj>(&SSE2HalftoneColorBiNo),
                            With<CSSE2MultiLevelColorDitherNoObj>(&SSE2HalftoneColorMultiNo)};
const BandSlot kSse2Kcmy8x4Po8{S::kColourBoth, O::kAfterFourPlanes, false, false,
                               Plain(&SSE2HalftoneColorBiScreen),
                               Plain(&SSE2HalftoneColorMultiScreen)};
const BandSlot kSse2Kcmy8x4Pe8{S::kColourBoth, O::kAfterFourPlanes, false, false,
                               With<CSSE2BiLevelColorDitherExObj>(&SSE2HalftoneColorBiEx),
                               With<CSSE2MultiLevelColorDitherExObj>(&SSE2HalftoneColorMultiEx)};

// Slots 1 to 9 of each class; the SSE2 class inherits slots 4 to 6, and the
// scalar class has no kernels for the planar inputs of slots 7 to 9.
const BandSlot* const kScalarSlots[kBandSlotCount] = {
    &kScalarGray8, &kScalarGray8Po8, &kScalarGray8Pe8, &kScalarCmyk32, &kScalarCmyk32Po8,
    &kScalarCmyk32Pe8, nullptr, nullptr, nullptr};
const BandSlot* const kSse2Slots[kBandSlotCount] = {
    &kSse2Gray8, &kSse2Gray8Po8, &kSse2Gray8Pe8, &kScalarCmyk32, &kScalarCmyk32Po8,
    &kScalarCmyk32Pe8, &kSse2Kcmy8x4, &kSse2Kcmy8x4Po8, &kSse2Kcmy8x4Pe8};

int ScreenIndices(SlotScreens screens, int (&indices)[kScreenCount]) {
    switch (screens) {
        case S::kGrayDefault:
            indices[0] = 0;
            return 1;
        case S::kGrayBoth:
            indices[0] = 0;
            indices[1] = 1;
            return 2;
        case S::kColourDefault:
            for (int c = 0; c < 4; ++c) indices[c] = DefaultScreenIndex(c);
            return 4;
        case S::kColourBoth:
            for (int i = 0; i < kScreenCount; ++i) indices[i] = i;
            return kScreenCount;
    }
    return 0;
}

bool OutputAccepted(const BandSlot& slot, int32_t format) {
    if (slot.grayOutput) return format == kBlack1 || format == kBlack2 || format == kBlack4;
    return format == kKcmy1x4 || format == kKcmy2x4 || format == kKcmy4x4;
}

}  // namespace

const BandSlot* ScalarBandSlot(int32_t slot) {
    return slot >= 1 && slot <= kBandSlotCount ? kScalarSlots[slot - 1] : nullptr;
}

const BandSlot* Sse2BandSlot(int32_t slot) {
    return slot >= 1 && slot <= kBandSlotCount ? kSse2Slots[slot - 1] : nullptr;
}

int32_t RunBandSlot(CHalftoningService& service, const BandSlot& slot, const BandDescriptor* input,
                    BandDescriptor* output, int32_t firstLine) {
    // The band's planes must lie inside its buffer, as its geometry
    // declares them; a band that claims more than it holds is refused.
    if (!BandHoldsLines(*input, input->lines) || !BandHoldsLines(*output, output->lines)) return 0;
    BandDescriptor band = *input;
    const int64_t planeBytes = int64_t{input->lines} * input->bytesPerLine;
    const uint8_t* objectPlane = nullptr;
    if (slot.objectPlane == O::kAfterChunkyPlane) objectPlane = input->data + planeBytes;
    if (slot.objectPlane == O::kAfterFourPlanes) objectPlane = input->data + 4 * planeBytes;

    // Context lines that the output does not carry are not screened; the
    // copy's context words then say how many lines lie before and after its
    // lines, which the edge steps may read. Context lines that the output
    // carries are screened as lines of their own, with none beyond them.
    if (input->contextAbove != 0 && output->contextAbove == 0) {
        band.lines -= input->contextAbove;
        band.data += int64_t{input->contextAbove} * input->bytesPerLine;
        if (objectPlane != nullptr) objectPlane += int64_t{input->contextAbove} * input->width;
        if (band.lineTags != nullptr) band.lineTags += input->contextAbove;
    } else {
        band.contextAbove = 0;
    }
    if (input->contextBelow != 0 && output->contextBelow == 0) {
        band.lines -= input->contextBelow;
    } else {
        band.contextBelow = 0;
    }

    ScreenSet screens;
    int indices[kScreenCount];
    const int used = ScreenIndices(slot.screens, indices);
    for (int i = 0; i < used; ++i) {
        const int index = indices[i];
        screens.screens[index] = &service.screens[index];
        screens.columns[index] = service.GetColumnIndex(index, output->width);
        if (screens.columns[index] == nullptr) return 0;
    }
    screens.objectPlane = objectPlane;

    HalftoneSettings settings = service.settings;
    settings.firstLine = firstLine;
    if (slot.clearRemapWords) {
        settings.remapEnable = 0;
        settings.iemParam0 = 0;
    }

    if (!OutputAccepted(slot, output->format)) return 0;
    const SlotKernel& kernel =
        slot.grayOutput || output->format == kKcmy1x4 ? slot.biLevel : slot.multiLevel;
    return kernel.call(kernel.entry, output, &band, service.iemTables, &service.windowStorage, settings,
                       screens);
}

}  // namespace tvra
