/*
 * Routes each command to one CPrintFormat object, which lives in the service slot between calls.
 * Create puts it there, the job, page and band commands fetch it, and release deletes it. The
 * command decides what the untyped argument a points to, while b is taken as the job's output
 * buffer. Commands that write output return 0 if their state or a needed argument is null.
 */
#include "interface/service_entries.h"

#include <new>

#include "output/print_format.h"
#include "tvra.h"

namespace tvra {
namespace {

// Relies on the caller having checked context and slot, and on create having stored a CPrintFormat
// in the slot.
CPrintFormat* StateOf(const ServiceContext* context) {
    return static_cast<CPrintFormat*>(context->slot->state);
}

}  // namespace

// The last stage of the chain: turns whole jobs of processing mode 4 into the
// printer stream of the emulation chosen at handle creation.
int32_t PrintFormatService(int32_t command, void* a, void* b, ServiceContext* context) {
    if (context == nullptr || context->slot == nullptr) return 0;
    auto* buffer = static_cast<JobOutputBuffer*>(b);
    switch (command) {
        case kCommandCreate: {
            // With nothrow, a failed allocation of the object becomes result 0 and the slot keeps
            // its old value.
            auto* state = new (std::nothrow) CPrintFormat(context->slot->options[0]);
            if (state == nullptr) return 0;
            context->slot->state = state;
            return 1;
        }
        case kCommandInitializeConversion:
            // The descriptor carries the outcome; the command's result is 0.
            if (context->stage == nullptr) return 0;
            // Cleared before the state is looked up, so a slot without state leaves the stage
            // disabled.
            context->stage->enabled = 0;
            if (CPrintFormat* state = StateOf(context)) {
                state->InitializeConversion(context->ctsPath, context->options, *context->stage);
            }
            return 0;
        case kCommandRelease:
            delete StateOf(context);
            // Cleared so that a second release deletes null, which does nothing, and later job
            // commands find no state.
            context->slot->state = nullptr;
            return 1;
        case kCommandStartJob:
            if (a == nullptr || buffer == nullptr || StateOf(context) == nullptr) return 0;
            return StateOf(context)->StartJob(*static_cast<JobRecord*>(a), *buffer,
                                              context->ctsPath, context->ucsPath,
                                              context->options);
        case kCommandStartPage:
            // The stage is checked here because StartPage takes it by reference; the options go on
            // as a pointer, unchecked.
            if (a == nullptr || buffer == nullptr || context->stage == nullptr ||
                StateOf(context) == nullptr) {
                return 0;
            }
            return StateOf(context)->StartPage(*static_cast<PageSetup*>(a), *buffer,
                                               context->options, *context->stage);
        case kCommandWriteBand:
            if (a == nullptr || buffer == nullptr || context->stage == nullptr ||
                StateOf(context) == nullptr) {
                return 0;
            }
            return StateOf(context)->WriteBand(*static_cast<const OutputBandRecord*>(a), *buffer,
                                               context->options, *context->stage);
        case kCommandEndPage:
            if (a == nullptr || buffer == nullptr || StateOf(context) == nullptr) return 0;
            return StateOf(context)->EndPage(*static_cast<EndPageRecord*>(a), *buffer);
        case kCommandEndJob:
            if (buffer == nullptr || StateOf(context) == nullptr) return 0;
            return StateOf(context)->EndJob(*buffer);
        // Needs no buffer, since dropping a page only resets a flag.
        case kCommandDropPage:
            if (StateOf(context) == nullptr) return 0;
            StateOf(context)->DropPage();
            return 1;
        default:
            return 0;
    }
}

}  // namespace tvra
