/*
 * Owns the life of a halftoning service object and routes the pipeline's commands to it.
 * HalftoningService is the entry: create stores a scalar or SSE2 object in the context's slot,
 * later commands fetch it from there, and release deletes it and clears the slot. For a band, the
 * input format picks a slot number, kernels_ picks the table it is looked up in, and RunBandSlot
 * does the work using the service's screens, settings and column caches. Create has to come before
 * the other commands.
 */
#include "halftone/setup/halftoning_service.h"

#include <cstdint>
#include <new>

#include "halftone/setup/halftone_band_slots.h"
#include "interface/pixel_format.h"
#include "interface/service_entries.h"

namespace tvra {
namespace {

CHalftoningService* ServiceOf(const ServiceContext* context) {
    return static_cast<CHalftoningService*>(context->slot->state);
}

int32_t CreateHalftoningService(ServiceContext* context) {
    CHalftoningService* service = nullptr;
    if (context->simd != 0) {
        service = new (std::nothrow) CSSE2HalftoningService();
    } else {
        service = new (std::nothrow) CHalftoningService();
    }
    if (service == nullptr) return 0;
    context->slot->state = service;
    return 1;
}

int32_t ReleaseHalftoningService(ServiceContext* context) {
    delete ServiceOf(context);
    // Cleared so that a later band or page command finds null and returns 0 instead of using the
    // deleted object.
    context->slot->state = nullptr;
    return 1;
}

}  // namespace

int32_t BandSlotOfFormat(int32_t format) {
    switch (format) {
        case kGray8: return kSlotGray8;
        case kGray8Po8: return kSlotGray8Po8;
        case kGray8Pe8: return kSlotGray8Pe8;
        case kCmyk32: return kSlotCmyk32;
        case kCmyk32Po8: return kSlotCmyk32Po8;
        case kCmyk32Pe8: return kSlotCmyk32Pe8;
        case kKcmy8x4: return kSlotKcmy8x4;
        case kKcmy8x4Pe8: return kSlotKcmy8x4Pe8;
        default: return 0;  // KCMY8X4pO8 included: no set-up asks for it
    }
}

CHalftoningService::CHalftoningService(HalftoneKernelClass native)
    : native_(native), kernels_(native) {
    SetDefaultIemTables(&iemTables);
}

const BandSlot* CHalftoningService::GetBandSlot(int32_t slot) const {
    // The slot table, the screen layout and the column step all follow kernels_, not native_. They
    // must agree, since a kernel reads screens in the layout of its own class.
    return kernels_ == HalftoneKernelClass::kSse2 ? Sse2BandSlot(slot) : ScalarBandSlot(slot);
}

ScreenLayout CHalftoningService::Layout() const {
    return kernels_ == HalftoneKernelClass::kSse2 ? ScreenLayout::kLevelRows
                                                  : ScreenLayout::kInterleaved;
}

int32_t CHalftoningService::ColumnBytesPerPixel(int32_t levels) const {
    // The scalar layout keeps a pixel's thresholds together, so its column step grows with the
    // levels; with level rows the step is 1 whatever their number.
    return kernels_ == HalftoneKernelClass::kSse2 ? 1 : InterleavedBytesPerPixel(levels);
}

const uint16_t* CHalftoningService::GetColumnIndex(int32_t index, int32_t count) {
    if (index < 0 || index >= kScreenCount) return nullptr;
    // Each screen index has its own cache, so filling one screen's columns does not disturb
    // another's.
    const PreparedScreen& screen = screens[index];
    return FillScreenColumnIndex(&screen, count, &columnCaches[index],
                                 ColumnBytesPerPixel(screen.levels));
}

int32_t CHalftoningService::OnStartPage(int32_t width) {
    // Added in 64 bits, so a width close to INT32_MAX cannot overflow; the range test below then
    // skips a count that does not fit.
    const int64_t count = int64_t{width} + 8;
    int32_t any = 0;
    for (int32_t i = 0; i < kScreenCount; ++i) {
        if (!screens[i].HasThresholds()) continue;
        any = 1;
        // The returned pointer is dropped on purpose: the call is made for its effect on the
        // cache, and bands ask again through GetColumnIndex. A failure here does not change the
        // result, which only tells whether some screen has thresholds.
        if (count >= 1 && count <= INT32_MAX) GetColumnIndex(i, static_cast<int32_t>(count));
    }
    return any;
}

bool CHalftoningService::ServesBand(const BandDescriptor& input, const BandDescriptor& output) const {
    const BandSlot* slot = GetBandSlot(BandSlotOfFormat(input.format));
    // Every set-up loads screen 0 and prepares all its screens alike.
    const int32_t levels = ScreenLevelsRead(output.format, DecideHalftoneScale(output, input));
    // The null test must come first, as SlotServes takes the slot by reference. A screen with more
    // levels than the case reads is accepted, one with fewer is not.
    return slot != nullptr && SlotServes(*slot, input, output) && levels != 0 &&
           screens[0].levels >= levels;
}

int32_t CHalftoningService::ProcessBand(const BandDescriptor* input, BandDescriptor* output,
                                        int32_t firstLine) {
    if (input == nullptr || output == nullptr) return 0;
    const BandSlot* slot = GetBandSlot(BandSlotOfFormat(input->format));
    if (slot == nullptr) return 0;
    return RunBandSlot(*this, *slot, input, output, firstLine);
}

int32_t HalftoningService(int32_t command, void* a, void* b, ServiceContext* context) {
    if (context == nullptr || context->slot == nullptr) return 0;
    switch (command) {
        case kCommandCreate:
            return CreateHalftoningService(context);
        case kCommandInitializeConversion:
            return InitializeHalftoning(ServiceOf(context), context);
        case kCommandProcessBand: {
            CHalftoningService* service = ServiceOf(context);
            if (service == nullptr) return 0;
            // The context's page line becomes the band's firstLine, which RunBandSlot puts into
            // the settings for the kernel.
            return service->ProcessBand(static_cast<const BandDescriptor*>(a),
                                        static_cast<BandDescriptor*>(b), context->pageLine);
        }
        case kCommandRelease:
            return ReleaseHalftoningService(context);
        case kCommandServesBand: {
            const CHalftoningService* service = ServiceOf(context);
            if (service == nullptr || a == nullptr || b == nullptr) return 0;
            return service->ServesBand(*static_cast<const BandDescriptor*>(a),
                                       *static_cast<const BandDescriptor*>(b))
                       ? 1
                       : 0;
        }
        case kCommandStartPage: {
            CHalftoningService* service = ServiceOf(context);
            if (service == nullptr || context->stage == nullptr) return 0;
            return service->OnStartPage(context->stage->width);
        }
        default:
            return 0;
    }
}

}  // namespace tvra
