#include "output/filters/filter_raw.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "output/filters/raw_bitmap.h"
#include "output/page_record.h"

namespace tvra {

void FilterRAW::GetBandGeometry(PageRecord* page) { SetRawBandGeometry(page); }

bool FilterRAW::StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo*) {
    if (bitmap_) endPageLimit_ = BitmapEndPageCapacity(xDpi, yDpi);
    return true;
}

bool FilterRAW::StartPage(PageRecord* page) {
    if (!bitmap_ || page == nullptr) return true;
    pageOpen_ = false;
    page->outputBitsPerPixel = kBitmapBitsPerPixel;
    const int64_t stride = BitmapRowStride(page->bandAreaWidth, kBitmapBitsPerPixel);
    const int64_t rows = BitmapPageLines(*page);
    // The header's sizes are 32-bit.
    if (stride <= 0 || rows <= 0 ||
        stride > (std::numeric_limits<int32_t>::max() - kBitmapHeaderBytes) / rows) {
        return Refuse();
    }
    stride_ = static_cast<size_t>(stride);
    rowPixelBytes_ = static_cast<size_t>(page->bandAreaWidth) * (kBitmapBitsPerPixel / 8);
    whiteRow_.reset(new (std::nothrow) uint8_t[stride_]);
    if (whiteRow_ == nullptr) return Refuse();
    std::memset(whiteRow_.get(), 0xFF, rowPixelBytes_);
    std::memset(whiteRow_.get() + rowPixelBytes_, 0, stride_ - rowPixelBytes_);

    Write(BuildBitmapHeader(*page, page->outputBitsPerPixel));
    pageRows_ = rows;
    rowsWritten_ = 0;
    bandHeight_ = page->bandHeight;
    bandLimit_ = BitmapBandCapacity(*page);
    pageOpen_ = true;
    return true;
}

bool FilterRAW::WriteBand(PageRecord*, BandBlock* block) {
    if (bitmap_) return block != nullptr ? WriteBitmapBand(*block) : Refuse();
    if (block == nullptr) return true;
    for (int32_t p = 0; p < block->planes; ++p) Write(block->Plane(p));
    return true;
}

bool FilterRAW::WriteBitmapBand(const BandBlock& block) {
    const std::span<const uint8_t> plane = block.Plane(0);
    if (!pageOpen_ || plane.empty() || block.bandNumber < 0) return Refuse();
    // The page's rows run from the top once: a band lands in its place
    // after white rows for a gap, and has no place above rows written.
    const int64_t top = int64_t{block.bandNumber} * bandHeight_;
    if (top >= pageRows_ || top < rowsWritten_) return Refuse();
    const int64_t rows = std::min({int64_t{block.lines}, int64_t{bandHeight_}, pageRows_ - top});
    const int64_t gap = top - rowsWritten_;
    if ((gap + rows) * static_cast<int64_t>(stride_) > bandLimit_) return Refuse();

    WriteWhiteRows(gap);
    const size_t rowBytes = static_cast<size_t>(block.rowBytes);
    for (int64_t y = 0; y < rows; ++y) {
        // The row's pixels, then white for pixels the band lacks, then the
        // padding.
        const size_t at = static_cast<size_t>(y) * rowBytes;
        const size_t n = at < plane.size() ? std::min({rowBytes, rowPixelBytes_, plane.size() - at}) : 0;
        if (n > 0) Write(plane.data() + at, n);
        Write(whiteRow_.get() + n, stride_ - n);
    }
    if (Failed()) return false;
    rowsWritten_ = top + rows;
    return true;
}

void FilterRAW::WriteWhiteRows(int64_t rows) {
    for (; rows > 0; --rows) Write(whiteRow_.get(), stride_);
}

bool FilterRAW::EndPage(PageRecord*) {
    if (!bitmap_ || !pageOpen_) return true;
    // Rows of bands not sent come out white, so that the page holds the
    // rows its header declares, within what the job said a page end needs.
    const int64_t rest = pageRows_ - rowsWritten_;
    if (rest * static_cast<int64_t>(stride_) > endPageLimit_) return Refuse();
    WriteWhiteRows(rest);
    if (Failed()) return false;
    rowsWritten_ = pageRows_;
    pageOpen_ = false;
    return true;
}

}  // namespace tvra
