// Raw output: the band planes passed through unchanged, for RAW_BITMAP
// preceded per page by the headers of a top-down 24-bit bitmap. A bitmap
// page holds exactly the rows its header declares, each padded to the
// bitmap's 4-byte stride: a band's rows land in its place by its number
// (a row holds a line of the band's first plane), rows no band brought come
// out white, and a band above rows already written is refused.
#pragma once

#include <cstddef>
#include <memory>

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
    bool EndPage(PageRecord* page) override;
    bool WriteBand(PageRecord* page, BandBlock* block) override;
    // The bitmap's lines: whole bands, as its header declares.
    int64_t BandAreaLines(const PageRecord& page) const override { return BitmapPageLines(page); }

    bool Bitmap() const { return bitmap_; }

private:
    bool WriteBitmapBand(const BandBlock& block);
    void WriteWhiteRows(int64_t rows);
    // Refuses the command: nothing of it is the page's.
    bool Refuse() {
        ReportFailure();
        return false;
    }

    bool bitmap_;
    bool pageOpen_ = false;
    int64_t pageRows_ = 0;     // the rows the page's header declares
    int64_t rowsWritten_ = 0;  // rows of the page written so far, from the top
    int32_t bandHeight_ = 0;
    size_t rowPixelBytes_ = 0;  // of a row, without its padding
    size_t stride_ = 0;
    std::unique_ptr<uint8_t[]> whiteRow_;  // a white row and its padding
    int64_t bandLimit_ = 0;     // what the page said a band command needs
    int64_t endPageLimit_ = 0;  // what the job said a page end needs
};

}  // namespace tvra
