#include "output/filters/filter_raw.h"

#include <array>

#include "output/filters/raw_bitmap.h"
#include "output/page_record.h"

namespace tvra {

void FilterRAW::GetBandGeometry(PageRecord* page) { SetRawBandGeometry(page); }

bool FilterRAW::StartJob(int32_t, int32_t, const JobHeaderInfo*) { return true; }

bool FilterRAW::StartPage(PageRecord* page) {
    if (!bitmap_ || page == nullptr) return true;
    page->outputBitsPerPixel = 24;
    Write(BuildBitmapHeader(*page, page->outputBitsPerPixel));
    rowsLeft_ = BitmapPageLines(*page);
    return true;
}

bool FilterRAW::WriteBand(PageRecord*, BandBlock* block) {
    if (block == nullptr) return true;
    for (int32_t p = 0; p < block->planes; ++p) {
        const std::span<const uint8_t> plane = block->Plane(p);
        if (!bitmap_) {
            Write(plane);
            continue;
        }
        // Bitmap rows are padded to a multiple of 4 bytes.
        static constexpr std::array<uint8_t, 3> kPadding{};
        const size_t rowBytes = static_cast<size_t>(block->rowBytes);
        const size_t padding = (4 - rowBytes % 4) % 4;
        for (size_t at = 0; at < plane.size() && rowsLeft_ > 0; at += rowBytes, --rowsLeft_) {
            Write(plane.subspan(at, std::min(rowBytes, plane.size() - at)));
            Write(kPadding.data(), padding);
        }
    }
    return true;
}

}  // namespace tvra
