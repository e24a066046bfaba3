// The handle object behind the exported conversion functions: owns the
// service manager, both option blocks, the resolved chain, the band engine's
// windows and stage buffers, and the raw-source description.
//
// Route of a band, from the driver's call to the bytes a filter appends
// (the hops through a command number or a virtual call marked "=>"):
//
//   TVRA_Process (exports.cpp)
//   -> CInterfaceManager::Process, by mode
//   mode 3, raster bands (band_engine.cpp):
//     -> ProcessRasterBand, by route code
//     -> RunStageChain, or RunStageChainWindowed (line_windows.cpp), which
//        holds each band until the next one brings its lower context
//     -> HalftoningServes => HalftoningService with kCommandServesBand:
//        a band the halftoning stage cannot screen into its output band
//        is not processed
//     -> RunEnabledStages: stages 2 to 5 in turn, each into its stage buffer
//     -> CIPServiceManager::ProcessStage => the slot's entry with
//        kCommandProcessBand (service_entries.h: ColorConversionService,
//        FineEdgeService, HalftoningService); the last stage's buffer goes
//        back to the driver in b.
//   mode 4, output commands (output_commands.cpp):
//     -> ProcessOutputCommand, by a->outputCommand
//     -> StartPage: HalftoningServes asks the halftoning stage about the
//        page's raster resolution before the print format starts the page
//     -> WriteBand: PlaceBandLines when the band has other lines than the
//        chain, then stages 2 to 5 through CIPServiceManager::ProcessStage
//        as above, each into its filter's slice of the stage buffer
//     -> CIPServiceManager::WriteBand => PrintFormatService with
//        kCommandWriteBand (src/output/print_format_service.cpp)
//     -> CPrintFormat::WriteBand: FitBandToArea keeps the band inside the
//        page's band area (filter_abstract.cpp), then a BandBlock for the
//        band's filter
//     => FilterAbstract::WriteBand, the filter CreateFilter made for the
//        emulation (src/output/filter_factory.cpp; the filters in
//        src/output/filters/): FilterPCL6 (2, 6, 7, 40 to 43), FilterPDF
//        (10), FilterPCLm (20), FilterPWG (30), FilterTOLVA (100, 105,
//        110), FilterORBXPacket (201), FilterRAW (1000, 1001),
//        FilterRAWBOPOBJ (1002), and FilterORBX for every other emulation
//        with an ORBX configuration (orbx_emulations.cpp; its records in
//        the orbx_*_records.cpp files)
//     -> FilterAbstract::Write => AppendToOutput, into the JobOutputBuffer
//        that CPrintFormat::Begin gave the filter (the driver's b).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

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

// The most printer-language filters that one job may use: every filter has
// its own slice of each stage buffer, so the count multiplies their sizes.
inline constexpr int32_t kMaxFilterCount = 16;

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

    int32_t InitializeConversion(const char* conversionString, ConversionInfo* info);
    int32_t Process(int32_t mode, void* a, void* b);
    int32_t Release();

private:
    // Tests reach the internals through this peer (tests/interface).
    friend class InterfaceManagerTestPeer;

    int32_t Initialize(const char* creationString, HandleInfo* info);

    static int32_t ReadCreationOptions(const CStringDecoder* decoder, CreationOptions* options);
    static int32_t ReadLibraryPaths(const CStringDecoder* decoder, LibraryPaths* paths,
                                    RawSourceInfo* rawSource);

    // Processing modes 3 and 4.
    int32_t ProcessRasterBand(BandDescriptor* a, BandDescriptor* b);
    int32_t ProcessOutputCommand(BandDescriptor* a, void* b);

    // The straight band engine: every enabled stage sees the band's lines.
    int32_t RunStageChain(BandDescriptor* a, BandDescriptor* b);

    // The library's output buffers of stages 2 to 5 and its line-tag buffer.
    // A prepared buffer is reused while it holds the band's `bufferSize`
    // bytes, else replaced; those bytes are set to 0xFF and the buffer is
    // stored in the band's `data` (null and 0 when none could be had).
    int32_t PrepareStageBuffer(int32_t stage, BandDescriptor* band);
    // Always replace the buffer; stage buffers are not filled, line tags
    // are filled with 4. Null on failure or a size that is not positive.
    uint8_t* AllocateStageBuffer(int32_t stage, int64_t size);
    uint8_t* AllocateLineTags(int64_t size);
    // Slice `index` of `size` bytes (one per printer-language filter), set to
    // 4 (tags) or 0xFF (stage buffers); null when the size is not positive,
    // the index negative, or the buffer too small for the slice.
    uint8_t* GetLineTagSlice(int64_t size, int64_t index);
    uint8_t* GetStageBufferSlice(int32_t stage, int64_t size, int64_t index);

    // The windowed band engine: each driver band is held until the next call
    // completes it with that band's first lines; the result comes one call
    // late, and the page's last call returns both remaining bands.
    int32_t RunStageChainWindowed(BandDescriptor* a, BandDescriptor* b);
    BandDescriptor* CompleteInputWindow(const BandDescriptor* a, int32_t pageLine, int32_t count);
    int32_t StoreInputBand(const BandDescriptor* a, int32_t extraLines, int32_t pageLine);
    void FreeInputWindow();
    BandDescriptor* JoinFinalWindow(const BandDescriptor* a, int32_t extraLines);
    BandDescriptor* AccumulateOutputTarget(const BandDescriptor* b, int32_t pageLine);

    // The output commands of processing mode 4.
    int32_t StartJob(BandDescriptor* a, JobOutputBuffer* b);
    int32_t StartPage(BandDescriptor* a, JobOutputBuffer* b);
    int32_t WriteBand(BandDescriptor* a, JobOutputBuffer* b);
    int32_t EndPage(BandDescriptor* a, JobOutputBuffer* b);
    int32_t EndJob(BandDescriptor* a, JobOutputBuffer* b);

    enum LineWindowIndex { kInputWindow = 0, kFinalWindow = 1, kOutputTarget = 2 };

    void FreeBandEngineBuffers();
    StageBuffer* StageBufferOf(int32_t stage);
    // The last enabled stage's output band in the geometry of `target` (the
    // driver's output band), in that stage's buffer; false when the target's
    // line length or size is short of what the stage's format needs.
    bool PrepareLastStageBand(const BandDescriptor& target, BandDescriptor* band);
    // The bytes the last enabled stage writes for a driver's output band of
    // this geometry; empty when the band's line length or size is short.
    std::optional<int32_t> LastStageOutputSize(const BandDescriptor& target) const;
    // Whether the halftoning stage, when the chain runs it, screens bands of
    // `width` x `lines` own lines into bands of `outputWidth` x
    // `outputLines` (it alone may refuse a geometry: it screens only some
    // size ratios). True without halftoning stage.
    bool HalftoningServes(int64_t width, int64_t lines, int64_t outputWidth, int64_t outputLines);
    // Runs the enabled stages 2 to 5 on `source`, the last one into `last`;
    // each intermediate band loses its stage's extra lines above and below.
    // The last stage's result, or empty when the chain could not run (a
    // stage buffer could not be had).
    std::optional<int32_t> RunEnabledStages(BandDescriptor* source, BandDescriptor* last,
                                            uint8_t* tags, BandSideRecord* side,
                                            int32_t lineOffset);
    // The straight engine's band: the last stage's result, with its band in
    // `last`, or empty when the band was not processed.
    std::optional<int32_t> RunStraightBand(const BandDescriptor& a, const BandDescriptor& b,
                                           BandDescriptor* last);
    // Processing mode 4: the checks that StartJob, StartPage and EndPage share.
    bool AcceptsJobCommand(const BandDescriptor* a, const JobOutputBuffer* b) const;
    // Processing mode 4: sizes the geometry and the per-filter buffer of one
    // stage before the print format; false when a size is out of range or
    // the buffer cannot be had.
    bool SizeStageForPage(int32_t stage, int64_t width, int64_t lines, int32_t filters);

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
    // Processing mode 4: the tags of one filter's band, at least one per
    // line of the driver's band.
    int32_t tagSliceLines_ = 0;
    // Processing mode 4: the width of the bands that start page asked for.
    int32_t driverBandWidth_ = 0;
};

}  // namespace tvra
