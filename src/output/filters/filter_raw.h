// Raw output: the band planes passed through unchanged, for RAW_BITMAP
// preceded per page by the headers of a top-down 24-bit bitmap and with
// every row padded to the bitmap's 4-byte stride; rows beyond the height the
// header declares are left out, so that the next page's header follows.
#pragma once

#include "output/filter_abstract.h"
#include "output/filters/raw_bitmap.h"

namespace tvra {

class FilterRAW : public FilterAbstract {
public:
    explicit FilterRAW(bool bitmap) : bitmap_(bitmap) {}

    void GetBandGeometry(PageRecord* page) override;
    bool StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo* info) override;
    bool EndJob(PageRecord*) override { return true; }
    bool StartPage(PageRecord* page) override;
    bool EndPage(PageRecord*) override { return true; }
    bool WriteBand(PageRecord* page, BandBlock* block) override;
    // The bitmap's lines: whole bands, as its header declares.
    int64_t BandAreaLines(const PageRecord& page) const override { return BitmapPageLines(page); }

    bool Bitmap() const { return bitmap_; }

private:
    bool bitmap_;
    int64_t rowsLeft_ = 0;  // bitmap rows the page's header still has room for
};

}  // namespace tvra
