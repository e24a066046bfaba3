// What a fine-edge kernel runs on: the lines of the input band that the
// output band holds, with the context lines of the buffer above and below
// them, and the rule for the lines beyond: a line the buffer does not hold
// reads as white.
#pragma once

#include <cstdint>

#include "tvra.h"

namespace tvra {

struct FineEdgeInput {
    const uint8_t* data = nullptr;  // line 0 of the lines to smooth
    int64_t stride = 0;             // bytes from one line to the next
    int32_t width = 0;
    int32_t lines = 0;
    int32_t readableAbove = 0;      // buffer lines above line 0
    int32_t readableBelow = 0;      // buffer lines below the last line
    const uint8_t* whiteLine = nullptr;  // width pixels of 255
};

// Points rows[0 .. 2 x Reach] at lines y - Reach .. y + Reach.
template <int32_t Reach>
inline void CentreRows(const FineEdgeInput& in, int32_t y, const uint8_t* (&rows)[2 * Reach + 1]) {
    for (int32_t dy = -Reach; dy <= Reach; ++dy) {
        const int32_t line = y + dy;
        const bool held = line >= -in.readableAbove && line < in.lines + in.readableBelow;
        rows[dy + Reach] = held ? in.data + int64_t{line} * in.stride : in.whiteLine;
    }
}

// A kernel: 1 when it ran.
using FineEdgeKernel = int32_t (*)(const FineEdgeInput& in, const BandDescriptor& out,
                                   const uint8_t* table);

int32_t FineEdgeGray(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table);
int32_t FineEdgeGrayAuto(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table);
int32_t FineEdgeColor(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table);
int32_t FineEdgeColorAuto(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table);

}  // namespace tvra
