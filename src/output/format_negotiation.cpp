#include "output/format_negotiation.h"

#include "interface/pixel_format.h"
#include "output/filters/filter_pcl6.h"

namespace tvra {
namespace {

bool IsIn(int32_t value, std::initializer_list<int32_t> values) {
    for (int32_t v : values) {
        if (v == value) return true;
    }
    return false;
}

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Emulations that take the requested format as it is.
bool TakesRequestedFormat(int32_t id) {
    return InRange(id, 2, 7) || IsIn(id, {10, 20, 30, 100, 105, 110, 130, 140, 141, 150, 151}) ||
           InRange(id, 160, 166) || InRange(id, 200, 206) || IsIn(id, {230, 904}) ||
           InRange(id, 1000, 1002);
}

// The contone PCL XL emulations: by the pipeline's input alone.
std::optional<StageFormats> ContoneFormats(int32_t input) {
    if (input == 10) return StageFormats{10, 10};
    if (InRange(input, 20, 29)) return StageFormats{20, 20};
    if (input == 81) return StageFormats{80, 80};
    if (InRange(input, 85, 88)) return StageFormats{98, 98};
    return std::nullopt;
}

// Emulation 300 wants internal formats by the requested output and input.
std::optional<StageFormats> Emulation300Formats(int32_t input, int32_t requested) {
    if (IsIn(requested, {0, 4, 7})) {
        if (IsIn(input, {10, 11, 20, 21, 23, 25, 27, 29})) return StageFormats{93, 10};
        if (IsIn(input, {22, 24, 26, 28, 81}) || InRange(input, 85, 88)) {
            return StageFormats{81, 90};
        }
        return std::nullopt;
    }
    if (IsIn(requested, {40, 44, 47})) {
        if (IsIn(input, {20, 27, 29})) return StageFormats{94, 92};
        if (input == 21) return StageFormats{95, 92};
        if (input == 23) return StageFormats{96, 92};
        if (input == 25) return StageFormats{97, 92};
        // The language has parts for the bytes of BGRE32 bands only: bands
        // of the other object-byte orders would be written as empty pages.
        if (IsIn(input, {22, 24, 26, 28})) return StageFormats{85, 91};
        if (input == 85) return StageFormats{85, 91};
    }
    return std::nullopt;
}

}  // namespace

std::optional<StageFormats> NegotiateStageFormats(int32_t emulationId, int32_t pipelineInput,
                                                  int32_t requested) {
    if (TakesRequestedFormat(emulationId)) {
        // A format without a layout has no bits per pixel to write pages of.
        if (!GetFormatLayout(requested)) return std::nullopt;
        // PCL XL images are 8-bit gray or RGB: bands of another format
        // would all be refused, the pages left empty.
        if (IsPcl6Emulation(emulationId) && !Pcl6CodesFormat(emulationId, requested)) {
            return std::nullopt;
        }
        return StageFormats{requested, requested};
    }
    if (InRange(emulationId, 40, 43)) return ContoneFormats(pipelineInput);
    if (emulationId == 300) return Emulation300Formats(pipelineInput, requested);
    return std::nullopt;
}

}  // namespace tvra
