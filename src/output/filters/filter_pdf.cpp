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

constexpr int32_t kBandHeight = 128;

}  // namespace

FilterPDF::FilterPDF() : scheme_(kSchemeJPEGDocument), document_(CreatePdfDocument(this)) {}

FilterPDF::~FilterPDF() = default;

int32_t FilterPDF::GetPaperInfo(PageRecord* page, int32_t* width, int32_t* height) {
    return tvra::GetPaperInfo(page, page != nullptr ? page->rasterXDpi : 600,
                              page != nullptr ? page->rasterYDpi : 600, width, height);
}

void FilterPDF::GetBandGeometry(PageRecord* page) {
    if (page == nullptr) return;
    int32_t width = page->printableWidth;
    int32_t height = page->printableHeight;
    GetPaperInfo(page, &width, &height);
    const int32_t bits = std::max(page->outputBitsPerPixel, 1);
    const int64_t rowBytes = (int64_t{bits} * width + 7) / 8;
    page->bytesPerLine =
        static_cast<int32_t>(std::clamp<int64_t>(rowBytes, 0, std::numeric_limits<int32_t>::max()));
    page->bandAreaWidth = static_cast<int32_t>(
        std::clamp<int64_t>(rowBytes * 8 / bits, 0, std::numeric_limits<int32_t>::max()));
    page->bandAreaHeight = height;
    page->banded = 1;
    page->bandHeight = kBandHeight;
}

void FilterPDF::TakeDocumentFailure() {
    if (document_ != nullptr && document_->file.TakeFailure()) ReportFailure();
}

bool FilterPDF::StartJob(int32_t, int32_t, const JobHeaderInfo*) {
    if (document_ == nullptr) {
        ReportFailure();
        return true;
    }
    PdfBeginDocument(document_->file);
    TakeDocumentFailure();
    return true;
}

int32_t FilterPDF::WriteCompressorOutput() {
    const int32_t size = compressor_->GetSize();
    if (size > 0) Write(compressor_->GetOutput(), static_cast<size_t>(size));
    return size;
}

bool FilterPDF::StartPage(PageRecord* page) {
    SetPageOverheadBytes(0);
    SetPageDataBytes(0);
    SetPageTotalBytes(0);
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
    const std::string text(params.View());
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
    for (int32_t plane = 0; plane < block->planes; ++plane) {
        const std::span<const uint8_t> bytes = block->Plane(plane);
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
        SetPageDataBytes(static_cast<int32_t>(
            std::min<int64_t>(int64_t{GetPageDataBytes()} + size, std::numeric_limits<int32_t>::max())));
    }
    MarkDocumentBandWritten(*page, block->bandNumber);
    return true;
}

bool FilterPDF::EndPage(PageRecord* page) {
    if (page == nullptr || document_ == nullptr || compressor_ == nullptr) {
        ReportFailure();
        return true;
    }
    compressor_->Finish();
    const int32_t end = WriteCompressorOutput();
    if (end <= 0) ReportFailure();
    SetPageTotalBytes(GetPageTotalBytes() + end);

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

bool FilterPDF::EndJob(PageRecord*) {
    if (document_ == nullptr) {
        ReportFailure();
        return true;
    }
    document_->file.EndDocument();
    TakeDocumentFailure();
    return true;
}

}  // namespace tvra
