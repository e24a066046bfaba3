// The colorant remap of one pixel: a two-colorant secondary beside
// near-white samples and a strong spread of levels takes new levels for its
// two heavy colorants from the maps of table 4.
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/setup/dither_objects.h"
#include "halftone_simd/colour_iem/colour_iem_pixel_steps.h"

namespace tvra {

namespace {

// Table-4 bytes of the remap, C, M, Y (K) in order where a group has them.
enum RemapByte : int {
    kSpread = 1,          // + C 0, M 1, Y 2
    kHeavy = 5,           // + C, M, Y: below it counts as heavy
    kLight = 9,           // + C, M, Y, K 3: above it counts as light
    kNearWhite = 13,      // + C, M, Y, K
    kPairCmC = 17,        // the C map of pair CM
    kPairCmAlternate = 18,  // both maps of CM for object type 0x37
    kPairCyC = 19,
    kPairCyAlternate = 20,
    kPairCmM = 21,        // on when exactly 1
    kPairMyM = 23,
    kPairMyMAlternate = 24,
    kPairCyY = 25,        // on when exactly 1
    kPairMyY = 27,        // on when exactly 1
    kPairMyYAlternate = 28,
    kMapCmC = kT4Maps,
    kMapCyC = kT4Maps + 256,
    kMapCmM = kT4Maps + 512,
    kMapMyM = kT4Maps + 768,
    kMapCyY = kT4Maps + 1024,
    kMapMyY = kT4Maps + 1280,
};

constexpr int kC4 = 0, kM4 = 1, kY4 = 2, kK4 = 3;  // table-4 order
constexpr uint8_t kAlternateObjectCode = 0xF7;

}  // namespace

template <bool kObject>
int SSE2ColorRemapPixel(const ColorIemContext& context, ColorIemBlock& block, const CIEMService& dither, int i) {
    const uint8_t* t = dither.iemTable4;
    const int x = context.blockX + i;
    auto level = [&](int plane, int dx, int dy) { return context.Row(dy, plane)[x + dx]; };
    const int c = level(kPlaneC, 0, 0), m = level(kPlaneM, 0, 0), y = level(kPlaneY, 0, 0), k = level(kPlaneK, 0, 0);
    const bool littleBlack = k > t[kLight + kK4];
    enum { kNone, kCm, kCy, kMy } pair = kNone;
    if (y > t[kLight + kY4] && c < t[kHeavy + kC4] && m < t[kHeavy + kM4] && littleBlack) {
        pair = kCm;
    } else if (m > t[kLight + kM4] && c < t[kHeavy + kC4] && y < t[kHeavy + kY4] && littleBlack) {
        pair = kCy;
    } else if (c > t[kLight + kC4] && m < t[kHeavy + kM4] && y < t[kHeavy + kY4] && littleBlack) {
        pair = kMy;
    }
    if (pair == kNone) return 1;

    int largest[3] = {0, 0, 0}, smallest[3] = {255, 255, 255};
    int nearWhite = 0;
    static constexpr int kPlanes[3] = {kPlaneC, kPlaneM, kPlaneY};
    for (int dy = -2; dy <= 2; dy += 2) {
        for (int dx = -2; dx <= 2; dx += 2) {
            bool white = level(kPlaneK, dx, dy) > t[kNearWhite + kK4];
            for (int q = 0; q < 3; ++q) {
                const int v = level(kPlanes[q], dx, dy);
                if (v > largest[q]) largest[q] = v;
                if (v < smallest[q]) smallest[q] = v;
                white = white && v > t[kNearWhite + q];
            }
            nearWhite += white;
        }
    }
    auto spread = [&](int q) { return nearWhite > 0 && largest[q] - smallest[q] > t[kSpread + q]; };
    bool alternate = false;
    if constexpr (kObject) alternate = (context.ObjectRow(0)[x] | 0xC0) == kAlternateObjectCode;
    auto allowed = [&](int gate) { return !alternate || t[gate] != 0; };

    uint8_t* cLevel = &block.levels[kPlaneC][i];
    uint8_t* mLevel = &block.levels[kPlaneM][i];
    uint8_t* yLevel = &block.levels[kPlaneY][i];
    switch (pair) {
        case kCm:
            if (!spread(kC4) || !spread(kM4)) break;
            if (t[kPairCmC] != 0 && allowed(kPairCmAlternate)) *cLevel = t[kMapCmC + c];
            if (t[kPairCmM] == 1 && allowed(kPairCmAlternate)) *mLevel = t[kMapCmM + m];
            break;
        case kCy:
            if (!spread(kC4) || !spread(kY4)) break;
            if (t[kPairCyC] != 0 && allowed(kPairCyAlternate)) *cLevel = t[kMapCyC + c];
            if (t[kPairCyY] == 1 && allowed(kPairCyAlternate)) *yLevel = t[kMapCyY + y];
            break;
        case kMy:
            if (!spread(kM4) || !spread(kY4)) break;
            if (t[kPairMyM] != 0 && allowed(kPairMyMAlternate)) *mLevel = t[kMapMyM + m];
            if (t[kPairMyY] == 1 && allowed(kPairMyYAlternate)) *yLevel = t[kMapMyY + y];
            break;
        default: break;
    }
    return 1;
}

int SSE2ColorRemapPixelEx(const ColorIemContext& context, ColorIemBlock& block, const CIEMService& dither, int i) {
    return SSE2ColorRemapPixel<true>(context, block, dither, i);
}
int SSE2ColorRemapPixelNo(const ColorIemContext& context, ColorIemBlock& block, const CIEMService& dither, int i) {
    return SSE2ColorRemapPixel<false>(context, block, dither, i);
}

}  // namespace tvra
