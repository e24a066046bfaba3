// The page layout that the raw filters share: rows a multiple of 4 bytes,
// and the headers of a top-down Windows bitmap of a page.
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

struct PageRecord;

inline constexpr int32_t kBitmapHeaderBytes = 54;  // file header and information header
inline constexpr int32_t kBitmapBitsPerPixel = 24;
inline constexpr int32_t kRawBandHeight = 128;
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

// Most bytes a band command writes on the page (its geometry set): the
// band's rows and the white rows of one band skipped above it. A band
// after a longer gap is refused.
int64_t BitmapBandCapacity(const PageRecord& page);

// Most bytes a page end writes, the white rows of a page that got no band,
// for every paper of the table at the job's resolution (600 dpi for a
// resolution below 1), capped at 32 bits. A page end that would need more
// is refused.
int64_t BitmapEndPageCapacity(int32_t xDpi, int32_t yDpi);

// What the page end of this page (its geometry set) writes when no band
// came: every row of the page, white.
int64_t BitmapBlankPageBytes(const PageRecord& page);

// The 14-byte file header and the 40-byte information header (little-endian)
// of a top-down bitmap of the page's band area at `bitsPerPixel`.
BitmapHeader BuildBitmapHeader(const PageRecord& page, int32_t bitsPerPixel);

}  // namespace tvra
