// The output commands of processing mode 4: a printing job whose chain ends
// in the print-format stage. Start page sizes every stage for the page (one
// buffer slice per printer-language filter) and tells the driver the bands
// to deliver; write band runs the stages before the print format with
// context lines and hands the result to the filter the band names.
#include <algorithm>
#include <cstring>
#include <limits>

#include "interface/band_lines.h"
#include "interface/interface_manager.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

constexpr int64_t kPrintBufferReserve = 40960;
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

bool FitsInt32(int64_t value) { return value > 0 && value <= kInt32Max; }

}  // namespace

int32_t PlaceBandLines(BandDescriptor* destination, const BandDescriptor* source) {
    if (destination == nullptr || source == nullptr) return 0;
    if (!GetFormatLayout(destination->format)) return 0;
    // Destination line j holds source line j - shift.
    const int64_t shift = int64_t{destination->contextAbove} - source->contextAbove;
    const int64_t first = std::max<int64_t>(0, shift);
    const int64_t end = std::min<int64_t>(destination->lines, int64_t{source->lines} + shift);
    if (end <= first) return 1;
    const auto to = static_cast<int32_t>(first);
    const auto from = static_cast<int32_t>(first - shift);
    const auto count = static_cast<int32_t>(end - first);
    if (!CopyBandLines(*destination, to, *source, from, count)) return 0;
    if (source->driverLineTags != nullptr && destination->lineTags != nullptr) {
        std::memcpy(destination->lineTags + to, source->driverLineTags + from,
                    static_cast<size_t>(count));
    }
    return 1;
}

int32_t CInterfaceManager::ProcessOutputCommand(BandDescriptor* a, void* b) {
    if (a == nullptr || b == nullptr) return 0;
    if (routeCode_ < kRoutePrintFormatFirst || routeCode_ > kRoutePrintFormatLast) return 0;
    auto* output = static_cast<JobOutputBuffer*>(b);
    switch (a->outputCommand) {
        case TVRA_OUTPUT_START_JOB: return StartJob(a, output);
        case TVRA_OUTPUT_START_PAGE: return StartPage(a, output);
        case TVRA_OUTPUT_WRITE_BAND: return WriteBand(a, output);
        case TVRA_OUTPUT_END_PAGE: return EndPage(a, output);
        case TVRA_OUTPUT_END_JOB: return EndJob(a, output);
        default: return 0;
    }
}

bool CInterfaceManager::AcceptsJobCommand(const BandDescriptor* a,
                                          const JobOutputBuffer* b) const {
    return pipeline_.inputFormat == a->format && pipeline_.outputFormat == b->format &&
           a->commandFlag == 1 && a->commandRecord != nullptr;
}

int32_t CInterfaceManager::StartJob(BandDescriptor* a, JobOutputBuffer* b) {
    if (!AcceptsJobCommand(a, b)) return 0;
    auto* job = static_cast<JobRecord*>(a->commandRecord);
    if (job->filterCount < 0 || job->filterCount > kMaxFilterCount) return 0;
    pipeline_.filterCount = job->filterCount == 0 ? 1 : job->filterCount;
    return serviceManager_.StartJob(job, b);
}

bool CInterfaceManager::SizeStageForPage(int32_t stage, int64_t width, int64_t lines,
                                         int32_t filters) {
    StageDescriptor& descriptor = pipeline_.Stage(stage);
    if (!FitsInt32(width) || !FitsInt32(lines)) return false;
    const int64_t bytesPerLine = GetBytesPerLine(width, descriptor.outputFormat);
    const std::optional<int32_t> size =
        ComputeBandSize(lines, bytesPerLine, width, descriptor.outputFormat);
    if (!size) return false;
    descriptor.planes = GetPlaneCount(descriptor.inputFormat);
    descriptor.bitsPerPixel = GetBitsPerPixel(descriptor.inputFormat);
    descriptor.width = static_cast<int32_t>(width);
    descriptor.bytesPerLine = static_cast<int32_t>(bytesPerLine);
    descriptor.lines = static_cast<int32_t>(lines);
    descriptor.bufferSize = *size;
    return AllocateStageBuffer(stage, int64_t{*size} * filters) != nullptr;
}

int32_t CInterfaceManager::StartPage(BandDescriptor* a, JobOutputBuffer* b) {
    if (!AcceptsJobCommand(a, b)) return 0;
    auto* page = static_cast<PageSetup*>(a->commandRecord);
    const int32_t filters = pipeline_.filterCount;
    if (filters < 1 || filters > kMaxFilterCount) return 0;  // no job started
    // The bands of the previous page have no slices any more.
    pipeline_.inputLines = 0;
    tagSliceLines_ = 0;
    driverBandWidth_ = 0;
    StageDescriptor& halftone = pipeline_.Stage(kStageHalftone);
    // The stages before halftoning work at the driver's resolution: both
    // ratios must be defined.
    if (halftone.enabled != 0 &&
        (page->xResolution <= 0 || page->yResolution <= 0 || conversionOptions_.xDpi <= 0 ||
         conversionOptions_.yDpi <= 0)) {
        return 0;
    }
    // The halftoning stage screens the page's raster at the device
    // resolution only in some ratios (the same, twice across, twice both
    // ways, two lines to one, by its output format); a page in another ratio
    // would take every band and print none. It is asked with an inch of
    // raster and of device dots before the print format starts the page, so
    // that a refused page writes nothing and leaves no page begun.
    if (!HalftoningServes(page->xResolution, page->yResolution, conversionOptions_.xDpi,
                          conversionOptions_.yDpi)) {
        return 0;
    }

    StageDescriptor& print = pipeline_.Stage(kStagePrintFormat);
    print.planes = print.inputFormat > kLastDirectFormat ? 0 : GetPlaneCount(print.inputFormat);
    print.bitsPerPixel = GetBitsPerPixel(print.inputFormat);
    const int32_t started = serviceManager_.StartPage(page, b, &print);
    // A page that the print format started but the stages cannot be sized
    // for does not start: the driver is to keep none of its bytes, and its
    // page end writes nothing (no slices are left for it).
    struct PageStartLost {
        CIPServiceManager& services;
        JobOutputBuffer* buffer;
        bool lost;
        ~PageStartLost() {
            if (!lost) return;
            buffer->length = 0;
            services.DropPage();
        }
    } pageStart{serviceManager_, b, started != 0};

    const int64_t bytesPerLine = GetBytesPerLine(std::max(print.width, 0), print.outputFormat);
    const int64_t bandBytes =
        print.lines > 0 ? GetBandBufferSize(print.lines, bytesPerLine, print.width,
                                            print.outputFormat)
                        : 0;
    const int64_t bufferSize = std::max<int64_t>(bandBytes + kPrintBufferReserve, print.stageParam);
    const bool sized = bytesPerLine <= kInt32Max && FitsInt32(bufferSize);
    print.bytesPerLine = sized ? static_cast<int32_t>(bytesPerLine) : 0;
    print.extraLines = 0;
    print.bufferSize = sized ? static_cast<int32_t>(bufferSize) : 0;
    page->bandBufferSize = print.bufferSize;
    if (started == 0 || !sized || print.width <= 0 || print.lines <= 0) return 0;

    int64_t width = print.width;
    int64_t lines = print.lines;
    pipeline_.sourceXDpi = page->xResolution;
    pipeline_.sourceYDpi = page->yResolution;
    // Lines each stage's output needs above and below for the stages after it.
    int64_t contextAfter = 0;
    if (halftone.enabled != 0) {
        if (!SizeStageForPage(kStageHalftone, width, lines, filters)) return 0;
        serviceManager_.NotifyHalftoningPage(&halftone);
        width = width * page->xResolution / conversionOptions_.xDpi;
        lines = lines * page->yResolution / conversionOptions_.yDpi;
        // The page's own bands, which a band area of a few dots can still
        // leave outside every ratio.
        if (!HalftoningServes(width, lines, halftone.width, halftone.lines)) return 0;
        // The band area in the driver's lines, rounded up so that it covers
        // the area's last device line.
        const int64_t areaLines = (int64_t{std::max(page->bandAreaLines, 0)} * page->yResolution +
                                   conversionOptions_.yDpi - 1) /
                                  conversionOptions_.yDpi;
        page->bandAreaLines = static_cast<int32_t>(std::min(areaLines, kInt32Max));
        contextAfter = halftone.extraLines + pipeline_.halftoneLines;
    }
    for (int32_t stage = kStageFineEdge; stage >= kStageEmpty; --stage) {
        StageDescriptor& descriptor = pipeline_.Stage(stage);
        if (descriptor.enabled == 0) continue;
        if (!SizeStageForPage(stage, width, lines + 2 * contextAfter, filters)) return 0;
        if (stage == kStageColour) {
            serviceManager_.NotifyColourPage(const_cast<IbcePageImage*>(page->pageImage), &descriptor);
        }
        contextAfter += descriptor.extraLines;
    }

    // The band the driver is to deliver: the page's band at the driver's
    // resolution with the chain's context lines.
    const int64_t inputLines = lines + 2 * int64_t{pipeline_.extraLines};
    const int64_t inputBytesPerLine = GetBytesPerLine(width, pipeline_.inputFormat);
    const std::optional<int32_t> inputSize =
        FitsInt32(width) && FitsInt32(inputLines)
            ? ComputeBandSize(inputLines, inputBytesPerLine, width, pipeline_.inputFormat)
            : std::nullopt;
    // Each filter's tags: one per input line, and as many as every stage's
    // output has lines from where its tags start (the halftoning stage's
    // output can have more lines than the driver's band).
    int64_t tagLines = inputLines;
    int64_t tagOffset = 0;
    for (int32_t stage = kStageEmpty; stage <= kStageHalftone; ++stage) {
        const StageDescriptor& descriptor = pipeline_.Stage(stage);
        if (descriptor.enabled == 0) continue;
        tagOffset += descriptor.extraLines + (stage == kStageHalftone ? pipeline_.halftoneLines : 0);
        tagLines = std::max(tagLines, tagOffset + descriptor.lines);
    }
    if (!inputSize || !FitsInt32(tagLines) ||
        AllocateLineTags(tagLines * filters) == nullptr) {
        return 0;
    }
    tagSliceLines_ = static_cast<int32_t>(tagLines);
    driverBandWidth_ = static_cast<int32_t>(width);
    a->format = pipeline_.inputFormat;
    a->width = static_cast<int32_t>(width);
    a->lines = static_cast<int32_t>(inputLines);
    a->bytesPerLine = static_cast<int32_t>(inputBytesPerLine);
    a->bufferSize = *inputSize;
    a->contextAbove = pipeline_.extraLines;
    a->contextBelow = pipeline_.extraLines;
    pipeline_.inputLines = static_cast<int32_t>(inputLines);
    pageStart.lost = false;
    return started;
}

int32_t CInterfaceManager::WriteBand(BandDescriptor* a, JobOutputBuffer* b) {
    if (pipeline_.inputFormat != a->format || pipeline_.outputFormat != b->format) return 0;
    StageDescriptor& print = pipeline_.Stage(kStagePrintFormat);
    if (print.enabled == 0) return 0;
    const intptr_t filter = a->filterIndex;
    const int32_t lines = pipeline_.inputLines;
    const int32_t extra = pipeline_.extraLines;
    if (filter < 0 || filter >= pipeline_.filterCount) return 0;
    uint8_t* tags = GetLineTagSlice(tagSliceLines_, filter);
    if (tags == nullptr || !IsConsistentBand(*a)) return 0;
    // The band must have the width that start page asked for.
    if (a->width != driverBandWidth_) return 0;

    BandSideRecord side{};
    std::memcpy(&side.cellValues, &pipeline_.Stage(kStageHalftone).stageParam,
                sizeof side.cellValues);
    BandDescriptor input{};
    input.format = a->format;
    input.width = a->width;
    input.lines = lines;
    input.bytesPerLine = a->bytesPerLine;
    const std::optional<int32_t> inputSize =
        ComputeBandSize(lines, a->bytesPerLine, a->width, a->format);
    if (!inputSize) return 0;
    input.bufferSize = *inputSize;
    input.contextAbove = extra;
    input.contextBelow = extra;
    input.lineTags = tags;
    input.side = &side;

    uint8_t* placed = nullptr;
    if (a->lines == lines) {
        input.data = a->data;
        if (a->driverLineTags != nullptr) std::memcpy(tags, a->driverLineTags, lines);
    } else {
        placed = AllocateBandMemory(static_cast<size_t>(*inputSize));
        if (placed == nullptr) return 0;
        std::memset(placed, 0xFF, static_cast<size_t>(*inputSize));
        input.data = placed;
        if (PlaceBandLines(&input, a) == 0) {
            // The driver's bands cannot be read in this conversion's format.
            for (StageDescriptor& descriptor : pipeline_.stages) descriptor.enabled = 0;
            FreeBandMemory(placed);
            return 0;
        }
    }

    std::array<BandDescriptor, kStageHalftone - kStageEmpty + 1> outputs{};
    BandDescriptor* current = &input;
    int32_t context = extra;
    int32_t result = 1;
    bool failed = false;
    for (int32_t stage = kStageEmpty; stage <= kStageHalftone && !failed; ++stage) {
        const StageDescriptor& descriptor = pipeline_.Stage(stage);
        if (descriptor.enabled == 0) continue;
        const int32_t skip = descriptor.extraLines +
                             (stage == kStageHalftone ? pipeline_.halftoneLines : 0);
        tags += skip;
        context -= skip;
        BandDescriptor& output = outputs[stage - kStageEmpty];
        output.format = descriptor.outputFormat;
        output.width = descriptor.width;
        output.lines = descriptor.lines;
        output.bytesPerLine = descriptor.bytesPerLine;
        output.bufferSize = descriptor.bufferSize;
        // The geometry of start page must still describe this format.
        const std::optional<int32_t> size = ComputeBandSize(
            output.lines, output.bytesPerLine, output.width, output.format);
        if (!size || *size != output.bufferSize) {
            failed = true;
            break;
        }
        output.data = GetStageBufferSlice(stage, descriptor.bufferSize, filter);
        output.contextAbove = std::max(context, 0);
        output.contextBelow = std::max(context, 0);
        output.lineTags = tags;
        output.side = &side;
        if (output.data == nullptr || context < 0) {
            failed = true;
            break;
        }
        if (stage != kStageHalftone && pipeline_.halftoneLines != 0) {
            if (tags - input.lineTags + int64_t{output.lines} > tagSliceLines_) {
                failed = true;
                break;
            }
            tags[0] = 0;
            tags[output.lines - 1] = 0;
        }
        if (result != 0 || descriptor.runAlways != 0) {
            result = serviceManager_.ProcessStage(stage, current, &output, a->firstLine);
        }
        current = &output;
    }

    int32_t written = 0;
    if (!failed && (result != 0 || print.runAlways != 0)) {
        OutputBandRecord record{};
        record.format = current->format;
        record.width = current->width;
        record.lines = current->lines;
        record.bytesPerLine = current->bytesPerLine;
        record.bufferSize = current->bufferSize;
        record.data = current->data;
        record.contextAbove = current->contextAbove;
        record.contextBelow = current->contextBelow;
        record.filterIndex = filter;
        record.bandNumber = static_cast<int32_t>(a->bandNumber);
        int64_t deviceLine = a->firstLine;
        if (pipeline_.Stage(kStageHalftone).enabled != 0 && pipeline_.sourceYDpi != 0) {
            deviceLine = int64_t{conversionOptions_.yDpi} * a->firstLine / pipeline_.sourceYDpi;
        }
        record.firstDeviceLine = static_cast<int32_t>(
            std::clamp<int64_t>(deviceLine, std::numeric_limits<int32_t>::min(), kInt32Max));
        record.lineTags = current->lineTags;
        record.side = &side;
        written = serviceManager_.WriteBand(&record, b, &print);
    }
    FreeBandMemory(placed);
    return written;
}

int32_t CInterfaceManager::EndPage(BandDescriptor* a, JobOutputBuffer* b) {
    // Without slices no page was started (or its start failed).
    if (!AcceptsJobCommand(a, b) || tagSliceLines_ == 0) return 0;
    return serviceManager_.EndPage(a->commandRecord, b);
}

int32_t CInterfaceManager::EndJob(BandDescriptor*, JobOutputBuffer* b) {
    return serviceManager_.EndJob(b);
}

}  // namespace tvra
