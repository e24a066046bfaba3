/*
 * Turns the bands of a page into one JPEG image inside a PDF page, keeping two writers in step:
 * the document, which emits the PDF objects, and the compressor, whose bytes are appended between
 * them. StartPage opens the page object and then writes the image header, WriteBand appends coded
 * bands, and EndPage completes the image before closing the page. The three share the compressor,
 * which exists only after a successful StartPage, and the page record's last written band, from
 * which gaps are filled. Failures travel through ReportFailure, as the job and page calls return
 * true even when they fail.
 */
#include "output/filters/filter_pdf.h"

#include <algorithm>
#include <limits>

#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/document_text.h"
#include "output/filters/document_band_order.h"
#include "output/page_record.h"
#include "output/paper_sizes.h"

namespace tvra {
namespace {

// GetBandGeometry puts this height in the page record, while the capacity bounds use the constant
// directly, so both must keep the same value. Being a multiple of 8, it ends full bands on a JPEG
// block row.
constexpr int32_t kBandHeight = 128;
// The image end and the length and contents objects of a page end.
constexpr int64_t kPageEndBytes = 512;
// The side of the image of a blank page: one block.
constexpr int32_t kBlankImageSide = 8;

int32_t PixelBytes(const PageRecord& page) { return page.colour == 1 ? 3 : 1; }

// At most the bytes of `bands` white bands of a page `width` wide.
int64_t WhiteBandsBound(int64_t bands, int32_t width, int32_t pixelBytes) {
    return bands * BufferedCompressor::WhiteOutputBound(kSchemeJPEGDocument, width, kBandHeight, pixelBytes);
}

}  // namespace

int64_t FilterPDF::BandCapacity(const PageRecord& page) {
    // Widened before multiplying so that a large page cannot overflow 32 bits. A line of 4960
    // bytes gives 634880 bytes for 128 lines, and the added half makes 952320 before the white
    // bands. Those number one less than the page's bands, the most that can lie above a last band
    // sent first.
    const int64_t bandBytes = int64_t{page.bytesPerLine} * page.bandHeight;
    return bandBytes + bandBytes / 2 +
           WhiteBandsBound(std::max(DocumentBandCount(page) - 1, 0), page.bandAreaWidth, PixelBytes(page));
}

int64_t FilterPDF::EndPageCapacity(const PageRecord& page) {
    return kPageEndBytes + WhiteBandsBound(DocumentBandCount(page), page.bandAreaWidth, PixelBytes(page));
}

int64_t FilterPDF::LargestEndPageCapacity(int32_t xDpi, int32_t yDpi) {
    return LargestPaperBound(xDpi, yDpi, kBandHeight, [](int32_t width, int64_t bands) {
        // Three bytes per pixel, the colour case, since the job's pages may be either gray or
        // colour.
        return kPageEndBytes + WhiteBandsBound(bands, width, 3);
    });
}

FilterPDF::FilterPDF() : scheme_(kSchemeJPEGDocument), document_(CreatePdfDocument(this)) {}

FilterPDF::~FilterPDF() = default;

int32_t FilterPDF::GetPaperInfo(PageRecord* page, int32_t* width, int32_t* height) {
    // The qualifier selects the namespace function; unqualified, the name would find this member
    // again. Without a page the resolution falls back to 600 dpi.
    return tvra::GetPaperInfo(page, page != nullptr ? page->rasterXDpi : 600,
                              page != nullptr ? page->rasterYDpi : 600, width, height);
}

void FilterPDF::GetBandGeometry(PageRecord* page) {
    if (page == nullptr) return;
    // The record's own printable size is the starting value, as the result of the paper lookup is
    // not checked.
    int32_t width = page->printableWidth;
    int32_t height = page->printableHeight;
    GetPaperInfo(page, &width, &height);
    const int32_t bits = std::max(page->outputBitsPerPixel, 1);
    const int64_t rowBytes = (int64_t{bits} * width + 7) / 8;
    page->bytesPerLine =
        static_cast<int32_t>(std::clamp<int64_t>(rowBytes, 0, std::numeric_limits<int32_t>::max()));
    // The width is derived back from the whole bytes of a row, so it can exceed the printable
    // width. With 1 bit per pixel, 4961 pixels need 621 bytes, which hold 4968 pixels; at 8 or 24
    // bits it is unchanged.
    page->bandAreaWidth = static_cast<int32_t>(
        std::clamp<int64_t>(rowBytes * 8 / bits, 0, std::numeric_limits<int32_t>::max()));
    page->bandAreaHeight = height;
    page->banded = 1;
    page->bandHeight = kBandHeight;
}

void FilterPDF::TakeDocumentFailure() {
    if (document_ != nullptr && document_->file.TakeFailure()) ReportFailure();
}

bool FilterPDF::StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo*) {
    // Kept for EndJob, which may have to build a blank page without any page record to take a
    // resolution from.
    jobXDpi_ = xDpi > 0 ? xDpi : 600;
    jobYDpi_ = yDpi > 0 ? yDpi : 600;
    if (document_ == nullptr) {
        ReportFailure();
        return true;
    }
    PdfBeginDocument(document_->file);
    TakeDocumentFailure();
    return true;
}

// The size is returned even when the write failed, so a caller that must know whether the bytes
// arrived also asks Failed().
int32_t FilterPDF::WriteCompressorOutput() {
    const int32_t size = compressor_->GetSize();
    if (size > 0) Write(compressor_->GetOutput(), static_cast<size_t>(size));
    return size;
}

int64_t FilterPDF::WriteWhiteBands(const PageRecord& page, int32_t first, int32_t end) {
    int64_t written = 0;
    // An empty range writes nothing and returns 0. If band 2 was the last written and band 6
    // arrives, the range [3, 6) codes bands 3, 4 and 5.
    for (int32_t band = std::max(first, 0); band < end; ++band) {
        compressor_->SetParam(kParamBandNumber, band);
        if (compressor_->CompressWhite(page.bandAreaWidth, DocumentBandLines(page, band), PixelBytes(page)) ==
            kCompressFailed) {
            return -1;
        }
        written += WriteCompressorOutput();
        if (Failed()) return -1;
    }
    return written;
}

bool FilterPDF::StartPage(PageRecord* page) {
    SetPageOverheadBytes(0);
    SetPageDataBytes(0);
    SetPageTotalBytes(0);
    // Dropped before any check, so that a page whose start fails leaves no compressor and
    // WriteBand and EndPage refuse it.
    compressor_.reset();
    if (page != nullptr) StartDocumentBands(*page);
    if (page == nullptr || document_ == nullptr) {
        ReportFailure();
        return true;
    }
    DocumentText params;
    params.Text(page->colour == 1 ? "ID_COLOROPTION=COLOR" : "ID_COLOROPTION=GRAY");
    params.Text(",ID_SOURCEFORMAT=BUFF_JPEG,N_XDPI=").Int(page->rasterXDpi);
    params.Text(",N_YDPI=").Int(page->rasterYDpi).Text(",N_SOURCEWIDTH=").Int(page->bandAreaWidth);
    params.Text(",N_SOURCEHEIGHT=").Int(page->bandAreaHeight).Text(",N_TARGETWIDTH=").Int(page->pageWidth);
    params.Text(",N_TARGETHEIGHT=").Int(page->pageHeight).Text(",");
    // The copy provides the terminated string that the call below takes, and it must outlive that
    // call.
    const std::string text(params.View());
    // The page is opened before the compressor writes anything, because the image header has to
    // land inside the page's image stream.
    PdfBeginPage(text.c_str(), *document_);
    TakeDocumentFailure();

    compressor_ = BufferedCompressor::Create(scheme_, page->outputBitsPerPixel);
    if (compressor_ == nullptr) {
        ReportFailure();
        return true;
    }
    compressor_->SetParam(kParamBandHeight, page->bandHeight);
    compressor_->SetParam(kParamResolution, page->rasterXDpi);
    compressor_->Init(page->bandAreaWidth, page->bandAreaHeight, 0);
    // The image header: without it the page's image cannot be coded.
    const int32_t header = WriteCompressorOutput();
    if (header <= 0) {
        compressor_.reset();
        ReportFailure();
    }
    SetPageOverheadBytes(header);
    return true;
}

bool FilterPDF::WriteBand(PageRecord* page, BandBlock* block) {
    if (page == nullptr || block == nullptr || compressor_ == nullptr ||
        !DocumentBandFits(*page, *block)) {
        ReportFailure();
        return true;
    }
    // The bands skipped above this one, white, keep it in its place.
    const int64_t skipped = WriteWhiteBands(*page, page->lastDocumentBand + 1, block->bandNumber);
    if (skipped < 0) {
        ReportFailure();
        return true;
    }
    int64_t pageData = int64_t{GetPageDataBytes()} + skipped;
    for (int32_t plane = 0; plane < block->planes; ++plane) {
        const std::span<const uint8_t> bytes = block->Plane(plane);
        // A plane shorter than its lines require is refused before the compressor could read past
        // its end.
        if (static_cast<int64_t>(bytes.size()) < block->PlaneBytes()) {
            ReportFailure();
            return true;
        }
        compressor_->SetParam(kParamBandNumber, block->bandNumber);
        compressor_->SetParam(kParamBandCount, DocumentBandCount(*page));
        compressor_->SetParam(kParamResolution, page->rasterXDpi);
        // Read by other schemes only.
        compressor_->SetParam(kParamPreferLzw, block->planeMask == 1 ? 1 : 0);
        compressor_->SetParam(kParamJbigNoTypicalPrediction, 1);
        if (compressor_->Compress(bytes.data(), block->width, block->lines, block->rowBytes) ==
            kCompressFailed) {
            ReportFailure();
            return true;
        }
        const int32_t size = WriteCompressorOutput();
        // Output the buffer could not take is not the document's.
        if (Failed()) return true;
        pageData += size;
    }
    // Counted and marked only after every plane is written, so a band that fails midway does not
    // advance the page's last written band.
    SetPageDataBytes(static_cast<int32_t>(std::min<int64_t>(pageData, std::numeric_limits<int32_t>::max())));
    MarkDocumentBandWritten(*page, block->bandNumber);
    return true;
}

bool FilterPDF::EndPage(PageRecord* page) {
    if (page == nullptr || document_ == nullptr || compressor_ == nullptr) {
        ReportFailure();
        return true;
    }
    // Bands the driver did not send come out white: the image is whole.
    const int64_t rest = WriteWhiteBands(*page, page->lastDocumentBand + 1, DocumentBandCount(*page));
    if (rest < 0) {
        ReportFailure();
        return true;
    }
    MarkDocumentBandWritten(*page, DocumentBandCount(*page) - 1);
    compressor_->Finish();
    const int32_t end = WriteCompressorOutput();
    if (end <= 0) ReportFailure();
    // Only the closing white bands and the image end are added here. The header and the bytes of
    // earlier bands must already be in the total when EndPage is called, since the sum is given to
    // the document as the JPEG length.
    SetPageTotalBytes(static_cast<int32_t>(
        std::min<int64_t>(int64_t{GetPageTotalBytes()} + rest + end, std::numeric_limits<int32_t>::max())));

    DocumentText params;
    params.Text("ID_SOURCEFORMAT=BUFF_JPEG,N_JPEGLENGTH=").Int(GetPageTotalBytes());
    params.Text(",N_SOURCEWIDTH=").Int(page->bandAreaWidth).Text(",N_SOURCEHEIGHT=").Int(page->bandAreaHeight);
    params.Text(",N_TARGETWIDTH=").Int(page->pageWidth).Text(",N_TARGETHEIGHT=").Int(page->pageHeight);
    params.Text(",");
    const std::string text(params.View());
    PdfEndPage(*document_, text.c_str());
    TakeDocumentFailure();
    return true;
}

void FilterPDF::WriteBlankPage() {
    PageRecord blank;
    ResetPageRecord(blank);
    blank.rasterXDpi = jobXDpi_;
    blank.rasterYDpi = jobYDpi_;
    const PaperSize& paper = PaperSizeAt(kDefaultPaperIndex);
    blank.pageWidth = ScalePaperUnits(paper.width, jobXDpi_);
    blank.pageHeight = ScalePaperUnits(paper.height, jobYDpi_);
    // GetBandGeometry is not used for this page, as it would replace the 8 by 8 image with the
    // full printable area. The page keeps the default paper's size as its target, and the 8 lines
    // fit in a single band.
    blank.bandAreaWidth = blank.bandAreaHeight = kBlankImageSide;
    blank.bytesPerLine = kBlankImageSide;
    blank.outputBitsPerPixel = 8;
    blank.colour = 0;
    blank.banded = 1;
    blank.bandHeight = kBandHeight;
    StartPage(&blank);
    // StartPage leaves the total at zero, and EndPage adds only what it writes itself, so the
    // header's bytes are entered here.
    SetPageTotalBytes(GetPageOverheadBytes());
    if (!Failed()) EndPage(&blank);
}

bool FilterPDF::EndJob(PageRecord*) {
    if (document_ == nullptr) {
        ReportFailure();
        return true;
    }
    if (document_->file.PageCount() == 0) WriteBlankPage();
    // After a failure, including one from the blank page, the document is left without its closing
    // part.
    if (Failed()) return true;
    document_->file.EndDocument();
    TakeDocumentFailure();
    return true;
}

}  // namespace tvra
