// The gray conversion in slot 0. Route of a call: TVRA_Process (mode 1) ->
// CIPServiceManager::ProcessSubService -> GraphicColor2GrayService
// (command 3) -> CGraphicColor2Gray::ProcessBand on the driver's input band
// `a` and output band `b`.
#include <new>

#include "interface/service_entries.h"
#include "usercolour/graphic_colour2gray.h"

namespace tvra {

int32_t GraphicColor2GrayService(int32_t command, void* a, void* b, ServiceContext* context) {
    switch (command) {
        case kCommandCreate: {
            if (context == nullptr || context->slot == nullptr) return 0;
            auto* state = new (std::nothrow) CGraphicColor2Gray;
            if (state == nullptr) return 0;
            // The result is not needed: when no table can be loaded, the object works with the
            // built-in one and creation still succeeds.
            state->LoadTable(context->ctsPath, context->ucsPath);
            // The slot now owns the converter. It must stay there until the release command, as
            // the band command takes its state from the slot.
            context->slot->state = state;
            return 1;
        }
        case kCommandProcessBand: {
            if (a == nullptr || b == nullptr || context == nullptr || context->slot == nullptr ||
                context->slot->state == nullptr) {
                return 0;
            }
            const auto* state = static_cast<const CGraphicColor2Gray*>(context->slot->state);
            return state->ProcessBand(static_cast<const BandDescriptor*>(a), static_cast<BandDescriptor*>(b));
        }
        case kCommandRelease: {
            if (context == nullptr || context->slot == nullptr) return 0;
            delete static_cast<CGraphicColor2Gray*>(context->slot->state);
            // Clearing the pointer makes a later band command return 0 and lets a repeated release
            // delete null, which does nothing. Releasing a slot that holds no converter also
            // returns 1.
            context->slot->state = nullptr;
            return 1;
        }
        default: return 0;
    }
}

}  // namespace tvra
