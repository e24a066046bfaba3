// Block tone mapping of contrast enhancement: each of the four blocks whose
// centres surround a pixel proposes a level by stretching its own luma range
// about its mean; the proposals are blended by the pixel's position between
// the centres. A gray level becomes the blend; a colour is scaled by the
// ratio of the blend to its luma.
#pragma once

#include <cstdint>
#include <vector>

#include "colour/ibce_statistics.h"

namespace tvra {

// The mapping of one band: the statistics once per band, the block row and
// weights once per line (`SetLine`), the column per pixel.
class IbceToneMapping {
public:
    explicit IbceToneMapping(const IbceStatistics& statistics);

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
    int32_t Tabled(int row, int64_t bx, int32_t v) const {
        if (rows_[0].empty()) return Proposal(bx, by_ + row, v);
        const int64_t column = bx < s_.blocksAcross ? bx : s_.blocksAcross;
        return rows_[row][static_cast<size_t>(column) * 256 + static_cast<size_t>(v)];
    }

    const IbceStatistics& s_;
    const int32_t* reciprocal_;  // the reciprocal table, looked up once
    int64_t by_ = 0, wy0_ = 0, wy1_ = 0;
    // The proposals of the block rows by and by + 1 for every level, one
    // column more for the blocks outside the grid; filled when the line
    // enters a new block row. Empty for page images too wide for them.
    std::vector<int32_t> rows_[2];
    int64_t tabledRow_ = -1;
};

}  // namespace tvra
