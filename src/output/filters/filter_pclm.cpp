#include "output/filters/filter_pclm.h"

#include <algorithm>
#include <limits>
#include <new>

#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/document_stream.h"
#include "output/filters/document_band_order.h"
#include "output/page_record.h"
#include "output/paper_sizes.h"

namespace tvra {
namespace {

constexpr int32_t kBandHeight = 128;
constexpr int32_t kCompressorMode = 1;

// The dictionary, end and contents texts around one strip's image.
constexpr int64_t kStripTextBytes = 320;

OffsetList* StripLengthsOf(PageRecord& page) { return static_cast<OffsetList*>(page.pageContext); }

int32_t PixelBytes(const PageRecord& page) { return page.colour == 1 ? 3 : 1; }

// At most the bytes of `strips` white strips of a page `width` wide.
int64_t WhiteStripsBound(int64_t strips, int32_t width, int32_t pixelBytes) {
    return strips * (kStripTextBytes +
                     BufferedCompressor::WhiteOutputBound(kSchemeJPEG, width, kBandHeight, pixelBytes));
}

}  // namespace

int64_t FilterPCLm::BandCapacity(const PageRecord& page) {
    const int64_t bandBytes = int64_t{page.bytesPerLine} * page.bandHeight;
    // The band's own strip: its texts, its image's headers (those of a
    // one-pixel white image bound them) and at most one and a half times
    // the band's bytes of coded data.
    const int64_t headers = BufferedCompressor::WhiteOutputBound(kSchemeJPEG, 1, 1, 3);
    return kStripTextBytes + headers + bandBytes + bandBytes / 2 +
           WhiteStripsBound(std::max(DocumentBandCount(page) - 1, 0), page.bandAreaWidth, PixelBytes(page));
}

int64_t FilterPCLm::EndPageCapacity(const PageRecord& page) {
    return WhiteStripsBound(DocumentBandCount(page), page.bandAreaWidth, PixelBytes(page));
}

int64_t FilterPCLm::LargestEndPageCapacity(int32_t xDpi, int32_t yDpi) {
    return LargestPaperBound(xDpi, yDpi, kBandHeight,
                             [](int32_t width, int64_t bands) { return WhiteStripsBound(bands, width, 3); });
}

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

bool FilterPCLm::StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo*) {
    jobXDpi_ = xDpi > 0 ? xDpi : 600;
    jobYDpi_ = yDpi > 0 ? yDpi : 600;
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

bool FilterPCLm::WriteStrip(OffsetList& lengths, int32_t strip, int32_t width, int32_t lines) {
    if (2 * strip + 1 >= lengths.Count()) return false;
    const int32_t size = compressor_->GetSize();
    const int32_t object = writer_->FirstStripObject() + 2 * strip;
    const int64_t header = writer_->WriteStripHeader(object, width, lines, size);
    Write(compressor_->GetOutput(), static_cast<size_t>(size));
    const int64_t end = writer_->WriteStripEnd();
    const int64_t contents = writer_->WriteStripContents(object + 1);
    TakeWriterFailure();
    // A strip the buffer could not take whole is not the document's.
    if (Failed()) return false;
    lengths.Set(2 * strip, header + size + end);
    lengths.Set(2 * strip + 1, contents);
    return true;
}

bool FilterPCLm::WriteWhiteStrips(const PageRecord& page, OffsetList& lengths, int32_t first, int32_t end) {
    for (int32_t strip = std::max(first, 0); strip < end; ++strip) {
        const int32_t lines = DocumentBandLines(page, strip);
        if (compressor_->CompressWhite(page.bandAreaWidth, lines, PixelBytes(page)) == kCompressFailed ||
            !WriteStrip(lengths, strip, page.bandAreaWidth, lines)) {
            return false;
        }
    }
    return true;
}

namespace {

// Forgets strips [first, end): a command that failed wrote none of them.
void ClearStrips(OffsetList& lengths, int32_t first, int32_t end) {
    for (int64_t entry = 2 * int64_t{std::max(first, 0)}; entry < 2 * int64_t{end} && entry < lengths.Count();
         ++entry) {
        lengths.Set(static_cast<int32_t>(entry), 0);
    }
}

}  // namespace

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
    if (static_cast<int64_t>(bytes.size()) < block->PlaneBytes()) {
        ReportFailure();
        return true;
    }
    // The strips skipped above this one, white, keep the strips in object
    // order, as the page end places them.
    const int32_t first = page->lastDocumentBand + 1;
    if (!WriteWhiteStrips(*page, *lengths, first, strip) ||
        compressor_->Compress(bytes.data(), block->width, block->lines, block->rowBytes) == kCompressFailed ||
        !WriteStrip(*lengths, strip, block->width, block->lines)) {
        ClearStrips(*lengths, first, strip + 1);
        ReportFailure();
        return true;
    }
    MarkDocumentBandWritten(*page, strip);
    return true;
}

bool FilterPCLm::EndPage(PageRecord* page) {
    OffsetList* lengths = page != nullptr ? StripLengthsOf(*page) : nullptr;
    if (page == nullptr || writer_ == nullptr || compressor_ == nullptr || lengths == nullptr) {
        ReportFailure();
        return true;
    }
    // Strips the driver did not send come out white: every strip the page
    // declares exists.
    const int32_t first = page->lastDocumentBand + 1;
    if (!WriteWhiteStrips(*page, *lengths, first, strips_)) {
        ClearStrips(*lengths, first, strips_);
        ReportFailure();
        return true;
    }
    MarkDocumentBandWritten(*page, strips_ - 1);
    writer_->EndPage();
    return true;
}

bool FilterPCLm::EndJob(PageRecord*) {
    if (writer_ == nullptr) {
        ReportFailure();
        return true;
    }
    if (writer_->PageCount() == 0) {
        // A blank page of the default paper: a page without strips.
        const PaperSize& paper = PaperSizeAt(kDefaultPaperIndex);
        writer_->SetPageFormat(jobXDpi_, jobYDpi_, false);
        writer_->BeginPage(ScalePaperUnits(paper.width, jobXDpi_), ScalePaperUnits(paper.height, jobYDpi_), 0, 0, 0, 0,
                           kBandHeight, 0);
        writer_->EndPage();
    }
    writer_->EndDocument();
    TakeWriterFailure();
    return true;
}

}  // namespace tvra
