// The structure test of an edge pixel, written once over how its levels and
// object codes are read (the scalar kernels' chunky neighbourhood or the
// SSE2 kernels' planar rows): whether the edge of one colorant continues as
// its class promises, so that the pixel belongs to a small structure. A
// Neighbourhood offers Level(dx, dy, p) and ObjectCode(dx, dy).
#pragma once

#include <cstdint>
#include <cstdlib>

#include "halftone/edge/colour_iem_edge.h"
#include "halftone/edge/colour_iem_records.h"
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/tables/iem_pattern_tables.h"

namespace tvra {

// The pattern of a class in the coordinates of class 0x20 (edge classes) or
// 0x60 (corner classes), mapped onto the pixel.
struct IemClassFrame {
    bool transpose = false;
    int sx = 1;
    int sy = 1;
    bool corner = false;
    IemStep At(int a, int b) const { return transpose ? IemStep{sy * b, sx * a} : IemStep{sx * a, sy * b}; }
};

// False for a class outside 0x20 .. 0x90.
inline bool IemFrameOf(uint8_t k, IemClassFrame* frame) {
    switch (k) {
        case kIemClassLeft: *frame = {false, 1, 1, false}; return true;
        case kIemClassRight: *frame = {false, -1, 1, false}; return true;
        case kIemClassAbove: *frame = {true, 1, 1, false}; return true;
        case kIemClassBelow: *frame = {true, -1, 1, false}; return true;
        case kIemClassRightBelow: *frame = {false, 1, 1, true}; return true;
        case kIemClassLeftBelow: *frame = {false, -1, 1, true}; return true;
        case kIemClassLeftAbove: *frame = {false, -1, -1, true}; return true;
        case kIemClassRightAbove: *frame = {false, 1, -1, true}; return true;
        default: return false;
    }
}

// 2 when the edge of colorant p (level c, pattern code `code` of the
// distance) recurs as a small structure, else 0. t1: edge table 1, whose
// byte 0 is the edge limit and byte 1 the likeness limit.
template <typename Neighbourhood, bool kObject>
uint8_t IemStructureTest(const Neighbourhood& n, const uint8_t* t1, int p, int c, int distance, uint8_t code) {
    IemClassFrame frame;
    if (!IemFrameOf(IemCodeClass(code), &frame)) return 0;
    const int similar = t1[kT1SimilarityThreshold];
    const int different = t1[kT1DifferenceThreshold];
    auto P = [&](int a, int b) {
        const IemStep s = frame.At(a, b);
        return int{n.Level(s.dx, s.dy, p)};
    };
    auto like = [&](int x, int y) { return std::abs(x - y) < similar; };
    auto unlike = [&](int x, int y) { return std::abs(x - y) > different; };
    IemStep objects[3];
    bool holds;
    if (!frame.corner) {
        // Lighter neighbour on the left: the same edge two lines up or down,
        // with the pixel's level beside it on one side at least.
        const int d = distance;
        if (d == 1) {
            holds = unlike(P(-1, 0), c) &&
                    ((like(P(-1, -2), c) && like(P(-2, -2), c)) || (like(P(-1, 2), c) && like(P(-2, 2), c))) &&
                    unlike(P(0, -2), P(-1, -2)) && unlike(P(0, 2), P(-1, 2));
        } else {
            holds = unlike(P(-d, 0), c) && (like(P(-d, -2), c) || like(P(-d, 2), c)) &&
                    unlike(P(0, -2), P(-d, -2)) && unlike(P(0, 2), P(-d, 2));
        }
        objects[0] = frame.At(-d, -2);
        objects[1] = frame.At(-d, 0);
        objects[2] = frame.At(-d, 2);
    } else {
        // Lighter right and below: both far sides differ, the diagonal
        // neighbour is like the pixel.
        holds = unlike(P(0, 2), c) && unlike(P(2, 0), c) && like(P(distance, distance), c);
        objects[0] = frame.At(distance, 0);
        objects[1] = frame.At(distance, distance);
        objects[2] = frame.At(0, distance);
    }
    if (!holds) return 0;
    if constexpr (kObject) {
        for (const IemStep& o : objects) {
            const uint8_t object = n.ObjectCode(o.dx, o.dy);
            if (object == kObjectCodeNeverCorrected || object == kObjectCodeSpecialNeighbour ||
                object == kObjectCodeSecondNeighbour) {
                return 0;
            }
        }
    }
    return 2;
}

}  // namespace tvra
