/*
 * Turns a band's dimensions into a plane count and an equal area per plane, then codes the band
 * into those areas. EncCoreCodeBand relies on a layout made from the same dimensions; it clears
 * the areas, fills an encoder state, runs it and copies the plane sizes to the sink.
 */
#include "output/compress/enccore/enccore_band.h"

#include <cstring>
#include <limits>

#include "output/compress/enccore/enccore_encoder.h"

namespace tvra {

std::optional<EncCoreBandLayout> EncCoreLayoutOf(int32_t width, int32_t lines, int32_t bytesPerLine) {
    if (width <= 0 || lines <= 0 || bytesPerLine <= 0) return std::nullopt;
    // The division drops row padding: 304 bytes over 100 pixels gives 3.
    const int32_t bytesPerPixel = bytesPerLine / width;
    if (bytesPerPixel < 1 || bytesPerPixel > kEncCoreMaxPlanes) return std::nullopt;
    const uint64_t samples = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(lines);
    const uint64_t area = EncCorePlaneCapacity(samples);
    // Testing the samples first keeps the product from mattering when it could wrap.
    if (samples > std::numeric_limits<uint32_t>::max() ||
        area * static_cast<uint64_t>(bytesPerPixel) > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return std::nullopt;
    }
    return EncCoreBandLayout{bytesPerPixel, static_cast<int32_t>(area)};
}

bool EncCoreCodeBand(const uint8_t* source, int32_t width, int32_t lines, int32_t bytesPerLine,
                     const EncCoreBandLayout& layout, ByteSink& sink) {
    sink.length = 0;
    sink.planeSizes.fill(0);
    sink.partBytes = 0;
    if (source == nullptr || sink.data == nullptr || sink.capacity < layout.total()) return false;
    // The bit writer ORs into the output, so stale bytes would corrupt the codes.
    std::memset(sink.data, 0, static_cast<size_t>(layout.total()));
    uint8_t* areas[kEncCoreMaxPlanes] = {};
    for (int32_t p = 0; p < layout.planes; ++p) areas[p] = sink.data + static_cast<size_t>(p) * layout.planeArea;
    EncCoreState state;
    EncCoreSetFormat(state, EncCoreFormatCode(layout.planes), static_cast<uint32_t>(width),
                     static_cast<uint32_t>(lines));
    // One unit spans the whole band, as EncCoreEncode demands; the format must be set before,
    // since the unit count derives from its samples.
    EncCoreSetUnit(state, static_cast<uint32_t>(width) * static_cast<uint32_t>(lines));
    state.source = source;
    state.sourceStride = static_cast<size_t>(bytesPerLine);
    if (EncCoreEncode(state, areas, static_cast<size_t>(layout.planeArea)) != kEncCoreOk) return false;
    for (int32_t p = 0; p < layout.planes; ++p) {
        sink.planeSizes[static_cast<size_t>(p)] = static_cast<int32_t>(state.planeOutputSizes[static_cast<size_t>(p)]);
    }
    sink.partBytes = layout.planeArea;
    return true;
}

}  // namespace tvra
