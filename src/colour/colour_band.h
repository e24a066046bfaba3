// A band as the colour kernels address it: its planes and lines, checked
// against the buffer size the band declares so that no kernel reads or
// writes outside it.
#pragma once

#include <cstdint>
#include <optional>

#include "interface/pipeline_types.h"
#include "tvra.h"

namespace tvra {

struct ColourBand {
    uint8_t* data = nullptr;
    int32_t format = 0;
    int32_t width = 0;
    int32_t lines = 0;
    int64_t bytesPerLine = 0;
    int64_t planeBytes = 0;      // lines x bytes per line
    uint8_t* extra = nullptr;    // the object or E plane, when the format has one
    int64_t extraStride = 0;     // its bytes per line
    uint8_t* lineTags = nullptr; // may be null: every line then counts as tagged 4
    BandSideRecord* side = nullptr;

    uint8_t* Line(int32_t i) const { return data + i * bytesPerLine; }
    uint8_t* PlaneLine(int p, int32_t i) const { return data + p * planeBytes + i * bytesPerLine; }
    uint8_t* ExtraLine(int32_t i) const { return extra + i * extraStride; }
};

// The band's geometry when its fields are consistent (format known, sizes
// not negative, bytes per line enough for the width, buffer large enough
// for all planes); empty otherwise.
std::optional<ColourBand> OpenColourBand(const BandDescriptor* band);

// An input and an output band with the lines and pixels the kernels convert:
// the fewer of the two.
struct BandPair {
    ColourBand in, out;
    int32_t lines = 0, width = 0;
};
bool OpenBandPair(const BandDescriptor& in, const BandDescriptor& out, BandPair& pair);

inline constexpr uint8_t kTagEntered = 4;

// Line tags of the output band: read and written through here so that a
// band without a tag array converts every line.
inline uint8_t TagOf(const ColourBand& band, int32_t line) {
    return band.lineTags != nullptr ? band.lineTags[line] : kTagEntered;
}
inline void SetTag(const ColourBand& band, int32_t line, uint8_t tag) {
    if (band.lineTags != nullptr) band.lineTags[line] = tag;
}

}  // namespace tvra
