// Geometry of the pixel formats that bands carry, and the route code that
// names the shape of a resolved stage chain.
#pragma once

#include <cstdint>
#include <optional>

namespace tvra {

// Ids of the formats that code refers to by name.
enum PixelFormatId : int32_t {
    kBlack1 = 0,
    kBlack2 = 4,
    kBlack4 = 7,
    kGray8 = 10,
    kGray8Inv = 11,
    kGray8Po8 = 12,
    kRgb24 = 20,
    kBgr24 = 21,
    kBgro32 = 22,
    kBgra32 = 23,
    kRgbo32 = 24,
    kRgba32 = 25,
    kOrgb32 = 26,
    kArgb32 = 27,
    kObgr32 = 28,
    kAbgr32 = 29,
    kCmyk32 = 30,
    kKcmy32 = 31,
    kCmyk32Po8 = 34,
    kKcmy1x4 = 40,
    kKcmy2x4 = 44,
    kKcmy4x4 = 47,
    kKcmy8x4 = 60,
    kKcmy8x4Po8 = 70,
    kKcmy8x4Pe8 = 71,  // internal: planes K, C, M, Y and the object plane
    kGray8Pe8 = 80,
    kGrayE16 = 81,
    kBgre32 = 85,
    kRgbe32 = 86,
    kErgb32 = 87,
    kEbgr32 = 88,
    kCmyk32Pe8 = 89,
    kGray8Direct = 9998,
    kCmyk32Direct = 9999,
};

inline constexpr int32_t kLastDirectFormat = kCmyk32Direct;

// How a format's planes lie in a band: `colourPlanes` planes of S bytes per
// line one after another, then, when `extraPlane` is set, one 8-bit plane of
// one byte per pixel.
struct FormatLayout {
    int32_t planes;         // planes as the format counts them
    int32_t bitsPerPixel;   // of the first plane
    int32_t colourPlanes;   // planes of S bytes per line
    bool extraPlane;        // a trailing plane of w bytes per line
};

// The layout of a listed format; empty for an id without geometry (the
// direct formats have one plane and no line copies beyond it).
std::optional<FormatLayout> GetFormatLayout(int32_t id);

int32_t GetPlaneCount(int32_t id);
int32_t GetBitsPerPixel(int32_t id);
// Bytes per line of one plane; 0 for an unknown id. Computed in 64 bits so
// that a hostile width cannot overflow.
int64_t GetBytesPerLine(int64_t width, int32_t id);
// Bytes of the whole band, all planes; 0 for an unknown id, the largest
// int64_t when the product does not fit.
int64_t GetBandBufferSize(int64_t lines, int64_t bytesPerLine, int64_t width, int32_t id);

// Stage numbers of the chain: 2 to 6.
enum RouteCode : int32_t {
    kRouteNone = 0,
    kRouteRasterDirectFirst = 1,
    kRouteRasterDirectLast = 10,
    kRouteRasterWindowedFirst = 11,
    kRouteRasterWindowedLast = 20,
    kRoutePrintFormatFirst = 21,
    kRoutePrintFormatLast = 25,
};

int32_t GetRouteCode(int32_t firstStage, int32_t lastStage, int32_t extraLines);

}  // namespace tvra
