/*
 * Ties each band slot to the kernels it runs and to the screens, object plane and settings they
 * are handed. Constant BandSlot records describe the slots, and two tables index them by slot
 * number for the scalar and SSE2 classes. SlotServes answers from formats and sizes alone, while
 * RunBandSlot trims the band, gathers the records from the service and calls the kernel through
 * the slot's DitherCall. Both test the format with OutputAccepted before KernelFor picks a kernel,
 * and that order matters.
 */
#include "halftone/setup/halftone_band_slots.h"

#include "halftone/setup/band_geometry.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftoning_service.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// Has the full DitherCall signature so that it fits the same SlotKernel field as CallWith, but
// drops the tables and window storage. The kernel gets a null dither pointer, so an entry that
// reads a dither object cannot be listed with Plain.
int32_t PlainCall(HalftoneKernelEntry entry, BandDescriptor* output, const BandDescriptor* input,
                  const IemTables&, EdgeWindowStorage*, const HalftoneSettings& settings,
                  const ScreenSet& screens) {
    return entry(output, input, nullptr, &settings, &screens);
}

template <typename Dither>
int32_t CallWith(HalftoneKernelEntry entry, BandDescriptor* output, const BandDescriptor* input,
                 const IemTables& tables, EdgeWindowStorage* windows,
                 const HalftoneSettings& settings, const ScreenSet& screens) {
    // The dither object lives only until the entry returns, so no kernel may keep its address; the
    // window storage belongs to the service and outlasts the call.
    Dither dither;
    dither.PointTo(tables);
    dither.windowStorage = windows;
    return entry(output, input, &dither, &settings, &screens);
}

// The bit follows the enumerator's position in HalftoneScale: kSame is 1 and gives 2, kHalfHeight
// is 4 and gives 16. kEveryCase therefore holds 14 for 1-bit, 26 for 2-bit and 2 for 4-bit output.
constexpr uint8_t CaseBit(HalftoneScale scale) { return static_cast<uint8_t>(1u << static_cast<int>(scale)); }

constexpr uint8_t kSame = CaseBit(HalftoneScale::kSame);
constexpr uint8_t kWide = CaseBit(HalftoneScale::kWide);
constexpr uint8_t kDouble = CaseBit(HalftoneScale::kDouble);
constexpr uint8_t kHalfHeight = CaseBit(HalftoneScale::kHalfHeight);

// Every family screens 1-bit output at the same size, wide and doubled, and
// 4-bit output at the same size only; 2-bit output halves the lines, keeps
// the size or doubles it, except in the screening-only families, which do
// not double it.
constexpr ScaleCases kEveryCase{kSame | kWide | kDouble, kHalfHeight | kSame | kDouble, kSame};
constexpr ScaleCases kScreeningCases{kSame | kWide | kDouble, kHalfHeight | kSame, kSame};

template <typename Dither>
constexpr SlotKernel With(HalftoneKernelEntry entry, ScaleCases cases = kEveryCase) {
    return {entry, &CallWith<Dither>, cases};
}
constexpr SlotKernel Plain(HalftoneKernelEntry entry, ScaleCases cases = kEveryCase) {
    return {entry, &PlainCall, cases};
}

using S = SlotScreens;
using O = SlotObjectPlane;

const BandSlot kScalarGray8{S::kGrayDefault, O::kNone, true, false,
                            With<CMonoDitherNoObj>(&HalftoneMonoNo), {}};
const BandSlot kScalarGray8Po8{S::kGrayBoth, O::kAfterChunkyPlane, true, false,
                               Plain(&HalftoneMonoScreen, kScreeningCases), {}};
const BandSlot kScalarGray8Pe8{S::kGrayBoth, O::kAfterChunkyPlane, true, false,
                               With<CMonoDitherExObj>(&HalftoneMonoEx), {}};
const BandSlot kScalarCmyk32{S::kColourDefault, O::kNone, false, false,
                             With<CBiLevelColorDitherNoObj>(&HalftoneColorBiNo),
                             With<CMultiLevelColorDitherNoObj>(&HalftoneColorMultiNo)};
// The bi-level kernel can keep the default cases in this screening slot: it is picked for KCMY1X4
// alone, so only its oneBit mask is read, and that mask is the same in both sets.
const BandSlot kScalarCmyk32Po8{S::kColourBoth, O::kAfterChunkyPlane, false, false,
                                Plain(&HalftoneColorBiScreen),
                                With<CMultiLevelColorDitherFourObj>(&HalftoneColorMultiScreen,
                                                                    kScreeningCases)};
const BandSlot kScalarCmyk32Pe8{S::kColourBoth, O::kAfterChunkyPlane, false, false,
                                With<CBiLevelColorDitherExObj>(&HalftoneColorBiEx),
                                With<CMultiLevelColorDitherExObj>(&HalftoneColorMultiEx)};

const BandSlot kSse2Gray8{S::kGrayDefault, O::kNone, true, false,
                          With<CSSE2MonoDitherNoObj>(&SSE2HalftoneMonoNo), {}};
const BandSlot kSse2Gray8Po8{S::kGrayBoth, O::kAfterChunkyPlane, true, false,
                             Plain(&SSE2HalftoneMonoScreen, kScreeningCases), {}};
// The one slot with clearRemapWords set: its kernel sees remapEnable and iemParam0 as 0 whatever
// the set-up stored.
const BandSlot kSse2Gray8Pe8{S::kGrayBoth, O::kAfterChunkyPlane, true, true,
                             With<CSSE2MonoDitherExObj>(&SSE2HalftoneMonoEx), {}};
const BandSlot kSse2Kcmy8x4{S::kColourDefault, O::kNone, false, false,
                            With<CSSE2BiLevelColorDitherNoObj>(&SSE2HalftoneColorBiNo),
                            With<CSSE2MultiLevelColorDitherNoObj>(&SSE2HalftoneColorMultiNo)};
const BandSlot kSse2Kcmy8x4Po8{S::kColourBoth, O::kAfterFourPlanes, false, false,
                               Plain(&SSE2HalftoneColorBiScreen),
                               Plain(&SSE2HalftoneColorMultiScreen, kScreeningCases)};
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

// Fills the front of indices and returns how many entries are valid; the rest stay unset and must
// not be read. kColourDefault gives 0, 2, 4, 6, skipping the alternates at the odd places.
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

// The kernel that screens into an accepted output format.
const SlotKernel& KernelFor(const BandSlot& slot, int32_t format) {
    // Holds only for an accepted format: a colour slot would answer multiLevel for anything but
    // KCMY1X4, gray formats included.
    return slot.grayOutput || format == kKcmy1x4 ? slot.biLevel : slot.multiLevel;
}

}  // namespace

bool ScaleCases::Has(int32_t outputFormat, HalftoneScale scale) const {
    uint8_t cases = 0;
    switch (outputFormat) {
        case kBlack1: case kKcmy1x4: cases = oneBit; break;
        case kBlack2: case kKcmy2x4: cases = twoBit; break;
        case kBlack4: case kKcmy4x4: cases = fourBit; break;
        default: return false;
    }
    return scale != HalftoneScale::kNone && (cases & CaseBit(scale)) != 0;
}

bool SlotServes(const BandSlot& slot, const BandDescriptor& input, const BandDescriptor& output) {
    if (!OutputAccepted(slot, output.format)) return false;
    const SlotKernel& kernel = KernelFor(slot, output.format);
    // The scale comes from rounded ratios, so SizesFitScale must confirm it: 250 output pixels
    // from 100 give ratio 2 and, at equal lines, pass as kWide, but 250 / 2 is 125 and the band is
    // turned down.
    const HalftoneScale scale = DecideHalftoneScale(output, input);
    return kernel.entry != nullptr && kernel.cases.Has(output.format, scale) &&
           SizesFitScale(scale, output, input);
}

// Slots count from 1, so the 0 that BandSlotOfFormat returns for an unknown format gives null.
// Slots 7 to 9 are in range and give null as well.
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
    // Trimming alters this copy only; the caller's descriptor keeps its counts, and the pixels are
    // shared.
    BandDescriptor band = *input;
    // Uses the untrimmed line count, because the object bytes lie behind all the lines, context
    // included: 100 lines of 256 bytes put a chunky band's object plane at 25600.
    const int64_t planeBytes = int64_t{input->lines} * input->bytesPerLine;
    const uint8_t* objectPlane = nullptr;
    if (slot.objectPlane == O::kAfterChunkyPlane) objectPlane = input->data + planeBytes;
    if (slot.objectPlane == O::kAfterFourPlanes) objectPlane = input->data + 4 * planeBytes;

    // Context lines that the output does not carry are not screened; the
    // copy's context words then say how many lines lie before and after its
    // lines, which the edge steps may read. Context lines that the output
    // carries are screened as lines of their own, with none beyond them.
    if (input->contextAbove != 0 && output->contextAbove == 0) {
        // Pixel lines step by bytesPerLine but object lines by width, one byte per pixel. With 2
        // context lines, 64 pixels and 256 bytes per line, data moves 512 bytes and the object
        // plane 128.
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
        // Asked for by output width, which is twice the input's in the wide and doubled cases. A
        // null index ends the call before the kernel runs.
        screens.columns[index] = service.GetColumnIndex(index, output->width);
        if (screens.columns[index] == nullptr) return 0;
    }
    screens.objectPlane = objectPlane;

    // A copy, so the band's first line and the cleared words do not leak into the service's
    // settings for later bands.
    HalftoneSettings settings = service.settings;
    settings.firstLine = firstLine;
    if (slot.clearRemapWords) {
        settings.remapEnable = 0;
        settings.iemParam0 = 0;
    }

    // ProcessBand gets here without calling SlotServes, so the format has to be tested before
    // KernelFor is used.
    if (!OutputAccepted(slot, output->format)) return 0;
    const SlotKernel& kernel = KernelFor(slot, output->format);
    return kernel.call(kernel.entry, output, &band, service.iemTables, &service.windowStorage, settings,
                       screens);
}

}  // namespace tvra
