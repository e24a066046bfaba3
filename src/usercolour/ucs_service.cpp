// The user-colour-table service in slot 0. Route of a call: TVRA_Process
// (mode 1) -> CIPServiceManager::ProcessSubService -> UCSService (command 3)
// -> DispatchUCSOperation, which runs the operation the handle was created
// for (creation option ID_UCSSERVICE) on the driver's request `a` and result
// record `b`.
#include <new>

#include "usercolour/ucs_service.h"

#include "interface/service_entries.h"
#include "usercolour/ucs_operations.h"
#include "usercolour/ucs_service_state.h"

namespace tvra {
namespace {

// Creation option word of the slot-0 group that names the operation.
constexpr size_t kOperationOptionWord = 1;

// The values arrive as a creation option and are range-checked from the first name to the last, so
// a new operation has to extend that check as well as the switch below.
enum UCSOperation : int32_t {
    GETCTSTABLE = 1,
    GETUCSTABLE = 2,
    APPLYUCCMTABLE = 3,
    MAKEUCS = 4,
    MODIFYUCSPRN = 5,
    MAKEUCSPRNBIN = 6,
    MAKEBASE = 7,
    GETCTSTABLE_BUFF = 8,
    GETUCSTABLE_BUFF = 9,
    MAKEUCS_BUFF = 10,
    MODIFYUCSPRN_BUFF = 11,
    MAKEUCSPRNBIN_BUFF = 12,
    UCSMANAGER_BUFF = 13,
};

// Picks the source by operation: the plain forms read the files named in the context, most _BUFF
// forms the image in words 3 and 4, and MAKEUCS_BUFF the one in words 24 and 25. Composing screens
// is switched on for the two CTS fetches and off for the UCS ones.
int32_t RunOperation(int32_t operation, UCSServiceState& state, const UCSRequest& request, UCSResult* result,
                     const ServiceContext& context) {
    // A source holds just a path or a pointer with a size; the set is loaded later, by the
    // operation that receives it.
    const UCSTableSource ctsFile = UCSSourceOfPath(context.ctsPath);
    const UCSTableSource ucsFile = UCSSourceOfPath(context.ucsPath);
    const UCSTableSource image = UCSSourceOfRequest(request);
    switch (operation) {
        case GETCTSTABLE: return UCSFetchTable(state, request, ctsFile, true, result);
        case GETUCSTABLE: return UCSFetchTable(state, request, ucsFile, false, result);
        case GETCTSTABLE_BUFF: return UCSFetchTable(state, request, image, true, result);
        case GETUCSTABLE_BUFF: return UCSFetchTable(state, request, image, false, result);
        case MODIFYUCSPRN: return UCSMakePrinterText(state, request, ucsFile, result);
        case MAKEUCSPRNBIN: return UCSMakePrinterImage(state, request, ucsFile, result);
        case MODIFYUCSPRN_BUFF: return UCSMakePrinterText(state, request, image, result);
        case MAKEUCSPRNBIN_BUFF: return UCSMakePrinterImage(state, request, image, result);
        case APPLYUCCMTABLE: return UCSApplyUCCMTable(state, request, result);
        case MAKEUCS: return UCSMakeUCS(state, request, ctsFile, result);
        case MAKEUCS_BUFF:
            return UCSMakeUCS(state, request, UCSSourceOfWords(request, kUcsWordBuildImage, kUcsWordBuildImageSize),
                              result);
        case MAKEBASE: return UCSMakeBase(state, request, ctsFile, result);
        default: return 0;
    }
}

}  // namespace

// Both pointers must be set for the manager too, although it reads them as other types. The slot
// needs a state, so a call before creation or after release returns 0.
int32_t DispatchUCSOperation(void* a, void* b, ServiceContext* context) {
    if (a == nullptr || b == nullptr || context == nullptr || context->slot == nullptr ||
        context->slot->state == nullptr) {
        return 0;
    }
    const int32_t operation = context->slot->options[kOperationOptionWord];
    if (operation < GETCTSTABLE || operation > UCSMANAGER_BUFF) return 0;
    auto& state = *static_cast<UCSServiceState*>(context->slot->state);
    try {
        // The manager takes a sub-command and a pair of records instead.
        if (operation == UCSMANAGER_BUFF) {
            // Here `a` points to the sub-command number and `b` to the argument pair, which
            // carries its own request and result pointers.
            return UCSManagerBuff(state, static_cast<const UCSManagerArgs*>(b), *static_cast<const int32_t*>(a));
        }
        return RunOperation(operation, state, *static_cast<const UCSRequest*>(a), static_cast<UCSResult*>(b),
                            *context);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as 0, like a refused request, so this exception does
        // not reach the caller.
        return 0;
    }
}

// The slot owns the state from create to release, and the calls in between share it through the
// context.
int32_t UCSService(int32_t command, void* a, void* b, ServiceContext* context) {
    switch (command) {
        case kCommandCreate: {
            if (context == nullptr || context->slot == nullptr) return 0;
            // Creation runs outside the dispatcher's try block, so allocation must report failure
            // by a null pointer instead of throwing.
            auto* state = new (std::nothrow) UCSServiceState;
            if (state == nullptr) return 0;
            context->slot->state = state;
            return 1;
        }
        case kCommandProcessBand: return DispatchUCSOperation(a, b, context);
        case kCommandRelease: {
            if (context == nullptr || context->slot == nullptr) return 0;
            auto* state = static_cast<UCSServiceState*>(context->slot->state);
            if (state != nullptr) {
                ReleaseUCSServiceState(*state);
                delete state;
                // With the pointer cleared, a second release finds nothing to free and still
                // returns 1.
                context->slot->state = nullptr;
            }
            return 1;
        }
        default: return 0;
    }
}

}  // namespace tvra
