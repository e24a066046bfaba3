// Block tone mapping of contrast enhancement: each of the four blocks whose
// centres surround a pixel proposes a level by stretching its own luma range
// about its mean; the proposals are blended by the pixel's position between
// the centres. A gray level becomes the blend; a colour is scaled by the
// ratio of the blend to its luma.
#pragma once

#include <cstdint>

#include "colour/ibce_statistics.h"

namespace tvra {

// The mapping of one band: the statistics once per band, the block row and
// weights once per line (`SetLine`), the column per pixel.
class IbceToneMapping {
public:
    explicit IbceToneMapping(const IbceStatistics& statistics) : s_(statistics) {}

    // y: the page line in device pixels.
    void SetLine(int64_t y);
    // The mapped level of gray level v at column x; levels below 1 and
    // above 250 are returned as they are.
    int32_t MapGray(int32_t x, int32_t v) const;
    // The colour scaled by the mapping of its luma (2 R + 5 G + B + 4) >> 3;
    // false (colour unchanged) when that luma is below 1 or above 250.
    bool MapColour(int32_t x, int32_t (&rgb)[3]) const;

private:
    // 1024 x blend / v, about.
    int64_t Factor(int32_t x, int32_t v) const;
    int32_t Proposal(int64_t bx, int64_t by, int32_t v) const;

    const IbceStatistics& s_;
    int64_t by_ = 0, wy0_ = 0, wy1_ = 0;
};

}  // namespace tvra
