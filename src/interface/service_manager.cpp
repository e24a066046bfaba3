/*
 * Owns the service slots of the pipeline and sends each command to the service that holds the slot
 * concerned. CreateServices comes first and offers each slot to its service; a slot whose service
 * declines stays empty, and calls to it answer 0. InitializeConversion then resolves the stage
 * chain from the last stage back to the first, with each stage told the format that the next
 * enabled one wants, and checks the result forwards. Band, page and job calls follow, all sharing
 * the stored conversion options and the per-slot state. ReleaseServices empties the slots and also
 * runs on destruction.
 */
#include "interface/service_manager.h"

#include "interface/service_entries.h"
#include "platform/cpu_features.h"

namespace tvra {
namespace {

// These indexes must match the order of `stageEntries` in BuildDefaultEntries; slot 0 is filled
// from `subServices` instead.
constexpr int kAuxiliarySlot = 0;
constexpr int kColourSlot = 2;
constexpr int kHalftoneSlot = 4;
constexpr int kPrintFormatSlot = 5;

// Read only when a manager is constructed, so setting it later does not switch the managers that
// already exist.
const ServiceEntryTable* g_testTable = nullptr;

ServiceEntryTable BuildDefaultEntries() {
    ServiceEntryTable table;
    table.subServices.fill(&NullSubServiceProc);
    table.subServices[0] = &GraphicColor2GrayService;
    table.subServices[1] = &UCSService;
    // Position 0 stays null because CreateServices fills the stage slots from 1 upwards.
    table.stageEntries = {nullptr,           &NullServiceProc,    &ColorConversionService,
                          &FineEdgeService,  &HalftoningService,  &PrintFormatService};
    return table;
}

}  // namespace

const ServiceEntryTable& DefaultServiceEntries() {
    static const ServiceEntryTable table = BuildDefaultEntries();
    return table;
}

void CIPServiceManager::SetEntryTableForTesting(const ServiceEntryTable* table) {
    g_testTable = table;
}

CIPServiceManager::CIPServiceManager()
    : table_(g_testTable != nullptr ? *g_testTable : DefaultServiceEntries()) {}

CIPServiceManager::~CIPServiceManager() { ReleaseServices(); }

ServiceContext CIPServiceManager::MakeContext(int slot, ConversionOptions* options,
                                              int32_t pageLine, StageDescriptor* stage) {
    ServiceContext context;
    context.libraryPath = paths_.libraryPath;
    context.ctsPath = paths_.ctsPath;
    context.ucsPath = paths_.ucsPath;
    context.options = options;
    context.pageLine = pageLine;
    context.simd = simd_;
    // The context lasts for one call, but this points into the manager, so state that a service
    // stores at Create is there again in later calls.
    context.slot = &slots_[slot];
    context.stage = stage;
    return context;
}

int32_t CIPServiceManager::Call(int slot, int32_t command, void* a, void* b,
                                ConversionOptions* options, int32_t pageLine,
                                StageDescriptor* stage) {
    // An empty slot gives the same 0 as a service that fails; callers cannot tell the two apart by
    // the result.
    if (entries_[slot] == nullptr) return 0;
    ServiceContext context = MakeContext(slot, options, pageLine, stage);
    return entries_[slot](command, a, b, &context);
}

// Returns 1 once both pointers are present, even when every service declines. The paths and the
// SIMD flag must be stored before the first Create call, because MakeContext copies them into each
// context.
int32_t CIPServiceManager::CreateServices(const LibraryPaths* paths,
                                          const CreationOptions* options,
                                          int32_t simdRequest) {
    if (paths == nullptr || options == nullptr) return 0;
    paths_ = *paths;
    simd_ = (simdRequest != 0 && platform::ProcessorHasSse2()) ? 1 : 0;
    CreateSubService(*options);
    for (int slot = 1; slot < kServiceSlotCount; ++slot) CreateSlot(slot, *options);
    return 1;
}

void CIPServiceManager::CreateSubService(const CreationOptions& options) {
    slots_[kAuxiliarySlot] = ServiceSlot{options.groups[kAuxiliarySlot], nullptr};
    // The auxiliary slot holds one service: candidates whose option is 0 are passed over, and the
    // first to accept wins, leaving the rest unasked.
    for (int i = 0; i < kSubServiceCount; ++i) {
        if (options.groups[kAuxiliarySlot][i] == 0 || table_.subServices[i] == nullptr) continue;
        ServiceContext context = MakeContext(kAuxiliarySlot, nullptr, 0, nullptr);
        if (table_.subServices[i](kCommandCreate, nullptr, nullptr, &context) != 0) {
            entries_[kAuxiliarySlot] = table_.subServices[i];
            return;
        }
    }
}

void CIPServiceManager::CreateSlot(int slot, const CreationOptions& options) {
    slots_[slot] = ServiceSlot{options.groups[slot], nullptr};
    const ServiceEntry entry = table_.stageEntries[slot];
    if (entry == nullptr) return;
    ServiceContext context = MakeContext(slot, nullptr, 0, nullptr);
    // The entry is called directly because Call would find the slot still empty; only an accepting
    // service is stored.
    if (entry(kCommandCreate, nullptr, nullptr, &context) != 0) entries_[slot] = entry;
}

int32_t CIPServiceManager::InitializeConversion(const ConversionOptions* options,
                                                PipelineDescriptor* pipeline) {
    if (options == nullptr || pipeline == nullptr) return 0;
    // An unchanged conversion keeps the services' set-up and the run-time
    // part (tables read, job info) that the job comment reports.
    if (configured_ && options_.SameConversion(*options)) return 1;
    // Cleared before any stage is touched, so that after a refusal the same options do not pass as
    // already set up.
    configured_ = false;
    options_ = *options;
    options_.ClearRunTimePart();

    PipelineDescriptor& p = *pipeline;
    p.inputFormat = options->inputFormat;
    p.outputFormat = options->outputFormat;
    p.extraLines = 0;
    p.halftoneLines = 0;
    p.firstStage = 0;
    p.lastStage = 0;
    int32_t requested = p.outputFormat;
    // A stage that cannot run what it is asked for (its kernel is not
    // built) refuses the whole conversion; the next set-up starts afresh.
    for (int32_t stage = kLastStage; stage >= kFirstStage; --stage) {
        if (!InitializeStage(stage, p, requested)) return 0;
    }
    // A chain that does not lead from the driver's format to the one asked
    // for would take every band and hand back nothing: refused as well.
    if (!ChainConnects(p)) return 0;
    configured_ = true;
    return 1;
}

bool CIPServiceManager::ChainConnects(const PipelineDescriptor& p) {
    // No stage at all is a conversion of its own kind: it has no route, and
    // bands and output commands are then refused one by one.
    if (p.firstStage == 0) return true;
    int32_t format = p.inputFormat;
    for (int32_t stage = p.firstStage; stage <= p.lastStage; ++stage) {
        const StageDescriptor& descriptor = p.Stage(stage);
        // A disabled stage leaves the format as it is, so its neighbours must match each other
        // directly.
        if (descriptor.enabled == 0) continue;
        if (descriptor.inputFormat != format) return false;
        format = descriptor.outputFormat;
    }
    // The print-format stage turns bands into the printer's stream, which
    // is not a pixel format; every other last stage must give the output.
    return p.lastStage == kStagePrintFormat || format == p.outputFormat;
}

bool CIPServiceManager::InitializeStage(int32_t stage, PipelineDescriptor& p, int32_t& requested) {
    StageDescriptor& descriptor = p.Stage(stage);
    descriptor.pipelineInput = p.inputFormat;
    descriptor.requestedFormat = requested;
    descriptor.enabled = 0;
    descriptor.refused = 0;
    // The result is ignored: the service answers through `enabled` and `refused`, both cleared
    // above because the descriptor may carry an earlier set-up. An empty slot changes neither, and
    // so counts as a stage that takes no part.
    Call(SlotOfStage(stage), kCommandInitializeConversion, nullptr, nullptr, &options_, 0,
         &descriptor);
    if (descriptor.refused != 0) return false;
    if (descriptor.enabled == 0) return true;
    requested = descriptor.inputFormat;
    // Since stages arrive in falling order, the first stage is overwritten until the lowest
    // remains, while the last is set once. With stages 5 and 3 enabled, the last is 5 and the
    // first is 3.
    p.firstStage = stage;
    if (p.lastStage == 0) p.lastStage = stage;
    if (stage == kStageHalftone && descriptor.extraLines != 0) {
        // The halftoning stage needs one line more than it says, and the
        // lines at the edges of its input bands are tagged off.
        p.extraLines += descriptor.extraLines + 1;
        p.halftoneLines = 1;
    } else {
        p.extraLines += descriptor.extraLines;
    }
    return true;
}

int32_t CIPServiceManager::ProcessSubService(void* a, void* b) {
    return Call(kAuxiliarySlot, kCommandProcessBand, a, b, &options_, 0, nullptr);
}

int32_t CIPServiceManager::ProcessStage(int32_t stage, void* input, void* output,
                                        int32_t pageLine) {
    // The print-format stage is kept out because it takes its bands through WriteBand, which also
    // passes its stage descriptor.
    if (stage < kFirstStage || stage >= kStagePrintFormat) return 0;
    return Call(SlotOfStage(stage), kCommandProcessBand, input, output, &options_, pageLine,
                nullptr);
}

int32_t CIPServiceManager::StartJob(void* jobRecord, void* jobBuffer) {
    return Call(kPrintFormatSlot, kCommandStartJob, jobRecord, jobBuffer, &options_, 0, nullptr);
}

int32_t CIPServiceManager::StartPage(void* pageData, void* jobBuffer,
                                     StageDescriptor* printStage) {
    return Call(kPrintFormatSlot, kCommandStartPage, pageData, jobBuffer, &options_, 0,
                printStage);
}

int32_t CIPServiceManager::WriteBand(void* bandRecord, void* jobBuffer,
                                     StageDescriptor* printStage) {
    return Call(kPrintFormatSlot, kCommandWriteBand, bandRecord, jobBuffer, &options_, 0,
                printStage);
}

int32_t CIPServiceManager::EndPage(void* pageData, void* jobBuffer) {
    return Call(kPrintFormatSlot, kCommandEndPage, pageData, jobBuffer, &options_, 0, nullptr);
}

int32_t CIPServiceManager::EndJob(void* jobBuffer) {
    return Call(kPrintFormatSlot, kCommandEndJob, nullptr, jobBuffer, &options_, 0, nullptr);
}

int32_t CIPServiceManager::DropPage() {
    return Call(kPrintFormatSlot, kCommandDropPage, nullptr, nullptr, &options_, 0, nullptr);
}

int32_t CIPServiceManager::NotifyHalftoningPage(StageDescriptor* halftoneStage) {
    // The same command that starts a page in the print-format slot serves here as a notice, with
    // no page data, only the stage descriptor to work on.
    return Call(kHalftoneSlot, kCommandStartPage, nullptr, nullptr, &options_, 0, halftoneStage);
}

int32_t CIPServiceManager::NotifyColourPage(void* pageImage, StageDescriptor* colourStage) {
    return Call(kColourSlot, kCommandStartPage, pageImage, nullptr, &options_, 0, colourStage);
}

int32_t CIPServiceManager::StageServesBand(int32_t stage, BandDescriptor* input,
                                           BandDescriptor* output) {
    // A stage outside the range gets 0, which reads as "does not serve this band".
    if (stage < kFirstStage || stage >= kStagePrintFormat) return 0;
    return Call(SlotOfStage(stage), kCommandServesBand, input, output, &options_, 0, nullptr);
}

void CIPServiceManager::ReleaseSlot(int slot) {
    // Release must go out before the entry is cleared, since Call does nothing for an empty slot.
    Call(slot, kCommandRelease, nullptr, nullptr, &options_, 0, nullptr);
    entries_[slot] = nullptr;
}

int32_t CIPServiceManager::ReleaseServices() {
    for (int slot = 0; slot < kServiceSlotCount; ++slot) {
        // Emptied slots are skipped, so a second call, such as the destructor's after an explicit
        // release, releases nothing twice.
        if (entries_[slot] != nullptr) ReleaseSlot(slot);
    }
    return 1;
}

}  // namespace tvra
