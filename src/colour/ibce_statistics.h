// What the contrast-enhancement page analysis leaves for the bands of a
// page: switches, the gray gain, the tone-mapping tuning and one byte per
// 8 x 8 block of the page image in four planes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tvra {

enum IbcePlane : int {
    kIbceHalfMaximum = 0,  // half the brightest luma below 254 (at least 1), + 0x80 with a white pixel
    kIbceDarkest = 1,
    kIbceMean = 2,
    kIbceBlockClass = 3,   // 0: the block takes part in the tone mapping
};

struct IbceStatistics {
    int32_t smoothingOff = 0;
    int32_t sharpenOff = 0;
    int32_t mappingOff = 0;
    int32_t grayGain = 256;  // 256 = 1.0
    int32_t strengthBase = 20;
    int32_t midLimit = 60;
    int32_t darkenStep = 10;
    int32_t lightenStep = 10;
    int32_t cellShift = 7;  // log2 of the device pixels per block
    int32_t imageWidth = 0;
    int32_t imageLines = 0;
    int32_t blocksAcross = 0;
    int32_t blocksDown = 0;
    std::unique_ptr<uint8_t[]> planes;  // four planes of blocksAcross x blocksDown bytes

    size_t Blocks() const { return static_cast<size_t>(blocksAcross) * static_cast<size_t>(blocksDown); }
    uint8_t* Plane(int plane) const { return planes.get() + plane * Blocks(); }
};

}  // namespace tvra
