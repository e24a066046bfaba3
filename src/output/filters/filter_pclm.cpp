#include "output/filters/filter_pclm.h"

#include <algorithm>
#include <limits>
#include <new>

#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/document_stream.h"
#include "output/page_record.h"
#include "output/paper_sizes.h"

namespace tvra {
namespace {

constexpr int32_t kBandHeight = 128;
constexpr int32_t kCompressorMode = 1;

OffsetList* StripLengthsOf(PageRecord& page) { return static_cast<OffsetList*>(page.pageContext); }

}  // namespace

FilterPCLm::FilterPCLm()
    : writer_(new (std::nothrow) CPCLmFile(&ForwardFilterOutput, this)), scheme_(kSchemeJPEG) {}

FilterPCLm::~FilterPCLm() = default;

int32_t FilterPCLm::GetPaperInfo(PageRecord* page, int32_t* width, int32_t* height) {
    return tvra::GetPaperInfo(page, page != nullptr ? page->xDpi : 600, page != nullptr ? page->yDpi : 600,
                              width, height);
}

void FilterPCLm::GetBandGeometry(PageRecord* page) {
    if (page == nullptr) return;
    const int64_t rowBytes = (int64_t{page->outputBitsPerPixel} * page->bandAreaWidth + 7) / 8;
    page->bytesPerLine =
        static_cast<int32_t>(std::clamp<int64_t>(rowBytes, 0, std::numeric_limits<int32_t>::max()));
    page->banded = 1;
    page->bandHeight = kBandHeight;
}

void FilterPCLm::AttachPageContext(PageRecord* page) {
    if (page != nullptr) page->pageContext = writer_ != nullptr ? &writer_->StripLengths() : nullptr;
}

void FilterPCLm::TakeWriterFailure() {
    if (writer_ != nullptr && writer_->TakeFailure()) ReportFailure();
}

bool FilterPCLm::StartJob(int32_t, int32_t, const JobHeaderInfo*) {
    if (writer_ == nullptr) {
        ReportFailure();
        return true;
    }
    writer_->BeginDocument();
    TakeWriterFailure();
    return true;
}

bool FilterPCLm::StartPage(PageRecord* page) {
    compressor_.reset();
    if (page != nullptr) StartDocumentBands(*page);
    if (page == nullptr || writer_ == nullptr) {
        ReportFailure();
        return true;
    }
    strips_ = DocumentBandCount(*page);
    // Sizes are raster pixels: the page is measured at the raster resolution.
    writer_->SetPageFormat(page->rasterXDpi, page->rasterYDpi, page->colour == 1);
    writer_->BeginPage(page->pageWidth, page->pageHeight, page->leftMargin, page->bottomMargin,
                       page->bandAreaWidth, page->bandAreaHeight, page->bandHeight, strips_);
    TakeWriterFailure();
    compressor_ = BufferedCompressor::Create(scheme_, kCompressorMode);
    if (compressor_ == nullptr) ReportFailure();
    return true;
}

bool FilterPCLm::WriteBand(PageRecord* page, BandBlock* block) {
    OffsetList* lengths = page != nullptr ? StripLengthsOf(*page) : nullptr;
    if (block == nullptr || compressor_ == nullptr || writer_ == nullptr || lengths == nullptr ||
        block->planes != 1 || !DocumentBandFits(*page, *block)) {
        ReportFailure();
        return true;
    }
    const int32_t strip = block->bandNumber;
    // Another filter of the page may have written this strip already.
    if (lengths->At(2 * strip) != 0 || 2 * strip + 1 >= lengths->Count()) {
        ReportFailure();
        return true;
    }
    const std::span<const uint8_t> bytes = block->Plane(0);
    if (static_cast<int64_t>(bytes.size()) < block->PlaneBytes() ||
        compressor_->Compress(bytes.data(), block->width, block->lines, block->rowBytes) == kCompressFailed) {
        ReportFailure();
        return true;
    }
    const int32_t size = compressor_->GetSize();
    const int32_t object = writer_->FirstStripObject() + 2 * strip;
    const int64_t header = writer_->WriteStripHeader(object, block->width, block->lines, size);
    Write(compressor_->GetOutput(), static_cast<size_t>(size));
    const int64_t end = writer_->WriteStripEnd();
    const int64_t contents = writer_->WriteStripContents(object + 1);
    TakeWriterFailure();
    // A strip the buffer could not take whole is not the document's.
    if (Failed()) return true;
    lengths->Set(2 * strip, header + size + end);
    lengths->Set(2 * strip + 1, contents);
    MarkDocumentBandWritten(*page, strip);
    return true;
}

bool FilterPCLm::EndPage(PageRecord* page) {
    if (page == nullptr || writer_ == nullptr) {
        ReportFailure();
        return true;
    }
    writer_->EndPage();
    return true;
}

bool FilterPCLm::EndJob(PageRecord*) {
    if (writer_ == nullptr) {
        ReportFailure();
        return true;
    }
    writer_->EndDocument();
    TakeWriterFailure();
    return true;
}

}  // namespace tvra
