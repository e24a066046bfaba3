// The ORBX page start: the band geometry the filter asks for, the page
// record (and the orientation record before it), the page's compressor and
// coverage records.
#include <algorithm>

#include "output/compress/compression_scheme.h"
#include "output/compress/jbig_encoder.h"
#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_record_head.h"
#include "output/page_record.h"
#include "output/paper_sizes.h"

namespace tvra {

using orbx::CeilDiv;
using orbx::ClampToInt32;
using orbx::RecordHead;

// With a nonzero paperCodeIsIndex the source passes through unchanged. Otherwise it is translated,
// for example 4 becomes 2, and values without a case, such as 3 or 5, become 1.
int32_t FilterORBX::MapMediaSource(int32_t paperCodeIsIndex, int32_t mediaSource) {
    if (paperCodeIsIndex != 0) {
        return mediaSource;
    }
    switch (mediaSource) {
        case 1: return 4;
        case 2: return 5;
        case 4: return 2;
        case 6: return 3;
        default: return 1;
    }
}

int32_t FilterORBX::GetPaperInfo(PageRecord* page, int32_t* width, int32_t* height) {
    return page == nullptr ? tvra::GetPaperInfo(nullptr, 600, 600, width, height)
                           : tvra::GetPaperInfo(page, page->xDpi, page->yDpi, width, height);
}

// Has to run before StartPage, which sizes the compressor and the coverage ranges from the band
// fields set here. A null page is left alone.
void FilterORBX::GetBandGeometry(PageRecord* page) {
    if (page == nullptr) {
        return;
    }
    int32_t printableWidth = 0;
    int32_t printableHeight = 0;
    GetPaperInfo(page, &printableWidth, &printableHeight);
    const int64_t bitsPerPixel = std::max(page->outputBitsPerPixel, 1);
    const int64_t lineBits = int64_t{std::max(printableWidth, 0)} * bitsPerPixel;
    int64_t bandWidth;
    int64_t bytesPerLine;
    if (config_.geometryMode == 1) {
        // The paper's width plays no part in this mode. The widths are multiples of 8, so the
        // division is exact: 4960 dots at 2 bits per pixel give 620 * 2 = 1240 bytes.
        bandWidth = page->xDpi == 300 ? 2464 : page->xDpi == 1200 ? 9920 : 4960;
        bytesPerLine = bandWidth / 8 * bitsPerPixel;
    } else {
        int64_t bits;
        switch (config_.geometryMode) {
            case 2: bits = ((lineBits + 63) / 64 + 1) * 64; break;
            case 3: bits = (lineBits + 255) / 256 * 256; break;
            // The next multiple of 512 strictly above the line: 4800 bits become 5120, and 5120
            // become 5632.
            case 4: bits = (lineBits + 512) & ~int64_t{511}; break;
            default: bits = lineBits + 7; break;
        }
        bytesPerLine = bits / 8;
        // Taken back from the rounded bytes, so the width includes the padding: 608 bytes at 2
        // bits per pixel make 2432 pixels.
        bandWidth = bytesPerLine * 8 / bitsPerPixel;
    }
    page->bandAreaWidth = ClampToInt32(bandWidth);
    page->bandAreaHeight = printableHeight;
    page->bytesPerLine = ClampToInt32(bytesPerLine);
    page->banded = 1;
    page->bandHeight = page->yDpi == 300 ? 64 : 128;
}

// The fixed fields take 14 of RecordHead's 24 bytes, so passThrough may hold at most 10 words.
// Put8 keeps just the low byte of each value.
void FilterORBX::WriteOrbxPageStart(const PageRecord& page) {
    PageRecord paper = page;  // a custom size writes its printable size into the record
    const int32_t paperCode = GetPaperInfo(&paper, nullptr, nullptr);
    // The sizes at 300 dpi; below 300 dpi the sizes stand as they are.
    const int32_t xScale = std::max(page.xDpi / 300, 1);
    const int32_t yScale = std::max(page.yDpi / 300, 1);
    RecordHead head;
    head.Put8(0x00);
    head.Put8(static_cast<uint32_t>(page.yDpi / 100));
    head.Put16(static_cast<uint32_t>(page.copies));
    head.Put8(static_cast<uint32_t>(paperCode));
    // Rounded up so that a part of a dot still counts: 5101 dots at 600 dpi are divided by 2 and
    // give 2551.
    head.Put16(static_cast<uint32_t>(CeilDiv(std::max(page.pageWidth, 0), xScale)));
    head.Put16(static_cast<uint32_t>(CeilDiv(std::max(page.pageHeight, 0), yScale)));
    head.Put8(static_cast<uint32_t>(MapMediaSource(page.paperCodeIsIndex, page.mediaSource)));
    head.Put8(0);
    for (const int32_t word : page.passThrough) {
        head.Put8(static_cast<uint32_t>(word));
    }
    head.Put8(static_cast<uint32_t>(config_.generation));
    head.Put8(static_cast<uint32_t>(page.outputBitsPerPixel));
    head.Put8(static_cast<uint32_t>(page.xDpi / 100));
    Write(head.bytes());
}

// Returns true in every case; a compressor or coverage object that cannot be had is told through
// ReportFailure instead. The records go out in a fixed order, as far as each applies: orientation,
// page, extension, JBIG header.
bool FilterORBX::StartPage(PageRecord* page) {
    if (page == nullptr) {
        return true;
    }
    if (page->orientation == 1) {
        static constexpr uint8_t kOrientationRecord[] = {0x05, 0x01};
        Write(kOrientationRecord, sizeof kOrientationRecord);
    }
    WriteOrbxPageStart(*page);
    if (config_.recordMode == kOrbxRecordMultiPart) WriteOrbxPageExtension(*page);
    compressor_.reset();
    compressor_ = BufferedCompressor::Create(config_.scheme, 1);
    if (compressor_ == nullptr) {
        ReportFailure();  // the page's bands could not be coded
    } else {
        compressor_->Init(ClampToInt32(int64_t{page->bytesPerLine} * 8), page->bandAreaHeight, 0);
        // The page's JBIG header, which the band data of scheme 19 then
        // leaves out.
        if (config_.recordMode == kOrbxRecordPerPlane && config_.scheme == kSchemeJBIG &&
            compressor_->GetSize() >= kJbigHeaderSize) {
            WriteOrbxJbigHeaderRecord({compressor_->GetOutput(), static_cast<size_t>(kJbigHeaderSize)});
        }
    }
    // Has to come before pageCount_ goes up, because RebuildCoverage knows the first page by a
    // count of 0.
    RebuildCoverage(*page);
    StartBandLedger(*page);
    ++pageCount_;
    return true;
}

void FilterORBX::WriteOrbxJbigHeaderRecord(std::span<const uint8_t> bih) {
    RecordHead head;
    head.Put8(0x13);
    // 11 more head bytes, the 20 bytes of a JBIG header and the 4-byte sum make 35, so bih must be
    // exactly 20 bytes long.
    head.Put32(35);  // the bytes that follow
    head.Put8(0x15);
    head.Put8(0x00);
    head.Put8(0x00);
    head.Put32(0);
    head.Put32(static_cast<uint32_t>(bih.size()));
    Write(head.bytes());
    Write(bih);
    RecordHead sum;
    sum.Put32(orbx::ByteSum(bih));
    Write(sum.bytes());
}

void FilterORBX::RebuildCoverage(const PageRecord& page) {
    coverageA_.reset();
    coverageB_.reset();
    coverageC_.reset();
    const int64_t bandHeight = page.bandHeight;
    // The band at half the page: 6400 lines in bands of 128 are 50 bands, so middle is 25. A band
    // height of 0 gives 0 and leaves the ranges below unset.
    const int64_t middle =
        bandHeight > 0 ? CeilDiv(std::max(page.printableHeight, 0), bandHeight) / 2 : 0;
    if (config_.coverageA) {
        coverageA_.reset(new (std::nothrow) OrbxCoverageSample());
        if (coverageA_ && bandHeight > 0) {
            // Covers the middle band alone, last line included: band 25 of 128 lines gives 3200 to
            // 3327.
            coverageA_->start = ClampToInt32(middle * bandHeight);
            coverageA_->end = ClampToInt32((middle + 1) * bandHeight - 1);
        }
    }
    if (config_.coverageB && pageCount_ == 0) {
        coverageB_.reset(new (std::nothrow) OrbxCoverageRecord(false));
    }
    if (config_.coverageC) {
        coverageC_.reset(new (std::nothrow) OrbxCoverageRecord(true));
        if (coverageC_ && bandHeight > 0) {
            coverageC_->start = ClampToInt32(middle * bandHeight);
            coverageC_->end = page.printableHeight;
        }
    }
    // The page count is tested again so that the empty coverageB_ of a later page does not count
    // as a failed allocation.
    if ((config_.coverageA && !coverageA_) || (config_.coverageB && pageCount_ == 0 && !coverageB_) ||
        (config_.coverageC && !coverageC_)) {
        ReportFailure();
    }
}

}  // namespace tvra
