/*
 * Turns a conversion kind and a pair of formats into a function pointer at set-up, and calls that
 * pointer for each band. ChooseColourKernel looks first for a kernel that takes the band's context
 * and only then asks SelectColourKernel, so at most one of the two pointers is set. It also
 * records the pair of formats, which ConvertColourBand compares with each band before running
 * anything.
 */
#include "colour/colour_kernel_dispatch.h"

#include "colour/dotcode_converters.h"
#include "colour/image_processing_converters.h"
#include "colour/raw_source_converters.h"
#include "colour/rgb_and_gray_converters.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }
// The ids 94 to 97 are outside this family, so they have to pass through PlainRgbFormat first: 94
// fails here, but its plain id 20 passes.
bool IsRgbFamily(int32_t f) { return InRange(f, 20, 29) || InRange(f, 85, 88); }
bool IsPlainRgbOutput(int32_t f) {
    return f == 20 || f == 21 || f == 23 || f == 25 || f == 27 || f == 29;
}

}  // namespace

int32_t PlainRgbFormat(int32_t format) {
    switch (format) {
        case 94: return 20;
        case 95: return 21;
        case 96: return 23;
        case 97: return 25;
        default: return format;
    }
}

ColourKernel SelectColourKernel(int32_t kind, int32_t in, int32_t out) {
    switch (kind) {
        case 1:
            return IsPlainRgbOutput(out) && IsRgbFamily(in) ? &RgbToRgbThroughLut : nullptr;
        case 2:
            in = PlainRgbFormat(in);
            out = PlainRgbFormat(out);
            // Equal formats are tested before the plain outputs because a copy also serves ids
            // that ReorderRgb cannot write: 22 to 22 is copied, while 20 to 22 has no kernel.
            // Since both ids were made plain above, 94 to 20 is a copy too.
            if (in == out && IsRgbFamily(in)) return &CopyBandLines;
            return IsPlainRgbOutput(out) && IsRgbFamily(in) ? &ReorderRgb : nullptr;
        case 6:
            if (!InRange(in, 85, 88)) return nullptr;
            if (in == out) return &CopyBandLines;
            if (out == 98) return &ExtraRgbToInternalRgb;
            return InRange(out, 85, 88) ? &ReorderExtraRgb : nullptr;
        case 7:
            if (out != kGray8) return nullptr;
            if (in == kGray8 || in == kGray8Po8) return &Gray8ToGray8;
            if (in == kGray8Inv) return &Gray8InvToGray8;
            if (in == kGrayE16) return &GrayE16ToGray8;
            if (IsRgbFamily(in)) return &RgbToGray8;
            return nullptr;  // raw gray sources: a kernel with the band context
        case 8:
            if (out != 93) return nullptr;
            if (in == kGray8) return &CopyBandLines;
            if (in == kGray8Inv) return &InvertBandLines;
            return IsRgbFamily(in) ? &RgbToInternalGray : nullptr;
        case 9:
            if (out != kGray8Po8) return nullptr;
            if (in == kGray8Po8) return &Gray8Po8ToGray8Po8;
            return (in == 22 || in == 24 || in == 26 || in == 28) ? &RgbObjectToGray8Po8 : nullptr;
        case 10:
            if (out != kGray8Pe8) return nullptr;
            if (in == kGray8Pe8) return &Gray8Pe8ToGray8Pe8;
            return in == kGrayE16 ? &GrayE16ToGray8Pe8 : nullptr;
        case 11:
            return in == kGrayE16 && out == kGrayE16 ? &CopyBandLines : nullptr;
        case 12:
        case 16:
        case 17:
            return SelectCmykKernel(kind, in, out);
        case 13:
            return SelectDotCodeKernel(in, out);
        default:
            return nullptr;
    }
}

ChosenColourKernel ChooseColourKernel(int32_t kind, int32_t in, int32_t out) {
    ChosenColourKernel chosen;
    // The raw sources of kinds 7 and 12 read the page lines of the band.
    if (kind == 7 || kind == 12) chosen.contextKernel = SelectRawSourceKernel(in, out);
    // Image processing reads the lines around the band's own.
    if (kind >= 18 && kind <= 30) {
        chosen.contextKernel = SelectImageProcessingKernel(kind, PlainRgbFormat(in), PlainRgbFormat(out));
    }
    // For kinds 18 to 30 SelectColourKernel has no case, so a pair without an image-processing
    // kernel ends with none at all.
    if (chosen.contextKernel == nullptr) chosen.kernel = SelectColourKernel(kind, in, out);
    // The ids are kept as given, not in plain form, because ConvertColourBand compares them with
    // the band's own ids before it relabels anything.
    chosen.inputFormat = in;
    chosen.outputFormat = out;
    // The kernels of the RGB to RGB kinds know the plain ids only.
    const bool rgbToRgb = kind == 2 || kind == 18 || kind == 22 || kind == 28;
    // Set only when relabelling changes an id: for kind 2, the pair 94 to 21 sets it and 20 to 21
    // does not.
    chosen.plainFormats = rgbToRgb && (PlainRgbFormat(in) != in || PlainRgbFormat(out) != out);
    return chosen;
}

namespace {

// One of the two pointers must be set; ConvertColourBand checks Present() before it comes here.
int32_t RunChosen(const ChosenColourKernel& chosen, const BandDescriptor& in, BandDescriptor& out,
                  const ColorConversionState& state, const ColourBandContext& context) {
    return chosen.contextKernel != nullptr ? chosen.contextKernel(in, out, state, context)
                                           : chosen.kernel(in, out, state);
}

}  // namespace

int32_t ConvertColourBand(const ChosenColourKernel& chosen, const BandDescriptor& in, BandDescriptor& out,
                          const ColorConversionState& state, const ColourBandContext& context) {
    if (!chosen.Present() || in.format != chosen.inputFormat || out.format != chosen.outputFormat) return 0;
    if (!chosen.plainFormats) return RunChosen(chosen, in, out, state, context);
    // The relabelling is done on copies so that the caller's descriptors keep their ids for the
    // next comparison. A field the kernel changes in `plainOut` itself does not reach `out`.
    BandDescriptor plainIn = in, plainOut = out;
    plainIn.format = PlainRgbFormat(in.format);
    plainOut.format = PlainRgbFormat(out.format);
    return RunChosen(chosen, plainIn, plainOut, state, context);
}

}  // namespace tvra
