// The handle object behind the exported conversion functions: owns the
// service manager, both option blocks, the resolved chain, the band engine's
// windows and stage buffers, and the raw-source description.
#pragma once

#include <array>
#include <cstdint>

#include "interface/conversion_options.h"
#include "interface/creation_options.h"
#include "interface/library_paths.h"
#include "interface/pipeline_types.h"
#include "interface/service_manager.h"
#include "interface/stage_buffer.h"
#include "tvra.h"

namespace tvra {

class CStringDecoder;

// What the library writes to the debugger when a handle is created.
inline constexpr const char* kVersionBanner = "[TVRA] V4.0.3.38 2014.08.06";

// Formats one line (at most 1022 characters and a line feed) for the
// debugger output.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

class CInterfaceManager {
public:
    CInterfaceManager() = default;
    virtual ~CInterfaceManager();
    CInterfaceManager(const CInterfaceManager&) = delete;
    CInterfaceManager& operator=(const CInterfaceManager&) = delete;

    // Writes the banner, then builds a handle; null for a null argument or
    // a failed allocation.
    static CInterfaceManager* Create(const char* creationString, HandleInfo* info);

    int32_t Initialize(const char* creationString, HandleInfo* info);
    int32_t InitializeConversion(const char* conversionString, ConversionInfo* info);
    int32_t Process(int32_t mode, void* a, void* b);
    int32_t Release();

    static int32_t ReadCreationOptions(const CStringDecoder* decoder, CreationOptions* options);
    static int32_t ReadLibraryPaths(const CStringDecoder* decoder, LibraryPaths* paths,
                                    RawSourceInfo* rawSource);

    // Processing modes 3 and 4.
    int32_t ProcessRasterBand(BandDescriptor* a, BandDescriptor* b);
    int32_t ProcessOutputCommand(BandDescriptor* a, void* b);

    // Read access for the driver stand-in's report and for tests.
    const CreationOptions& GetCreationOptions() const { return creationOptions_; }
    const ConversionOptions& GetConversionOptions() const { return conversionOptions_; }
    const PipelineDescriptor& GetPipeline() const { return pipeline_; }
    const RawSourceInfo& GetRawSource() const { return rawSource_; }
    const CIPServiceManager& GetServiceManager() const { return serviceManager_; }
    int32_t GetPageLine() const { return pageLine_; }
    int32_t GetRouteCode() const { return routeCode_; }

private:
    void FreeBandEngineBuffers();

    CIPServiceManager serviceManager_;
    CreationOptions creationOptions_{};
    ConversionOptions conversionOptions_{};
    PipelineDescriptor pipeline_{};
    int32_t pageLine_ = 0;
    int32_t routeCode_ = 0;
    // The band held for the next call, the held band joined with the page's
    // last band, and a copy of the driver's previous output band record.
    std::array<BandDescriptor, 3> lineWindows_{};
    RawSourceInfo rawSource_{};
    std::array<StageBuffer, 4> stageBuffers_{};  // outputs of stages 2 to 5
    StageBuffer lineTagBuffer_{};
};

}  // namespace tvra
