// What a fine-edge kernel runs on: the lines of the input band that the
// output band holds, with the context lines of the buffer above and below
// them, and the rule for the lines beyond: a line the buffer does not hold
// reads as white.
#pragma once

#include <cstdint>
#include <cstring>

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

// True when the `count` x 8 bytes at `bytes` are all 255.
inline bool AllWhite(const uint8_t* bytes, int32_t count = 1) {
    for (int32_t i = 0; i < count; ++i) {
        uint64_t word;
        std::memcpy(&word, bytes + 8 * i, sizeof word);
        if (word != ~uint64_t{0}) return false;
    }
    return true;
}

// The first position from `x` on, below `end`, whose pixel of
// `bytesPerPixel` bytes is not all 255 (`end` when there is none); a word
// of white at a time.
inline int32_t NextNonWhite(const uint8_t* line, int32_t x, int32_t end, int32_t bytesPerPixel) {
    const int32_t perWord = 8 / bytesPerPixel;
    while (x + perWord <= end && AllWhite(line + int64_t{x} * bytesPerPixel)) x += perWord;
    for (; x < end; ++x) {
        const uint8_t* pixel = line + int64_t{x} * bytesPerPixel;
        for (int32_t i = 0; i < bytesPerPixel; ++i) {
            if (pixel[i] != 255) return x;
        }
    }
    return end;
}

// A kernel: 1 when it ran.
using FineEdgeKernel = int32_t (*)(const FineEdgeInput& in, const BandDescriptor& out,
                                   const uint8_t* table);

int32_t FineEdgeGray(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table);
int32_t FineEdgeGrayAuto(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table);
int32_t FineEdgeColor(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table);
int32_t FineEdgeColorAuto(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table);

}  // namespace tvra
