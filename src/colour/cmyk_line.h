// One line of a CMYK output band as the kernels write it: chunky C, M, Y, K
// pixels, or the planes K, C, M, Y. Values travel packed in a word, C in the
// lowest byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "colour/colour_band.h"

namespace tvra {

struct ChunkyLine {
    uint8_t* p;
    ChunkyLine(const ColourBand& band, int32_t line) : p(band.Line(line)) {}
    // The packed word's lowest byte is C: stored as it stands on a
    // little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    void Put(int32_t x, uint32_t cmyk) const { std::memcpy(p + 4 * x, &cmyk, 4); }
    uint32_t Get(int32_t x) const {
        uint32_t cmyk;
        std::memcpy(&cmyk, p + 4 * x, 4);
        return cmyk;
    }
    // C, M and Y from the low three bytes of `cmy`; K is left as it is.
    void PutCmy(int32_t x, uint32_t cmy) const { std::memcpy(p + 4 * x, &cmy, 3); }
    void PutK(int32_t x, uint8_t k) const { p[4 * x + 3] = k; }
};

struct PlanarLine {
    uint8_t* k;
    uint8_t* c;
    uint8_t* m;
    uint8_t* y;
    PlanarLine(const ColourBand& band, int32_t line)
        : k(band.PlaneLine(0, line)), c(band.PlaneLine(1, line)),
          m(band.PlaneLine(2, line)), y(band.PlaneLine(3, line)) {}
    void Put(int32_t x, uint32_t cmyk) const {
        PutCmy(x, cmyk);
        k[x] = static_cast<uint8_t>(cmyk >> 24);
    }
    uint32_t Get(int32_t x) const {
        return uint32_t{c[x]} | uint32_t{m[x]} << 8 | uint32_t{y[x]} << 16 | uint32_t{k[x]} << 24;
    }
    void PutCmy(int32_t x, uint32_t cmy) const {
        c[x] = static_cast<uint8_t>(cmy);
        m[x] = static_cast<uint8_t>(cmy >> 8);
        y[x] = static_cast<uint8_t>(cmy >> 16);
    }
    void PutK(int32_t x, uint8_t value) const { k[x] = value; }
};

}  // namespace tvra
