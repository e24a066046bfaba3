// Test access to the handle object's internals, which drivers never see:
// the option blocks, the resolved chain, the band engine's buffers and the
// steps of the band engines, beside the driver's own calls.
#pragma once

#include "interface/interface_manager.h"

namespace tvra {

class InterfaceManagerTestPeer {
public:
    explicit InterfaceManagerTestPeer(CInterfaceManager* manager = nullptr) : manager_(manager) {}
    CInterfaceManager* Manager() const { return manager_; }

    // The driver's calls.
    int32_t InitializeConversion(const char* conversionString, ConversionInfo* info) {
        return manager_->InitializeConversion(conversionString, info);
    }
    int32_t Process(int32_t mode, void* a, void* b) { return manager_->Process(mode, a, b); }

    static int32_t ReadCreationOptions(const CStringDecoder* decoder, CreationOptions* options) {
        return CInterfaceManager::ReadCreationOptions(decoder, options);
    }
    static int32_t ReadLibraryPaths(const CStringDecoder* decoder, LibraryPaths* paths,
                                    RawSourceInfo* rawSource) {
        return CInterfaceManager::ReadLibraryPaths(decoder, paths, rawSource);
    }

    // The stage buffers, line tags and their slices.
    uint8_t* AllocateStageBuffer(int32_t stage, int64_t size) {
        return manager_->AllocateStageBuffer(stage, size);
    }
    uint8_t* AllocateLineTags(int64_t size) { return manager_->AllocateLineTags(size); }
    uint8_t* GetLineTagSlice(int64_t size, int64_t index) {
        return manager_->GetLineTagSlice(size, index);
    }
    uint8_t* GetStageBufferSlice(int32_t stage, int64_t size, int64_t index) {
        return manager_->GetStageBufferSlice(stage, size, index);
    }

    // Read access to the state.
    const CreationOptions& GetCreationOptions() const { return manager_->creationOptions_; }
    const ConversionOptions& GetConversionOptions() const { return manager_->conversionOptions_; }
    const PipelineDescriptor& GetPipeline() const { return manager_->pipeline_; }
    const RawSourceInfo& GetRawSource() const { return manager_->rawSource_; }
    const CIPServiceManager& GetServiceManager() const { return manager_->serviceManager_; }
    int32_t GetPageLine() const { return manager_->pageLine_; }
    int32_t GetRouteCode() const { return manager_->routeCode_; }
    const StageBuffer& GetStageBuffer(int32_t stage) const {
        return manager_->stageBuffers_[stage - kStageEmpty];
    }
    const StageBuffer& GetLineTagBuffer() const { return manager_->lineTagBuffer_; }

private:
    CInterfaceManager* manager_;
};

}  // namespace tvra
