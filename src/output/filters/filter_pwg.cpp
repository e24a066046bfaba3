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

bool FilterPWG::StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo*) {
    endPageLimit_ = EndPageCapacity(xDpi, yDpi);
    Write(kSyncWord, sizeof kSyncWord);
    return true;
}

int64_t FilterPWG::BandCapacity(const PageRecord& page) {
    if (page.pageWidth <= 0 || page.pageHeight <= 0 || page.bandHeight <= 0) return 0;
    const int32_t pixelBytes = IsColourPage(page) ? 3 : 1;
    // The band's lines, and the white lines of the page around them: at
    // most four runs (the gap above the band in records of their own and
    // in the band's buffer, the same below a last band).
    const size_t bytes = PwgEncodedBound(page.pageWidth, pixelBytes, page.bandHeight) +
                         PwgBlankLinesBytes(page.pageWidth, pixelBytes, page.pageHeight) +
                         3 * PwgBlankLinesBytes(page.pageWidth, pixelBytes, 1);
    return static_cast<int64_t>(std::min<size_t>(bytes, std::numeric_limits<int32_t>::max()));
}

int64_t FilterPWG::BlankPageBytes(const PageRecord& page) {
    if (page.pageWidth <= 0 || page.pageHeight <= 0) return 0;
    const size_t bytes = PwgBlankLinesBytes(page.pageWidth, IsColourPage(page) ? 3 : 1, page.pageHeight);
    return static_cast<int64_t>(std::min<size_t>(bytes, std::numeric_limits<int32_t>::max()));
}

int64_t FilterPWG::EndPageCapacity(int32_t xDpi, int32_t yDpi) {
    const int32_t x = xDpi > 0 ? xDpi : 600;
    const int32_t y = yDpi > 0 ? yDpi : 600;
    // Colour pages, the larger lines: the job may have either.
    return LargestOverPapers(x, y, [](int32_t width, int32_t height) {
        return static_cast<int64_t>(std::min<size_t>(PwgBlankLinesBytes(width, 3, height),
                                                     std::numeric_limits<int32_t>::max()));
    });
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
    bandHeight_ = page->bandHeight;
    bandsPerPage_ = static_cast<int32_t>(
        (int64_t{page->printableHeight} + page->bandHeight - 1) / page->bandHeight);
    topMargin_ = page->topMargin;
    bottomMargin_ = page->bottomMargin;
    printableHeight_ = page->printableHeight;
    // Lines hold at least the pixels that the encoder reads.
    bytesPerLine_ = static_cast<size_t>(
        std::max<int64_t>(page->bytesPerLine, int64_t{pageWidth_} * pixelBytes_));

    // A band with the top margin above it, or the last band with the bottom
    // margin below it; a one-band page holds both margins.
    bandLines_ = int64_t{page->bandHeight} + page->topMargin + page->bottomMargin;
    if (bandLines_ > std::numeric_limits<int32_t>::max()) {
        ReportFailure();
        return false;
    }
    if (!Reserve(bandBuffer_, bandCapacity_, static_cast<size_t>(bandLines_) * bytesPerLine_) ||
        !Reserve(lineBuffer_, lineCapacity_, PwgEncodedBound(pageWidth_, pixelBytes_, bandLines_))) {
        return false;
    }
    // One white line's record: the white lines of a page repeat it.
    std::memset(bandBuffer_.get(), 0xFF, bytesPerLine_);
    size_t length = 0;
    if (!encoder_(lineBuffer_.get(), lineCapacity_, bandBuffer_.get(), pageWidth_, 0, 1, &length)) {
        ReportFailure();
        return false;
    }
    whiteRecord_.assign(lineBuffer_.get(), lineBuffer_.get() + length);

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
    if (!pageStarted_ || page == nullptr || block == nullptr || block->data == nullptr ||
        block->PlaneBytes() < 1 || block->bandNumber < 0 || block->bandNumber >= bandsPerPage_) {
        ReportFailure();
        return false;
    }
    // The band's place: its lines from the top of its slot, cut to the
    // printable height and to the page. The page's lines run from the top
    // once, so a band above lines already written has no place.
    const int64_t slot = int64_t{block->bandNumber} * bandHeight_;
    const int64_t top = topMargin_ + slot;
    const int64_t rows = std::min({int64_t{block->lines}, int64_t{bandHeight_},
                                   printableHeight_ - slot, pageLines_ - top});
    if (top < linesWritten_ || rows <= 0) {
        ReportFailure();
        return false;
    }
    if (encoderSelector_ != kPwgEncoderSelector) return true;

    // White lines above the band, those of the top margin in the band's
    // buffer; after the last band the rest of the page, the bottom margin
    // in the buffer.
    const int64_t gap = top - linesWritten_;
    const int64_t lead = std::min(gap, topMargin_);
    const int64_t tail = block->bandNumber == bandsPerPage_ - 1 ? pageLines_ - top - rows : 0;
    const int64_t tailInBuffer = std::min(tail, bandLines_ - lead - rows);
    const int64_t bufferLines = lead + rows + tailInBuffer;

    uint8_t* const band = bandBuffer_.get();
    std::memset(band, 0xFF, static_cast<size_t>(bufferLines) * bytesPerLine_);
    // Every line right of the left margin, cut to the buffer line and to
    // the band's buffer.
    const int64_t leftBytes = (int64_t{page->outputBitsPerPixel} * page->leftMargin + 7) / 8;
    const std::span<const uint8_t> source = block->Plane(0);
    const size_t rowBytes = static_cast<size_t>(block->rowBytes);
    if (leftBytes >= 0 && static_cast<size_t>(leftBytes) < bytesPerLine_) {
        const size_t room = bytesPerLine_ - static_cast<size_t>(leftBytes);
        for (int64_t y = 0; y < rows; ++y) {
            const size_t at = static_cast<size_t>(y) * rowBytes;
            if (at >= source.size()) break;
            const size_t bytes = std::min({rowBytes, room, source.size() - at});
            std::memcpy(band + static_cast<size_t>(lead + y) * bytesPerLine_ + leftBytes,
                        source.data() + at, bytes);
        }
    }

    WriteWhiteLines(gap - lead);
    size_t length = 0;
    if (!encoder_(lineBuffer_.get(), lineCapacity_, band, pageWidth_, bytesPerLine_,
                  static_cast<int32_t>(bufferLines), &length)) {
        ReportFailure();
        return false;
    }
    Write(lineBuffer_.get(), length);
    WriteWhiteLines(tail - tailInBuffer);
    // Lines the command could not write are not the page's.
    if (Failed()) return false;
    linesWritten_ = top + rows + tail;
    return true;
}

void FilterPWG::WriteWhiteLines(int64_t rows) {
    while (rows > 0) {
        const int64_t lines = std::min(rows, kPwgMaxRecordLines);
        whiteRecord_[0] = static_cast<uint8_t>(lines - 1);
        Write(whiteRecord_);
        rows -= lines;
    }
}

bool FilterPWG::EndPage(PageRecord*) {
    if (!pageStarted_) return true;
    // Bands the driver did not send leave white lines, so that the page
    // holds the header's height, within what the job said a page end needs.
    if (encoderSelector_ == kPwgEncoderSelector && linesWritten_ < pageLines_) {
        const int64_t rows = pageLines_ - linesWritten_;
        if (static_cast<int64_t>(PwgBlankLinesBytes(pageWidth_, pixelBytes_, rows)) > endPageLimit_) {
            ReportFailure();
            return false;
        }
        WriteWhiteLines(rows);
        if (Failed()) return false;
        linesWritten_ = pageLines_;
    }
    pageStarted_ = false;
    return true;
}

}  // namespace tvra
