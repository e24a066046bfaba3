// PDF documents of one JPEG image per page: every band of a page becomes one
// restart interval of the page's image, which the filter appends inside the
// page's image stream. The image is always whole: a band after a gap codes
// the bands skipped as white first, the page end the bands never sent, and
// a job ended without a page gets one blank page, since readers take no
// document without pages.
#pragma once

#include <cstdint>
#include <memory>

#include "output/compress/buffered_compressor.h"
#include "output/compress/pdf_document.h"
#include "output/filter_abstract.h"
#include "output/filters/document_band_order.h"

namespace tvra {

class FilterPDF : public FilterAbstract {
public:
    FilterPDF();
    ~FilterPDF() override;

    void GetBandGeometry(PageRecord* page) override;
    bool StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo* info) override;
    bool EndJob(PageRecord* page) override;
    bool StartPage(PageRecord* page) override;
    bool EndPage(PageRecord* page) override;
    bool WriteBand(PageRecord* page, BandBlock* block) override;

    int32_t GetPageOverheadBytes() override { return pageOverheadBytes_; }
    int32_t GetPageDataBytes() override { return pageDataBytes_; }
    int32_t GetPageTotalBytes() override { return pageTotalBytes_; }
    void SetPageOverheadBytes(int32_t bytes) override { pageOverheadBytes_ = bytes; }
    void SetPageDataBytes(int32_t bytes) override { pageDataBytes_ = bytes; }
    void SetPageTotalBytes(int32_t bytes) override { pageTotalBytes_ = bytes; }

    // The paper entry and printable size at the raster resolution.
    int32_t GetPaperInfo(PageRecord* page, int32_t* width, int32_t* height);

    // What one write band of the page writes at most: the band, and every
    // band above it white when it is the first to come.
    static int64_t BandCapacity(const PageRecord& page);
    // What the end of the page writes at most: every band white, the image
    // end and the page's closing objects.
    static int64_t EndPageCapacity(const PageRecord& page);
    // EndPageCapacity of the largest page of the paper table, in colour, at
    // the resolution.
    static int64_t LargestEndPageCapacity(int32_t xDpi, int32_t yDpi);

private:
    // Appends the compressor's output; its size.
    int32_t WriteCompressorOutput();
    // Codes bands [first, end) of the page white into the output; the bytes
    // written, or -1 when a band could not be had whole.
    int64_t WriteWhiteBands(const PageRecord& page, int32_t first, int32_t end);
    // The blank page of a job that ends without one.
    void WriteBlankPage();
    // Carries a lost object of the document over to the command.
    void TakeDocumentFailure();

    std::unique_ptr<BufferedCompressor> compressor_;
    int32_t scheme_;
    int32_t jobXDpi_ = 600;
    int32_t jobYDpi_ = 600;
    int32_t pageTotalBytes_ = 0;
    int32_t pageOverheadBytes_ = 0;
    int32_t pageDataBytes_ = 0;
    std::unique_ptr<PdfDocument> document_;
};

}  // namespace tvra
