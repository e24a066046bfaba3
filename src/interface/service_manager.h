// The fixed pipeline of six service slots: slot 0 an auxiliary service
// reached through processing mode 1, slots 1 to 5 the stages 2 to 6 of the
// band chain. Creates the services once per handle, resolves the stage chain
// from the output back at every changed conversion, forwards band and job
// commands, and releases the services.
#pragma once

#include <array>
#include <cstdint>

#include "interface/conversion_options.h"
#include "interface/library_paths.h"
#include "interface/pipeline_types.h"
#include "tvra.h"

namespace tvra {

inline constexpr int kSubServiceCount = 16;

// The entries a manager installs: the auxiliary candidates of slot 0 and the
// fixed entry of each of slots 1 to 5 (index 0 unused).
struct ServiceEntryTable {
    std::array<ServiceEntry, kSubServiceCount> subServices{};
    std::array<ServiceEntry, kServiceSlotCount> stageEntries{};
};

// The entries of the real services.
const ServiceEntryTable& DefaultServiceEntries();

class CIPServiceManager {
public:
    CIPServiceManager();
    virtual ~CIPServiceManager();
    CIPServiceManager(const CIPServiceManager&) = delete;
    CIPServiceManager& operator=(const CIPServiceManager&) = delete;

    int32_t CreateServices(const LibraryPaths* paths, const CreationOptions* options,
                           int32_t simdRequest);
    int32_t InitializeConversion(const ConversionOptions* options, PipelineDescriptor* pipeline);
    int32_t ProcessSubService(void* a, void* b);
    // Stages 2 to 5 (slots 1 to 4).
    int32_t ProcessStage(int32_t stage, void* input, void* output, int32_t pageLine);
    int32_t StartJob(void* jobRecord, void* jobBuffer);
    int32_t StartPage(void* pageData, void* jobBuffer, StageDescriptor* printStage);
    int32_t WriteBand(void* bandRecord, void* jobBuffer, StageDescriptor* printStage);
    int32_t EndPage(void* pageData, void* jobBuffer);
    int32_t EndJob(void* jobBuffer);
    int32_t DropPage();
    int32_t NotifyHalftoningPage(StageDescriptor* halftoneStage);
    int32_t NotifyColourPage(void* pageImage, StageDescriptor* colourStage);
    // Asks stage 2 to 5 whether it takes a band of the input's geometry
    // into one of the output's (kCommandServesBand).
    int32_t StageServesBand(int32_t stage, BandDescriptor* input, BandDescriptor* output);
    int32_t ReleaseServices();

    int32_t Simd() const { return simd_; }
    bool HasService(int slot) const { return entries_[slot] != nullptr; }
    const ConversionOptions& Options() const { return options_; }
    ConversionOptions& Options() { return options_; }

    // Test seam: the entries that managers constructed from now on install;
    // null restores the real services.
    static void SetEntryTableForTesting(const ServiceEntryTable* table);

private:
    static int SlotOfStage(int32_t stage) { return stage - 1; }
    ServiceContext MakeContext(int slot, ConversionOptions* options, int32_t pageLine,
                               StageDescriptor* stage);
    int32_t Call(int slot, int32_t command, void* a, void* b, ConversionOptions* options,
                 int32_t pageLine, StageDescriptor* stage);
    void CreateSubService(const CreationOptions& options);
    void CreateSlot(int slot, const CreationOptions& options);
    // False when the stage's service refused the conversion.
    bool InitializeStage(int32_t stage, PipelineDescriptor& pipeline, int32_t& requested);
    // True when each enabled stage takes what the one before it gives, from
    // the pipeline's input to its output (or when no stage is enabled).
    static bool ChainConnects(const PipelineDescriptor& pipeline);
    void ReleaseSlot(int slot);

    ServiceEntryTable table_;
    std::array<ServiceEntry, kServiceSlotCount> entries_{};
    int32_t simd_ = 0;
    std::array<ServiceSlot, kServiceSlotCount> slots_{};
    LibraryPaths paths_{};
    ConversionOptions options_{};
    bool configured_ = false;  // options_ hold a conversion that every stage took
};

}  // namespace tvra
