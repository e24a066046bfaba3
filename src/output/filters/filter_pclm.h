// PCLm documents: every band of a page becomes one strip, a complete JPEG
// image framed as an image object, followed by a small contents object. The
// strips' lengths go into the page's strip-length list, through which the
// writer places them in the cross-reference table at the page end. Every
// strip the page declares is written, in order: a band after a gap writes
// the strips skipped as white first, the page end the strips never sent,
// and a job ended without a page gets one blank page, since readers take no
// document without pages.
#pragma once

#include <cstdint>
#include <memory>

#include "output/compress/buffered_compressor.h"
#include "output/compress/pclm_file.h"
#include "output/filter_abstract.h"
#include "output/filters/document_band_order.h"

namespace tvra {

class FilterPCLm : public FilterAbstract {
public:
    FilterPCLm();
    ~FilterPCLm() override;

    void GetBandGeometry(PageRecord* page) override;
    bool StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo* info) override;
    bool EndJob(PageRecord* page) override;
    bool StartPage(PageRecord* page) override;
    bool EndPage(PageRecord* page) override;
    bool WriteBand(PageRecord* page, BandBlock* block) override;
    // Lends the writer's strip-length list to the page: the page's bands
    // record their lengths there, whichever filter writes them.
    void AttachPageContext(PageRecord* page) override;

    // The paper entry and printable size at the device resolution.
    int32_t GetPaperInfo(PageRecord* page, int32_t* width, int32_t* height);

    // What one write band of the page writes at most: the band's strip, and
    // every strip above it white when it is the first to come.
    static int64_t BandCapacity(const PageRecord& page);
    // What the end of the page writes at most: every strip white.
    static int64_t EndPageCapacity(const PageRecord& page);
    // EndPageCapacity of the largest page of the paper table, in colour, at
    // the resolution.
    static int64_t LargestEndPageCapacity(int32_t xDpi, int32_t yDpi);

private:
    void TakeWriterFailure();
    // Writes the strip of band `strip` from the compressor's output and
    // records its lengths; false when it could not be had whole.
    bool WriteStrip(OffsetList& lengths, int32_t strip, int32_t width, int32_t lines);
    // Writes strips [first, end) of the page white; false when one could
    // not be had whole.
    bool WriteWhiteStrips(const PageRecord& page, OffsetList& lengths, int32_t first, int32_t end);

    std::unique_ptr<BufferedCompressor> compressor_;
    std::unique_ptr<CPCLmFile> writer_;
    int32_t scheme_;
    int32_t strips_ = 0;
    int32_t jobXDpi_ = 600;
    int32_t jobYDpi_ = 600;
};

}  // namespace tvra
