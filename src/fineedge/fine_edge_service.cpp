// The fine-edge stage (slot 3): between colour conversion and halftoning it
// smooths the edges of 8-bit gray and chunky CMYK bands.
//
// Route: the service manager calls FineEdgeService with the command; set-up
// (command 2) checks the formats and lets CFineEdge fetch the edge table and
// decide whether the stage takes part; each band (command 3) is framed in
// ProcessFineEdgeBand, which runs one of the kernels of fine_edge_gray.cpp
// and fine_edge_colour.cpp over the lines the output band holds.
#include "fineedge/fine_edge_service.h"

#include <cstring>
#include <new>

#include "fineedge/fine_edge_band.h"
#include "fineedge/fine_edge_state.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"
#include "interface/service_entries.h"

namespace tvra {
namespace {

bool IsGrayRequest(int32_t format) {
    return format == kGray8 || format == kGray8Po8 || format == kGray8Pe8;
}
bool IsColourRequest(int32_t format) {
    return format == kCmyk32 || format == kCmyk32Po8 || format == kCmyk32Pe8;
}
bool AcceptsGrayFrom(int32_t input) {
    return input == kGray8 || input == kGray8Inv || input == kGray8Po8 ||
           (input >= kRgb24 && input <= kAbgr32) || input == kGray8Pe8 || input == kGray8Direct;
}
bool AcceptsColourFrom(int32_t input) {
    return (input >= kRgb24 && input <= kCmyk32) || input == kCmyk32Po8 || input == kBgre32 ||
           input == kCmyk32Direct;
}

CFineEdge* StateOf(const ServiceContext* context) {
    return context->slot != nullptr ? static_cast<CFineEdge*>(context->slot->state) : nullptr;
}

int32_t CreateFineEdge(ServiceContext* context) {
    if (context->slot == nullptr) return 0;
    CFineEdge* state = new (std::nothrow) CFineEdge();
    if (state == nullptr) return 0;
    context->slot->state = state;
    return 1;
}

int32_t ReleaseFineEdge(ServiceContext* context) {
    if (context->slot != nullptr) {
        delete StateOf(context);
        context->slot->state = nullptr;
    }
    return 1;
}

struct FormatShape {
    int32_t bytesPerPixel;
    bool objectPlane;
};

bool ShapeOf(int32_t format, FormatShape* shape) {
    switch (format) {
        case kGray8: *shape = {1, false}; return true;
        case kGray8Po8: *shape = {1, true}; return true;
        case kCmyk32: *shape = {4, false}; return true;
        case kCmyk32Po8: *shape = {4, true}; return true;
        default: return false;
    }
}

// The band's buffer holds `lines` lines and, with an object plane, one byte
// per pixel and line after them.
bool HoldsBand(const BandDescriptor& band, int32_t lines, int32_t objectLines,
               const FormatShape& shape) {
    if (band.data == nullptr || band.lines < lines || band.bytesPerLine < 0) return false;
    if (int64_t{band.bytesPerLine} < int64_t{band.width} * shape.bytesPerPixel) return false;
    int64_t need = int64_t{band.lines} * band.bytesPerLine;
    if (shape.objectPlane) need += int64_t{objectLines} * band.width;
    return band.bufferSize >= 0 && need <= band.bufferSize;
}

}  // namespace

int32_t InitializeFineEdge(ServiceContext* context) {
    StageDescriptor* stage = context->stage;
    if (stage == nullptr || context->slot == nullptr) return 0;
    const int32_t requested = stage->requestedFormat;
    const int32_t input = stage->pipelineInput;
    const bool accepted = (IsGrayRequest(requested) && AcceptsGrayFrom(input)) ||
                          (IsColourRequest(requested) && AcceptsColourFrom(input));
    CFineEdge* state = StateOf(context);
    if (!accepted || state == nullptr) {
        stage->enabled = 0;
        stage->extraLines = 0;
        return 0;
    }
    stage->inputFormat = requested;
    stage->outputFormat = requested;
    stage->extraLines =
        state->LoadEdgeTables(*stage, context->options, context->ctsPath, context->slot->options);
    return stage->enabled;
}

int32_t ProcessFineEdgeBand(const BandDescriptor* a, const BandDescriptor* b, CFineEdge* state,
                            const OptionGroup& options) {
    if (a == nullptr || b == nullptr || state == nullptr) return 0;
    FormatShape shape{};
    if (!ShapeOf(a->format, &shape) || b->format != a->format) return 0;
    const bool gray = shape.bytesPerPixel == 1;
    const uint8_t* table = gray ? state->GrayTable() : state->ColourTable();
    if (table == nullptr) return 0;

    // The lines of input context that the output does not carry.
    const int64_t top = int64_t{a->contextAbove} - b->contextAbove;
    const int64_t bottom = int64_t{a->contextBelow} - b->contextBelow;
    if (a->width <= 0 || b->width != a->width || top < 0 || bottom < 0) return 0;
    const int64_t lines = int64_t{a->lines} - top - bottom;
    if (lines <= 0) return 0;
    if (!HoldsBand(*a, a->lines, a->lines, shape) ||
        !HoldsBand(*b, static_cast<int32_t>(lines), static_cast<int32_t>(lines), shape)) {
        return 0;
    }
    const uint8_t* white = state->WhiteLine(int64_t{a->width} * shape.bytesPerPixel);
    if (white == nullptr) return 0;

    FineEdgeInput in;
    in.data = a->data + top * a->bytesPerLine;
    in.stride = a->bytesPerLine;
    in.width = a->width;
    in.lines = static_cast<int32_t>(lines);
    in.readableAbove = static_cast<int32_t>(top);
    in.readableBelow = static_cast<int32_t>(bottom);
    in.whiteLine = white;

    if (shape.objectPlane) {
        const uint8_t* objects =
            a->data + int64_t{a->lines} * a->bytesPerLine + top * a->width;
        uint8_t* target = b->data + int64_t{b->lines} * b->bytesPerLine;
        std::memcpy(target, objects, static_cast<size_t>(lines * a->width));
    }

    const bool on = options[0] != 0;
    FineEdgeKernel kernel = nullptr;
    if (gray) {
        kernel = on ? &FineEdgeGray : &FineEdgeGrayAuto;
    } else {
        kernel = on ? &FineEdgeColor : &FineEdgeColorAuto;
    }
    return kernel(in, *b, table);
}

int32_t FineEdgeService(int32_t command, void* a, void* b, ServiceContext* context) {
    if (context == nullptr) return 0;
    switch (command) {
        case kCommandCreate:
            return CreateFineEdge(context);
        case kCommandInitializeConversion:
            return InitializeFineEdge(context);
        case kCommandProcessBand:
            if (a == nullptr || b == nullptr || context->slot == nullptr) return 0;
            return ProcessFineEdgeBand(static_cast<const BandDescriptor*>(a),
                                       static_cast<const BandDescriptor*>(b), StateOf(context),
                                       context->slot->options);
        case kCommandRelease:
            return ReleaseFineEdge(context);
        default:
            return 0;
    }
}

}  // namespace tvra
