/*
 * Works out how a page is laid out as a bitmap: row length, line count, buffer sizes and the
 * header. SetRawBandGeometry comes first, because the functions that take a finished page read the
 * band fields it fills. The header and the blank-page size both take their line count from
 * BitmapPageLines, so they describe the same rows. Byte totals are computed in 64 bits and capped
 * at the largest int32.
 */
#include "output/filters/raw_bitmap.h"

#include <algorithm>
#include <limits>

#include "output/page_record.h"
#include "output/paper_sizes.h"
#include "platform/byte_order.h"

namespace tvra {
namespace {

// Adds 1 and then cuts off the fraction: 96 dpi is 3779.52 dots per metre and gives 3780.
uint32_t PixelsPerMetre(int32_t dpi) {
    return static_cast<uint32_t>(static_cast<int64_t>(dpi * 39.37 + 1.0));
}

uint32_t Clamp32(int64_t value) {
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int64_t BitmapRowStride(int64_t width, int32_t bitsPerPixel) {
    if (width <= 0 || bitsPerPixel <= 0) return 0;
    // 5 pixels at 24 bits are 120 bits, which round up to 4 words or 16 bytes.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

void SetRawBandGeometry(PageRecord* page) {
    if (page == nullptr) return;
    // The band area in device dots, the pixels of the stage's input: the
    // band engine scales it to the driver's resolution where halftoning
    // changes the resolution.
    page->bandAreaWidth = page->printableWidth;
    page->bandAreaHeight = page->printableHeight;
    page->bytesPerLine = Clamp32(BitmapRowStride(page->bandAreaWidth, page->outputBitsPerPixel));
    page->banded = 1;
    page->bandHeight = kRawBandHeight;
}

int64_t BitmapPageLines(const PageRecord& page) {
    if (page.bandHeight <= 0 || page.bandAreaHeight <= 0) return 0;
    // 1000 lines in bands of 128 give 8 bands, so the page counts 1024 lines.
    const int64_t bands = (int64_t{page.bandAreaHeight} + page.bandHeight - 1) / page.bandHeight;
    return bands * page.bandHeight;
}

int64_t BitmapBandCapacity(const PageRecord& page) {
    if (page.bandHeight <= 0) return 0;
    const int64_t bytes =
        2 * int64_t{page.bandHeight} * BitmapRowStride(page.bandAreaWidth, kBitmapBitsPerPixel);
    return std::min<int64_t>(bytes, std::numeric_limits<int32_t>::max());
}

int64_t BitmapBlankPageBytes(const PageRecord& page) {
    const int64_t bytes = BitmapRowStride(page.bandAreaWidth, kBitmapBitsPerPixel) * BitmapPageLines(page);
    return std::min<int64_t>(bytes, std::numeric_limits<int32_t>::max());
}

int64_t BitmapEndPageCapacity(int32_t xDpi, int32_t yDpi) {
    const int32_t x = xDpi > 0 ? xDpi : 600;
    const int32_t y = yDpi > 0 ? yDpi : 600;
    // The whole page, margins included, in whole bands: more than any
    // printable area of the paper.
    const int64_t most = LargestOverPapers(x, y, [](int32_t width, int32_t height) {
        // No page record is at hand here, so kRawBandHeight must stay the height that
        // SetRawBandGeometry sets.
        const int64_t bands = (int64_t{height} + kRawBandHeight - 1) / kRawBandHeight;
        return BitmapRowStride(width, kBitmapBitsPerPixel) * bands * kRawBandHeight;
    });
    return std::min<int64_t>(most, std::numeric_limits<int32_t>::max());
}

BitmapHeader BuildBitmapHeader(const PageRecord& page, int32_t bitsPerPixel) {
    const int64_t lines = std::min<int64_t>(BitmapPageLines(page), std::numeric_limits<int32_t>::max());
    const uint32_t imageSize =
        Clamp32(BitmapRowStride(page.bandAreaWidth, bitsPerPixel) * lines);

    // Fields not stored below stay zero, among them the compression, where zero means
    // uncompressed.
    BitmapHeader header{};
    header[0] = 'B';
    header[1] = 'M';
    StoreLe32(&header[2], Clamp32(int64_t{imageSize} + kBitmapHeaderBytes));
    StoreLe32(&header[10], kBitmapHeaderBytes);
    StoreLe32(&header[14], 40);
    StoreLe32(&header[18], Clamp32(page.bandAreaWidth));
    // A negative height marks the rows as top-down. The cap on lines keeps the cast and the
    // negation in range.
    StoreLe32(&header[22], static_cast<uint32_t>(-static_cast<int32_t>(lines)));
    StoreLe16(&header[26], 1);
    StoreLe16(&header[28], static_cast<uint32_t>(bitsPerPixel));
    StoreLe32(&header[34], imageSize);
    StoreLe32(&header[38], PixelsPerMetre(page.xDpi));
    StoreLe32(&header[42], PixelsPerMetre(page.yDpi));
    return header;
}

}  // namespace tvra
