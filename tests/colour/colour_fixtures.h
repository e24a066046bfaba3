// Small fixtures of the colour tests: tables built from a rule, bands
// filled in code, and a LittleCMS transform of the same table.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "colour/colour_conversion_state.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"
#include "tvra.h"

namespace tvra::test {

// A four-channel table with irregular, non-monotonic nodes (so that a
// swapped axis or a wrong tetrahedron changes the result).
inline void FillRandomCmykSlot(LutSlot& slot, uint32_t seed) {
    slot.Reset(4);
    slot.data = AllocateAlignedBytes(kCmykLutBytes);
    std::mt19937 rng(seed);
    for (int i = 0; i < kCmykLutBytes; ++i) slot.data[i] = static_cast<uint8_t>(rng());
}

inline void FillRandomRgbSlot(LutSlot& slot, uint32_t seed) {
    slot.Reset(3);
    slot.data = AllocateAlignedBytes(kRgbLutBytes);
    std::mt19937 rng(seed);
    for (int i = 0; i < kRgbLutBytes; ++i) slot.data[i] = static_cast<uint8_t>(rng());
}

inline ToneCurvePtr MakeCurve(int scale, int offset) {
    auto curve = std::make_unique<ToneCurve>();
    for (int i = 0; i < 256; ++i) (*curve)[i] = static_cast<uint8_t>((i * scale + offset) & 0xFF);
    return curve;
}

// A state with three different random CMYK tables, distinct curves per
// colorant and gray curves of every object type.
inline void FillCmykState(ColorConversionState& state, uint32_t seed) {
    for (int t = 0; t < 3; ++t) FillRandomCmykSlot(state.luts[kLutCmykObject0 + t], seed + t);
    for (int c = 0; c < 7; ++c) state.curves[c] = MakeCurve(c % 2 == 0 ? 1 : 255, 3 * c);
}

// A band with its own buffer, prefilled with 255 as a stage buffer is.
struct TestBand {
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> tags;
    BandSideRecord side;
    BandDescriptor band{};

    TestBand(int32_t format, int32_t width, int32_t lines) {
        const int64_t bpl = GetBytesPerLine(width, format);
        int64_t size = GetBandBufferSize(lines, bpl, width, format);
        if (format == kKcmy8x4Pe8) size = 5 * lines * bpl;
        buffer.assign(static_cast<size_t>(size), 0xFF);
        tags.assign(static_cast<size_t>(lines), 4);
        band.format = format;
        band.width = width;
        band.lines = lines;
        band.bytesPerLine = static_cast<int32_t>(bpl);
        band.bufferSize = static_cast<int32_t>(size);
        band.data = buffer.data();
        band.lineTags = tags.data();
        band.side = &side;
    }
    TestBand(const TestBand&) = delete;
    uint8_t* Line(int32_t i) { return buffer.data() + i * band.bytesPerLine; }
};

// Fills the pixels of an RGB-family band: `rgb(x, y, r, g, b, extra)`.
template <class Fill>
void FillRgbBand(TestBand& band, int red, int green, int blue, int extra, int bytesPerPixel, Fill fill) {
    for (int32_t y = 0; y < band.band.lines; ++y) {
        uint8_t* line = band.Line(y);
        for (int32_t x = 0; x < band.band.width; ++x) {
            uint8_t r, g, b, e;
            fill(x, y, r, g, b, e);
            uint8_t* p = line + x * bytesPerPixel;
            p[red] = r;
            p[green] = g;
            p[blue] = b;
            if (extra >= 0) p[extra] = e;
        }
    }
}

}  // namespace tvra::test
