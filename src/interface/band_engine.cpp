// The straight band engine of processing mode 3, and the stage loop that it
// shares with the windowed engine.
#include <algorithm>
#include <cstring>
#include <limits>

#include "interface/band_lines.h"
#include "interface/interface_manager.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

constexpr uint8_t kLineTagInitial = 4;

// The line of the page at which the band after this one starts: back to 0
// once the page height is reached.
int32_t NextPageLine(int32_t pageLine, int32_t lines, int32_t pageHeight) {
    const int64_t next = int64_t{pageLine} + lines;
    return next >= pageHeight ? 0 : static_cast<int32_t>(next);
}

}  // namespace

int32_t CInterfaceManager::ProcessRasterBand(BandDescriptor* a, BandDescriptor* b) {
    if (a == nullptr || b == nullptr) return 0;
    if (routeCode_ >= kRouteRasterDirectFirst && routeCode_ <= kRouteRasterDirectLast) {
        return RunStageChain(a, b);
    }
    if (routeCode_ >= kRouteRasterWindowedFirst && routeCode_ <= kRouteRasterWindowedLast) {
        return RunStageChainWindowed(a, b);
    }
    return 0;
}

std::optional<int32_t> CInterfaceManager::LastStageOutputSize(const BandDescriptor& target) const {
    const int32_t format = pipeline_.Stage(pipeline_.lastStage).outputFormat;
    if (target.width <= 0 || target.lines <= 0) return std::nullopt;
    if (target.bytesPerLine < GetBytesPerLine(target.width, format)) return std::nullopt;
    const std::optional<int32_t> size =
        ComputeBandSize(target.lines, target.bytesPerLine, target.width, format);
    if (!size || target.bufferSize < *size) return std::nullopt;
    return size;
}

bool CInterfaceManager::PrepareLastStageBand(const BandDescriptor& target, BandDescriptor* band) {
    *band = BandDescriptor{};
    const std::optional<int32_t> size = LastStageOutputSize(target);
    if (!size) return false;
    band->format = pipeline_.Stage(pipeline_.lastStage).outputFormat;
    band->width = target.width;
    band->lines = target.lines;
    band->bytesPerLine = target.bytesPerLine;
    band->bufferSize = *size;
    return PrepareStageBuffer(pipeline_.lastStage, band) != 0;
}

bool CInterfaceManager::HalftoningServes(int64_t width, int64_t lines, int64_t outputWidth,
                                         int64_t outputLines) {
    const StageDescriptor& halftone = pipeline_.Stage(kStageHalftone);
    if (halftone.enabled == 0) return true;
    const auto fits = [](int64_t value) { return value > 0 && value <= std::numeric_limits<int32_t>::max(); };
    if (!fits(width) || !fits(lines) || !fits(outputWidth) || !fits(outputLines)) return false;
    BandDescriptor input{};
    input.format = halftone.inputFormat;
    input.width = static_cast<int32_t>(width);
    input.lines = static_cast<int32_t>(lines);
    BandDescriptor output{};
    output.format = halftone.outputFormat;
    output.width = static_cast<int32_t>(outputWidth);
    output.lines = static_cast<int32_t>(outputLines);
    return serviceManager_.StageServesBand(kStageHalftone, &input, &output) != 0;
}

std::optional<int32_t> CInterfaceManager::RunEnabledStages(BandDescriptor* source,
                                                           BandDescriptor* last, uint8_t* tags,
                                                           BandSideRecord* side,
                                                           int32_t lineOffset) {
    std::array<BandDescriptor, kStageHalftone - kStageEmpty> between{};
    BandDescriptor* current = source;
    int32_t context = pipeline_.extraLines;
    int32_t result = 1;
    for (int32_t stage = kStageEmpty; stage <= kStageHalftone && result != 0; ++stage) {
        const StageDescriptor& descriptor = pipeline_.Stage(stage);
        if (descriptor.enabled == 0) continue;
        // The halftoning stage's lines are counted one higher in the chain.
        const int32_t extra = descriptor.extraLines +
                              (stage == kStageHalftone ? pipeline_.halftoneLines : 0);
        if (extra < 0 || extra > context) return std::nullopt;
        tags += extra;
        context -= extra;
        BandDescriptor* output = last;
        if (stage != pipeline_.lastStage) {
            output = &between[stage - kStageEmpty];
            *output = BandDescriptor{};
            output->format = descriptor.outputFormat;
            output->width = current->width;
            output->lines = current->lines - 2 * extra;
            output->bytesPerLine = static_cast<int32_t>(
                std::min<int64_t>(GetBytesPerLine(output->width, output->format),
                                  std::numeric_limits<int32_t>::max()));
            const std::optional<int32_t> size = ComputeBandSize(
                output->lines, output->bytesPerLine, output->width, output->format);
            if (!size) return std::nullopt;
            output->bufferSize = *size;
            output->contextAbove = context;
            output->contextBelow = context;
            if (PrepareStageBuffer(stage, output) == 0) return std::nullopt;
            if (pipeline_.halftoneLines != 0) {
                // The halftoning stage reads one line beyond the context it
                // asked for; the edge lines of its input are not its own.
                tags[0] = 0;
                tags[output->lines - 1] = 0;
            }
        }
        output->lineTags = tags;
        output->side = side;
        result = serviceManager_.ProcessStage(stage, current, output, lineOffset);
        current = output;
    }
    return result;
}

int32_t CInterfaceManager::RunStageChain(BandDescriptor* a, BandDescriptor* b) {
    if (pipeline_.inputFormat != a->format || pipeline_.outputFormat != b->format) return 0;
    BandDescriptor last{};
    const std::optional<int32_t> result = RunStraightBand(*a, *b, &last);
    // The driver receives the last stage's band in the library's buffer, in
    // its own size, not a larger one the driver may have claimed; nothing
    // (all 0) for a band the chain did not process.
    CopyBandGeometry(*b, result ? last : BandDescriptor{});
    return result.value_or(0);
}

std::optional<int32_t> CInterfaceManager::RunStraightBand(const BandDescriptor& a,
                                                          const BandDescriptor& b,
                                                          BandDescriptor* last) {
    BandDescriptor input{};
    CopyBandGeometry(input, a);
    if (!IsConsistentBand(input) || !LastStageOutputSize(b)) return std::nullopt;

    // One tag per line of the longer of the two bands: a stage whose output
    // has more lines than its input reads the tags of all of them.
    const int32_t tagCount = std::max(a.lines, b.lines);
    uint8_t* tags = nullptr;
    if (lineTagBuffer_.data != nullptr && lineTagBuffer_.size >= static_cast<size_t>(tagCount)) {
        tags = lineTagBuffer_.data;
        std::memset(tags, kLineTagInitial, static_cast<size_t>(tagCount));
    } else {
        tags = AllocateLineTags(tagCount);
    }
    if (tags == nullptr) return std::nullopt;

    // The page goes on past a band that is not processed.
    const int32_t pageLine = pageLine_;
    pageLine_ = NextPageLine(pageLine_, a.lines, conversionOptions_.sourceHeight);
    if (!HalftoningServes(a.width, a.lines, b.width, b.lines)) return std::nullopt;
    BandSideRecord side{};
    input.lineTags = tags;
    input.side = &side;
    if (!PrepareLastStageBand(b, last)) return std::nullopt;
    return RunEnabledStages(&input, last, tags, &side, pageLine);
}

}  // namespace tvra
