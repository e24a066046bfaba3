// Kind 8: a table tinted by one of fifteen presets. The first three levels
// of a node are read as red, green and blue, taken to luminance and two
// colour differences, moved by the preset and taken back; black is kept.
#include <iterator>

#include "usercolour/adjust/uccm_kinds.h"
#include "usercolour/adjust/uccm_numeric.h"

namespace tvra::uccm {
namespace {

struct ChromaPreset {
    bool darker;            // the luminance lowered by 1
    bool replace;           // Cb and Cr replaced instead of moved
    float cb, cr;
};
constexpr ChromaPreset kPresets[] = {
    {true, false, -9, 11},  {false, false, 13, -9}, {true, false, -5, 15},  {true, false, -7, -9},
    {false, false, 14, -2}, {false, false, 7, -11}, {false, false, 9, 11},  {false, false, -14, 4},
    {true, false, -5, 24},  {false, false, 12, -5}, {true, false, -16, 7},  {false, false, -3, -10},
    {true, true, -10, 9},   {false, false, 12, -13}, {true, false, -8, 12},
};
constexpr ChromaPreset kNoPreset = {false, false, 0, 0};

}  // namespace

void ApplyChromaPreset(int32_t preset, const uint8_t* source, uint8_t* destination) {
    const bool known = preset >= 0 && preset < static_cast<int32_t>(std::size(kPresets));
    const ChromaPreset& row = known ? kPresets[preset] : kNoPreset;
    ForEachNode([&](int, int, int, size_t offset) {
        const uint8_t* level = source + offset;
        uint8_t* out = destination + offset;
        float y = Single(level[1] * 0.587 + level[0] * 0.299 + level[2] * 0.114);
        float cb = Single((level[2] - static_cast<double>(y)) * 0.564);
        float cr = Single((level[0] - static_cast<double>(y)) * 0.713);
        if (row.darker) y = Single(y - 1.0);
        if (row.replace) {
            cb = row.cb;
            cr = row.cr;
        } else if (known) {
            cb = Single(static_cast<double>(cb) + row.cb);
            cr = Single(static_cast<double>(cr) + row.cr);
        }
        const double yc = Clamp(y, 0.0, 255.0);
        const double cbc = Clamp(cb, -128.0, 128.0);
        const double crc = Clamp(cr, -128.0, 128.0);
        const double r = Clamp(Single(1.402 * crc + yc), 0.0, 255.0);
        const double g = Clamp(Single(yc - cbc * 0.334 - crc * 0.714), 0.0, 255.0);
        const double b = Clamp(Single(1.772 * cbc + yc), 0.0, 255.0);
        const bool white = level[0] == 255 && level[1] == 255 && level[2] == 255;
        out[0] = white ? 255 : static_cast<uint8_t>(Trunc(r));
        out[1] = white ? 255 : static_cast<uint8_t>(Trunc(g));
        out[2] = white ? 255 : static_cast<uint8_t>(Trunc(b));
        out[3] = level[3];
    });
}

}  // namespace tvra::uccm
