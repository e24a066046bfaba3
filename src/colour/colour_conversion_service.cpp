// The colour stage of the pipeline (slot 2): turns the driver's RGB or gray
// bands into the device's gray or CMYK through the tables and curves it
// loads at set-up.
#include <new>

#include "colour/colour_conversion_state.h"
#include "colour/colour_kernel_dispatch.h"
#include "colour/conversion_kind_selection.h"
#include "colour/ibce_colour_map.h"
#include "colour/ibce_page_analysis.h"
#include "interface/conversion_options.h"
#include "interface/service_entries.h"
#include "tvra.h"

namespace tvra {
namespace {

// The slot keeps its state as an untyped pointer, so this cast relies on CreateColorConversion
// having stored it. Null means either no slot or no state in it; a non-null result therefore also
// proves that `context->slot` may be read.
ColorConversionState* StateOf(ServiceContext* context) {
    return context->slot != nullptr ? static_cast<ColorConversionState*>(context->slot->state) : nullptr;
}

int32_t CreateColorConversion(ServiceContext* context) {
    if (context->slot == nullptr) return 0;
    auto* state = new (std::nothrow) ColorConversionState;
    if (state == nullptr) return 0;
    // The slot owns the state from here until ReleaseColorConversion deletes it and puts null
    // back.
    context->slot->state = state;
    return 1;
}

int32_t InitializeService(ServiceContext* context) {
    ColorConversionState* state = StateOf(context);
    // When set-up cannot start, the stage is marked disabled if there is one to mark, and the call
    // reports 0.
    if (state == nullptr || context->stage == nullptr || context->options == nullptr) {
        if (context->stage != nullptr) context->stage->enabled = 0;
        return 0;
    }
    ColourSetup setup{*state, *context->stage, *context->options, context->slot->options,
                      context->ctsPath, context->ucsPath};
    return InitializeColorConversion(setup);
}

// Gathers the band's place on the page and the job's options, then runs the kernel chosen at
// set-up. The result is 0 when the formats of the bands differ from those the kernel was chosen
// for.
int32_t ProcessColorBand(void* input, void* output, ServiceContext* context) {
    const ColorConversionState* state = StateOf(context);
    if (state == nullptr || input == nullptr || output == nullptr) return 0;
    ColourBandContext band;
    band.pageLine = context->pageLine;
    // Without options the band keeps the defaults: resolution class 0 and no raw source.
    if (context->options != nullptr) {
        band.resolutionClass = context->options->resolutionClass;
        band.rawSource = context->options->rawSource;
    }
    return ConvertColourBand(state->kernel, *static_cast<const BandDescriptor*>(input),
                             *static_cast<BandDescriptor*>(output), *state, band);
}

// Chooses between the two page analyses: output format 93 goes to the gray one, while an id not
// listed, such as 20, goes to the colour one.
bool IsGrayOutput(int32_t format) {
    switch (format) {
        case 0: case 4: case 7: case 10: case 11: case 12: case 80: case 81: case 90: case 93: return true;
        default: return false;
    }
}

// Contrast enhancement analyses each page from the page image that comes
// with the notice.
int32_t StartColorPage(void* pageImage, ServiceContext* context) {
    ColorConversionState* state = StateOf(context);
    // The state test must come first, because `context->slot->options` at the end is only readable
    // once a state, and so a slot, is known to exist.
    if (state == nullptr || pageImage == nullptr || context->stage == nullptr || context->options == nullptr ||
        context->slot->options[1] != kRgbipIbce) {
        return 0;
    }
    const auto* image = static_cast<const IbcePageImage*>(pageImage);
    const int32_t step = context->stage->stageParam;
    return IsGrayOutput(context->options->outputFormat) ? AnalyzeIbcePageGray(*state, image, step)
                                                         : AnalyzeIbcePageColor(*state, image, step);
}

// Succeeds even when there is nothing to free. Clearing the slot's pointer makes a second release
// find no state and still return 1.
int32_t ReleaseColorConversion(ServiceContext* context) {
    ColorConversionState* state = StateOf(context);
    if (state != nullptr) {
        state->Release();
        delete state;
        context->slot->state = nullptr;
    }
    return 1;
}

}  // namespace

// `a` and `b` are the input and output bands when a band is processed, and `a` is the page image
// at a page start; the other commands ignore both.
int32_t ColorConversionService(int32_t command, void* a, void* b, ServiceContext* context) {
    if (context == nullptr) return 0;
    switch (command) {
        case kCommandCreate: return CreateColorConversion(context);
        case kCommandInitializeConversion: return InitializeService(context);
        case kCommandProcessBand: return ProcessColorBand(a, b, context);
        case kCommandRelease: return ReleaseColorConversion(context);
        case kCommandStartPage: return StartColorPage(a, context);
        default: return 0;
    }
}

}  // namespace tvra
