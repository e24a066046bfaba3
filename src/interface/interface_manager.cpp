/*
 * Carries a handle through its life: creation, conversion set-up, dispatch of work and release.
 * Create runs Initialize, which sets up the services from the creation string.
 * InitializeConversion then fills conversionOptions_ and pipeline_ and derives the route code, the
 * state that later Process calls depend on. Release gives back services and band buffers and
 * leaves the buffer records empty, since it runs again in the destructor.
 */
#include "interface/interface_manager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "interface/pixel_format.h"
#include "interface/string_decoder.h"
#include "platform/debug_output.h"

namespace tvra {
namespace {

constexpr size_t kDebugLineBuffer = 1024;
constexpr int32_t kHandleInterfaceLevel = 4;

}  // namespace

void DebugPrint(const char* format, ...) {
    char line[kDebugLineBuffer] = {};
    va_list arguments;
    va_start(arguments, format);
    // At most 1022 characters, so that the line feed and the terminator fit.
    std::vsnprintf(line, kDebugLineBuffer - 1, format, arguments);
    va_end(arguments);
    // Measures the stored text, because vsnprintf returns the length before truncation. A full
    // line has 1022 characters: the line feed goes to index 1022, and index 1023 is still 0 from
    // the initialisation.
    const size_t length = std::strlen(line);
    line[length] = '\n';
    platform::WriteDebugOutput(std::string_view(line, length + 1));
}

CInterfaceManager* CInterfaceManager::Create(const char* creationString, HandleInfo* info) {
    DebugPrint("%s", kVersionBanner);
    if (creationString == nullptr || info == nullptr) return nullptr;
    auto* manager = new (std::nothrow) CInterfaceManager();
    if (manager == nullptr) return nullptr;
    // Deleting the manager also releases whatever services were created before the failure.
    if (manager->Initialize(creationString, info) == 0) {
        delete manager;
        return nullptr;
    }
    return manager;
}

CInterfaceManager::~CInterfaceManager() {
    Release();
    serviceManager_.ReleaseServices();
}

int32_t CInterfaceManager::Initialize(const char* creationString, HandleInfo* info) {
    CStringDecoder decoder;
    decoder.Load(creationString);
    ReadCreationOptions(&decoder, &creationOptions_);
    LibraryPaths paths{};
    ReadLibraryPaths(&decoder, &paths, &rawSource_);
    int32_t simdRequest = 0;
    decoder.GetOption("ID_SIMD", &simdRequest);
    // `paths` ends with this function, so its address must not be kept beyond the call; the
    // creation options are a member and live as long as the handle.
    const int32_t result = serviceManager_.CreateServices(&paths, &creationOptions_, simdRequest);
    if (result != 0 && info != nullptr) info->interfaceLevel = kHandleInterfaceLevel;
    return result;
}

int32_t CInterfaceManager::InitializeConversion(const char* conversionString,
                                                ConversionInfo* info) {
    if (conversionString == nullptr || info == nullptr) return 0;
    CStringDecoder decoder;
    decoder.Load(conversionString);
    ParseConversionOptions(&decoder, &conversionOptions_);
    // Has to follow the parsing, which resets the whole block, and so does the table image below.
    // The address stays valid for the life of the handle, which cannot be copied.
    conversionOptions_.rawSource = &rawSource_;
    // A table image is used only within the size the driver gives.
    if (info->externalTable != nullptr && info->externalTableSize != 0) {
        // Only the address is stored, so the memory remains the caller's and must outlive its use.
        conversionOptions_.externalTable = static_cast<const uint8_t*>(info->externalTable);
        conversionOptions_.externalTableSize = info->externalTableSize;
    }
    pipeline_.inputFormat = conversionOptions_.inputFormat;
    pipeline_.outputFormat = conversionOptions_.outputFormat;

    const int32_t result = serviceManager_.InitializeConversion(&conversionOptions_, &pipeline_);
    if (result != 0) {
        // A successful set-up starts line counting afresh. The route code and the values for the
        // caller are read only now, after the service manager has worked on pipeline_; on refusal
        // `info` is left unwritten.
        pageLine_ = 0;
        routeCode_ = tvra::GetRouteCode(pipeline_.firstStage, pipeline_.lastStage,
                                        pipeline_.extraLines);
        info->outputPlanes = conversionOptions_.outputPlanes;
        info->outputBitsPerPixel = conversionOptions_.outputBitsPerPixel;
        info->extraLines = pipeline_.extraLines;
        info->ibceLineStep = pipeline_.Stage(kStageColour).stageParam;
    } else {
        // A refused conversion leaves no chain to run bands through.
        routeCode_ = kRouteNone;
    }
    return result;
}

// The mode alone decides what `a` and `b` are taken for, so a caller that pairs a mode with the
// wrong records has them misread. An unknown mode returns 0 and touches neither.
int32_t CInterfaceManager::Process(int32_t mode, void* a, void* b) {
    switch (mode) {
        case TVRA_MODE_SUBSERVICE:
            return serviceManager_.ProcessSubService(a, b);
        case TVRA_MODE_RASTER_BAND:
            return ProcessRasterBand(static_cast<BandDescriptor*>(a),
                                     static_cast<BandDescriptor*>(b));
        case TVRA_MODE_OUTPUT_COMMAND:
            return ProcessOutputCommand(static_cast<BandDescriptor*>(a), b);
        default:
            return 0;
    }
}

// The result is that of the services alone; freeing the buffers does not change it.
int32_t CInterfaceManager::Release() {
    const int32_t result = serviceManager_.ReleaseServices();
    FreeBandEngineBuffers();
    return result;
}

void CInterfaceManager::FreeBandEngineBuffers() {
    // The first two windows own their buffers; the third only copies the
    // driver's output band record.
    for (int window = 0; window < 2; ++window) {
        // The record is cleared right after its memory is freed, so a repeated Release finds no
        // old pointer to free twice.
        FreeBandMemory(lineWindows_[window].data);
        lineWindows_[window] = BandDescriptor{};
    }
    for (StageBuffer& buffer : stageBuffers_) ReleaseStageBuffer(buffer);
    ReleaseStageBuffer(lineTagBuffer_);
}

}  // namespace tvra
