// The shared types of the service pipeline: the commands that every service
// entry takes, the context handed with each call, the descriptors of the
// stages and of the resolved chain.
#pragma once

#include <array>
#include <cstdint>

#include "interface/creation_options.h"

namespace tvra {

struct ConversionOptions;

enum ServiceCommand : int32_t {
    kCommandCreate = 1,
    kCommandInitializeConversion = 2,
    kCommandProcessBand = 3,
    kCommandRelease = 4,
    kCommandStartJob = 5,
    kCommandStartPage = 6,  // also sent as a page notice
    kCommandWriteBand = 7,
    kCommandEndPage = 8,
    kCommandEndJob = 9,
    // Asked of the halftoning stage before the engine hands it a band
    // geometry: a and b are an input and an output band without data (the
    // input's lines its own); 1 when the stage screens the one into the
    // other at their sizes. Every other service answers 0.
    kCommandServesBand = 10,
    // Internal to the band engine, never the driver's: the page whose start
    // the print format wrote but whose stages could not be sized is dropped
    // (the driver keeps none of its bytes).
    kCommandDropPage = 11,
};

// The stages of the band chain, numbered as the route codes count them.
enum StageNumber : int32_t {
    kStageEmpty = 2,
    kStageColour = 3,
    kStageFineEdge = 4,
    kStageHalftone = 5,
    kStagePrintFormat = 6,
};
inline constexpr int32_t kFirstStage = kStageEmpty;
inline constexpr int32_t kLastStage = kStagePrintFormat;
inline constexpr int kStageCount = 5;

struct StageDescriptor {
    int32_t enabled = 0;          // set by the service when it takes part
    int32_t pipelineInput = 0;    // the pipeline's input format
    int32_t requestedFormat = 0;  // what the next enabled stage wants
    int32_t inputFormat = 0;      // what the stage wants as input
    int32_t outputFormat = 0;     // what the stage produces
    int32_t extraLines = 0;       // context lines it needs above and below
    // Page geometry, written at page start in processing mode 4.
    int32_t planes = 0;
    int32_t bitsPerPixel = 0;
    int32_t width = 0;
    int32_t bytesPerLine = 0;
    int32_t lines = 0;
    int32_t bufferSize = 0;
    int32_t runAlways = 0;   // processing mode 4 runs the stage even after a 0 result
    int32_t stageParam = 0;  // per stage: line step, cell values or buffer need
    // Set at set-up by a service that cannot run the conversion it was asked
    // for; the whole conversion is then refused.
    int32_t refused = 0;
};

struct PipelineDescriptor {
    int32_t inputFormat = 0;
    int32_t outputFormat = 0;
    int32_t extraLines = 0;     // total context lines of the chain
    int32_t halftoneLines = 0;  // the halftoning stage's lines are counted one higher
    int32_t firstStage = 0;
    int32_t lastStage = 0;
    // Processing mode 4.
    int32_t filterCount = 0;
    int32_t inputLines = 0;
    int32_t sourceXDpi = 0;
    int32_t sourceYDpi = 0;
    std::array<StageDescriptor, kStageCount> stages{};  // stages 2 to 6

    StageDescriptor& Stage(int32_t stage) { return stages[stage - kFirstStage]; }
    const StageDescriptor& Stage(int32_t stage) const { return stages[stage - kFirstStage]; }
};

struct ServiceSlot {
    OptionGroup options{};   // the slot's group of the creation options
    void* state = nullptr;   // the service's own state, set at Create
};

struct ServiceContext {
    const char* libraryPath = nullptr;
    const char* ctsPath = nullptr;
    const char* ucsPath = nullptr;
    ConversionOptions* options = nullptr;  // the manager's copy, or null at Create
    int32_t pageLine = 0;                  // first page line of the band
    int32_t simd = 0;
    ServiceSlot* slot = nullptr;
    StageDescriptor* stage = nullptr;
};

// Information that the stages of one band leave for the later ones.
struct BandSideRecord {
    int32_t bandClass = 0;   // read by the halftoning kernels as their edge gate
    int32_t kEmpty = 0;
    int32_t cEmpty = 0;
    int32_t mEmpty = 0;
    int32_t yEmpty = 0;
    int32_t kSolid = 0;
    int32_t cellValues = 0;  // processing mode 4: the halftoning stage's cell values
};

// The band record that the band engine hands to the print-format stage.
struct OutputBandRecord {
    int32_t format = 0;
    int32_t width = 0;
    int32_t lines = 0;
    int32_t bytesPerLine = 0;
    int32_t bufferSize = 0;
    uint8_t* data = nullptr;
    int32_t contextAbove = 0;
    int32_t contextBelow = 0;
    intptr_t filterIndex = 0;
    int32_t bandNumber = 0;       // word 9 of the driver's band
    int32_t firstDeviceLine = 0;  // the band's first line at the device resolution
    int32_t reserved11[3] = {};
    uint8_t* lineTags = nullptr;
    BandSideRecord* side = nullptr;
    int32_t reserved16[2] = {};
};

// A service: non-zero for success (at Create: the service takes part).
using ServiceEntry = int32_t (*)(int32_t command, void* a, void* b, ServiceContext* context);

}  // namespace tvra
