// The per-pixel edge-enhancement steps of the gray kernels: classification
// with the gap step, sharpening, the edge level, pattern smoothing and the
// veto test that guards sharpening and the edge level. The "Ex" forms add the
// rules by object type.
#pragma once

#include <cstdint>

namespace tvra {

class CIEMService;

// The seven input lines y - 3 .. y + 3 around the pixel in work (and their
// object lines), read through the bordered view of the band
// (bordered_view.h): every line holds three pixels beyond both of its ends,
// so that every read the steps make stays inside a buffer.
struct MonoIemNeighbourhood {
    int32_t x = 0;
    const uint8_t* lines[7] = {};
    const uint8_t* objectLines[7] = {};

    int32_t Column(int32_t dx) const { return x + dx; }
    // P(dx, dy): the level at column x + dx of line y + dy.
    int32_t P(int32_t dx, int32_t dy) const { return lines[3 + dy][Column(dx)]; }
    // The object type at column x + dx of line y + dy.
    uint8_t ObjectType(int32_t dx, int32_t dy) const {
        return objectLines[3 + dy][Column(dx)] & 0x3F;
    }
};

struct MonoIemPixelState {
    uint8_t code = 0;        // pattern code
    uint8_t gapMatched = 0;  // non-zero when the gap step matched
};

// 1 for an edge pixel (the gap step may have raised *level), else 0. The Ex
// form also stores the code of a pixel that is no edge.
int MonoIemClassify(const MonoIemNeighbourhood* n, const CIEMService* dither, int e,
                    MonoIemPixelState* state, uint8_t* level);
int MonoIemClassifyEx(const MonoIemNeighbourhood* n, const CIEMService* dither, int e,
                      MonoIemPixelState* state, uint8_t* level);

// 1 when a gap pattern matched around a pixel of class `code`; *level may
// then have been raised.
uint8_t MonoIemOpenGap(const MonoIemNeighbourhood& n, const CIEMService* dither, uint8_t code,
                       uint8_t* level, int e);
uint8_t MonoIemOpenGapEx(const MonoIemNeighbourhood& n, const CIEMService* dither, uint8_t code,
                         uint8_t* level, int e);

// True vetoes sharpening and the edge level for a pixel of level c.
bool MonoIemSkipTest(const MonoIemNeighbourhood& n, const CIEMService* dither, int c,
                     uint8_t code);

// Makes an edge pixel darker by its lighter neighbours; 1 when it wrote *level.
int MonoIemSharpen(const MonoIemNeighbourhood& n, const CIEMService* dither, int gain,
                   const MonoIemPixelState* state, uint8_t* level);

// The edge level of a pixel of current level `level`: 1 with *out set, or 0.
int MonoIemEdgeLevel(const MonoIemNeighbourhood& n, const CIEMService* dither, int e,
                     uint8_t level, const MonoIemPixelState* state, uint8_t* out);
int MonoIemEdgeLevelEx(const MonoIemNeighbourhood& n, const CIEMService* dither, int e,
                       uint8_t level, const MonoIemPixelState* state, uint8_t* out);

// 1 when the 4 x 4 window is a listed pattern and *level took its mean.
int MonoIemPatternSmooth(const MonoIemNeighbourhood& n, const CIEMService* dither, uint8_t* level);

// The mean of the eight neighbours as sharpening takes it (rounding up).
int MonoIemNeighbourMean(const MonoIemNeighbourhood& n);

}  // namespace tvra
