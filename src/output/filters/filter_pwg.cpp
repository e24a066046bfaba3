#include "output/filters/filter_pwg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>

#include "output/filters/pwg_line_encoder.h"
#include "output/page_record.h"
#include "output/paper_sizes.h"
#include "platform/byte_order.h"

namespace tvra {
namespace {

constexpr uint8_t kSyncWord[4] = {'R', 'a', 'S', '2'};
constexpr int32_t kBandHeight = 128;
constexpr int32_t kMaxRecordLines = 256;

// Page header fields (PWG 5102.4 byte offsets) that this filter sets.
constexpr size_t kHwResolution = 276;
constexpr size_t kNumCopies = 340;
constexpr size_t kWidth = 372;
constexpr size_t kHeight = 376;
constexpr size_t kBitsPerColor = 384;
constexpr size_t kBitsPerPixel = 388;
constexpr size_t kBytesPerLine = 392;
constexpr size_t kColorSpace = 400;
constexpr size_t kNumColors = 420;

constexpr uint32_t kColorSpaceSgray = 18;
constexpr uint32_t kColorSpaceSrgb = 19;

bool IsColourPage(const PageRecord& page) { return page.colour == 1; }

}  // namespace

void FilterPWG::GetBandGeometry(PageRecord* page) {
    if (page == nullptr) return;
    const int64_t bytes = (int64_t{page->outputBitsPerPixel} * page->pageWidth + 7) / 8;
    page->bytesPerLine =
        static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, std::numeric_limits<int32_t>::max()));
    page->banded = 1;
    page->bandHeight = kBandHeight;
}

int32_t FilterPWG::GetPaperInfo(PageRecord* page, int32_t* width, int32_t* height) {
    return tvra::GetPaperInfo(page, page != nullptr ? page->xDpi : 600,
                              page != nullptr ? page->yDpi : 600, width, height);
}

bool FilterPWG::StartJob(int32_t, int32_t, const JobHeaderInfo*) {
    Write(kSyncWord, sizeof kSyncWord);
    return true;
}

bool FilterPWG::Reserve(std::unique_ptr<uint8_t[]>& buffer, size_t& capacity, size_t need) {
    if (need <= capacity) return true;
    buffer.reset(new (std::nothrow) uint8_t[need]);
    capacity = buffer != nullptr ? need : 0;
    if (buffer == nullptr) ReportFailure();
    return buffer != nullptr;
}

bool FilterPWG::StartPage(PageRecord* page) {
    pageStarted_ = false;
    if (page == nullptr) return false;
    if (page->pageWidth <= 0 || page->pageHeight <= 0 || page->bandHeight <= 0 ||
        page->printableHeight < 0 || page->topMargin < 0 || page->bottomMargin < 0) {
        ReportFailure();
        return false;
    }
    const bool colour = IsColourPage(*page);
    pixelBytes_ = colour ? 3 : 1;
    encoder_ = colour ? &EncodePwgRgb : &EncodePwgGray;
    pageWidth_ = page->pageWidth;
    bandsPerPage_ = static_cast<int32_t>(
        (int64_t{page->printableHeight} + page->bandHeight - 1) / page->bandHeight);
    // Lines hold at least the pixels that the encoder reads.
    bytesPerLine_ = static_cast<size_t>(
        std::max<int64_t>(page->bytesPerLine, int64_t{pageWidth_} * pixelBytes_));

    // A band with the top margin above it, or the last band with the bottom
    // margin below it; a one-band page holds both margins.
    const int64_t lines = int64_t{page->bandHeight} + page->topMargin + page->bottomMargin;
    if (!Reserve(bandBuffer_, bandCapacity_, static_cast<size_t>(lines) * bytesPerLine_)) {
        return false;
    }
    bandLines_ = lines;

    std::array<uint8_t, kPwgHeaderBytes> header{};
    // The page is measured in the driver's raster pixels: their resolution.
    StoreBe32(&header[kHwResolution], static_cast<uint32_t>(page->rasterXDpi));
    StoreBe32(&header[kHwResolution + 4], static_cast<uint32_t>(page->rasterYDpi));
    StoreBe32(&header[kNumCopies], static_cast<uint32_t>(page->copies));
    StoreBe32(&header[kWidth], static_cast<uint32_t>(page->pageWidth));
    StoreBe32(&header[kHeight], static_cast<uint32_t>(page->pageHeight));
    StoreBe32(&header[kBitsPerColor], 8);
    StoreBe32(&header[kBitsPerPixel], colour ? 24 : 8);
    StoreBe32(&header[kBytesPerLine],
             static_cast<uint32_t>((int64_t{page->pageWidth} * (colour ? 24 : 8) + 7) / 8));
    StoreBe32(&header[kColorSpace], colour ? kColorSpaceSrgb : kColorSpaceSgray);
    StoreBe32(&header[kNumColors], colour ? 3 : 1);
    Write(header);

    pageLines_ = page->pageHeight;
    linesWritten_ = 0;
    pageStarted_ = true;
    return true;
}

bool FilterPWG::WriteBand(PageRecord* page, BandBlock* block) {
    if (page == nullptr || block == nullptr || block->data == nullptr || block->PlaneBytes() < 1) {
        return false;
    }
    if (!pageStarted_) return false;

    uint8_t* const band = bandBuffer_.get();
    std::memset(band, 0xFF, static_cast<size_t>(bandLines_) * bytesPerLine_);

    // The band's lines below the top margin (first band) and right of the
    // left margin, each cut to the buffer line and to the band's buffer;
    // lines beyond the printable height stay white.
    const int64_t printableLeft =
        int64_t{page->printableHeight} - int64_t{block->bandNumber} * page->bandHeight;
    const int64_t copyLines = std::clamp<int64_t>(printableLeft, 0, block->lines);
    int64_t firstLine = 0;
    int64_t rows = block->lines;
    if (block->bandNumber == 0) {
        firstLine = page->topMargin;
        rows += page->topMargin;
    }
    const int64_t leftBytes = (int64_t{page->outputBitsPerPixel} * page->leftMargin + 7) / 8;
    const std::span<const uint8_t> source = block->Plane(0);
    const size_t rowBytes = static_cast<size_t>(block->rowBytes);
    if (leftBytes >= 0 && static_cast<size_t>(leftBytes) < bytesPerLine_) {
        const size_t room = bytesPerLine_ - static_cast<size_t>(leftBytes);
        for (int64_t y = 0; y < copyLines && firstLine + y < bandLines_; ++y) {
            const size_t at = static_cast<size_t>(y) * rowBytes;
            if (at >= source.size()) break;
            const size_t bytes = std::min({rowBytes, room, source.size() - at});
            std::memcpy(band + static_cast<size_t>(firstLine + y) * bytesPerLine_ + leftBytes,
                        source.data() + at, bytes);
        }
    }

    if (block->bandNumber == bandsPerPage_ - 1) {
        // The rest of the printable height and the bottom margin.
        rows = int64_t{page->bottomMargin} + page->printableHeight -
               int64_t{page->bandHeight} * (bandsPerPage_ - 1) +
               (block->bandNumber == 0 ? page->topMargin : 0);
    }
    // A page holds exactly the header's lines.
    rows = std::clamp<int64_t>(rows, 0, std::min(bandLines_, pageLines_ - linesWritten_));
    if (encoderSelector_ != kPwgEncoderSelector || rows == 0) return true;
    return WriteLines(static_cast<int32_t>(rows));
}

bool FilterPWG::WriteLines(int32_t rows) {
    const size_t need = std::max(2 * bandCapacity_, PwgEncodedBound(pageWidth_, pixelBytes_, rows));
    if (!Reserve(lineBuffer_, lineCapacity_, need)) return false;
    size_t length = 0;
    if (!encoder_(lineBuffer_.get(), lineCapacity_, bandBuffer_.get(), pageWidth_, bytesPerLine_,
                rows, &length)) {
        ReportFailure();
        return false;
    }
    Write(lineBuffer_.get(), length);
    linesWritten_ += rows;
    return true;
}

bool FilterPWG::WriteWhiteLines(int64_t rows) {
    // One white line, repeated: every record covers up to 256 lines.
    std::memset(bandBuffer_.get(), 0xFF, bytesPerLine_);
    const size_t need = PwgEncodedBound(pageWidth_, pixelBytes_, 1);
    if (!Reserve(lineBuffer_, lineCapacity_, need)) return false;
    while (rows > 0) {
        const int32_t lines = static_cast<int32_t>(std::min<int64_t>(rows, kMaxRecordLines));
        size_t length = 0;
        if (!encoder_(lineBuffer_.get(), lineCapacity_, bandBuffer_.get(), pageWidth_, 0, lines,
                    &length)) {
            ReportFailure();
            return false;
        }
        Write(lineBuffer_.get(), length);
        rows -= lines;
        linesWritten_ += lines;
    }
    return true;
}

bool FilterPWG::EndPage(PageRecord*) {
    // Bands the driver did not send leave white lines, so that the page
    // holds the header's height.
    bool written = true;
    if (pageStarted_ && encoderSelector_ == kPwgEncoderSelector && linesWritten_ < pageLines_) {
        written = WriteWhiteLines(pageLines_ - linesWritten_);
    }
    pageStarted_ = false;
    return written;
}

}  // namespace tvra
