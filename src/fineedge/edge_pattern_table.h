// The classification that the gray and colour fine-edge kernels share: each
// of a pixel's four direct neighbours counts as lighter, similar or darker
// than the pixel by more than a threshold, and the four digits name a
// pattern (a class in the high nibble, a flag index in the low three bits).
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

// Pattern classes.
enum EdgeClass : uint8_t {
    kEdgeNone = 0x00,
    kEdgeDot = 0x10,
    kEdgeLighterLeft = 0x20,
    kEdgeLighterRight = 0x30,
    kEdgeLighterAbove = 0x40,
    kEdgeLighterBelow = 0x50,
    kEdgeCornerRightBelow = 0x60,
    kEdgeCornerLeftBelow = 0x70,
    kEdgeCornerLeftAbove = 0x80,
    kEdgeCornerRightAbove = 0x90,
    kEdgeLine = 0xA0,
};

// Indexed by u + 3d + 9r + 27l (digits of the upper, lower, right and left
// neighbour: 0 lighter, 1 similar, 2 darker); 0 is no pattern.
inline constexpr std::array<uint8_t, 81> kEdgePatternTable = {
    0x13, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3, 0xA3,
    0xAB, 0x72, 0x72, 0x82, 0x22, 0x22, 0x82, 0x22, 0x22,
    0xAB, 0x71, 0x71, 0x81, 0x21, 0x21, 0x81, 0x21, 0x21,
    0xAB, 0x65, 0x65, 0x95, 0x35, 0x35, 0x95, 0x35, 0x35,
    0xAB, 0x5D, 0x5F, 0x4A, 0x00, 0x5E, 0x49, 0x4C, 0x00,
    0xAB, 0x5D, 0x5F, 0x4A, 0x24, 0x74, 0x49, 0x84, 0x00,
    0xAB, 0x67, 0x67, 0x97, 0x37, 0x37, 0x97, 0x37, 0x37,
    0xAB, 0x5D, 0x5F, 0x4A, 0x36, 0x66, 0x49, 0x96, 0x00,
    0xAB, 0x5D, 0x5F, 0x4A, 0x00, 0x00, 0x49, 0x00, 0x00,
};

// 0 when the neighbour is lighter than the pixel by more than the
// threshold, 2 when darker by more, else 1.
inline int32_t NeighbourDigit(int32_t neighbour, int32_t level, int32_t threshold) {
    const int32_t difference = neighbour - level;
    return 1 - static_cast<int32_t>(difference > threshold) +
           static_cast<int32_t>(difference < -threshold);
}

// The pattern entry of a pixel from its level and its four direct neighbours.
inline uint8_t ClassifyEdge(int32_t level, int32_t up, int32_t down, int32_t right, int32_t left,
                            int32_t threshold) {
    return kEdgePatternTable[NeighbourDigit(up, level, threshold) +
                             3 * NeighbourDigit(down, level, threshold) +
                             9 * NeighbourDigit(right, level, threshold) +
                             27 * NeighbourDigit(left, level, threshold)];
}

inline uint8_t EdgeClassOf(uint8_t entry) { return entry & 0xF0; }
inline int32_t EdgeFlagOf(uint8_t entry) { return entry & 7; }

// The unit step towards the lighter side of a side class, and towards the
// lighter corner of a corner class.
struct EdgeStep {
    int32_t dx;
    int32_t dy;
};
inline EdgeStep SideStep(uint8_t edgeClass) {
    switch (edgeClass) {
        case kEdgeLighterLeft: return {-1, 0};
        case kEdgeLighterRight: return {1, 0};
        case kEdgeLighterAbove: return {0, -1};
        default: return {0, 1};
    }
}
inline EdgeStep CornerStep(uint8_t edgeClass) {
    switch (edgeClass) {
        case kEdgeCornerRightBelow: return {1, 1};
        case kEdgeCornerLeftBelow: return {-1, 1};
        case kEdgeCornerLeftAbove: return {-1, -1};
        default: return {1, -1};
    }
}
inline bool IsSideClass(uint8_t edgeClass) {
    return edgeClass >= kEdgeLighterLeft && edgeClass <= kEdgeLighterBelow;
}
inline bool IsCornerClass(uint8_t edgeClass) {
    return edgeClass >= kEdgeCornerRightBelow && edgeClass <= kEdgeCornerRightAbove;
}

}  // namespace tvra
