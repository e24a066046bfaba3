// The page layout that the raw filters share: rows a multiple of 4 bytes,
// and the headers of a top-down Windows bitmap of a page.
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

struct PageRecord;

inline constexpr int32_t kBitmapHeaderBytes = 54;  // file header and information header
using BitmapHeader = std::array<uint8_t, kBitmapHeaderBytes>;

// The band area is the printable area in device dots; bytes per line of one
// plane (output bits per pixel x band-area width, rounded up to 32 bits),
// banded, 128 lines per band.
void SetRawBandGeometry(PageRecord* page);

// Bytes of one bitmap row of `width` pixels at `bitsPerPixel`: rows are
// padded to a multiple of 4 bytes.
int64_t BitmapRowStride(int64_t width, int32_t bitsPerPixel);

// Lines of the bitmap of a page: its bands times the band height.
int64_t BitmapPageLines(const PageRecord& page);

// The 14-byte file header and the 40-byte information header (little-endian)
// of a top-down bitmap of the page's band area at `bitsPerPixel`.
BitmapHeader BuildBitmapHeader(const PageRecord& page, int32_t bitsPerPixel);

}  // namespace tvra
