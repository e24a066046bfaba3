#include "output/filters/filter_orbx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "output/compress/compression_scheme.h"
#include "output/page_record.h"
#include "output/paper_sizes.h"

namespace tvra {

namespace {

constexpr std::string_view kUniversalExit = "\x1b%-12345X";
constexpr std::string_view kEnterLanguage = "@PJL ENTER LANGUAGE = ORBX\r\n";
constexpr std::string_view kUserDefinedColour = "@PJL SET RGBCOLOR=USERDEFINED\r\n";
constexpr uint8_t kEndOfJob = 0x09;
constexpr int32_t kMaxOrbxPlanes = 4;
constexpr int32_t kShortFormBands = 256;

// Coverage and end-of-page data records: (id, type).
constexpr int32_t kCoverageRecordId = 16;
constexpr int32_t kCoverageSampleType = 22;
constexpr int32_t kCoveragePlaneType = 24;
constexpr int32_t kEndOfPageBytesId = 17;
constexpr int32_t kEndOfPageBytesType = 22;
constexpr int32_t kEndOfPageValueId = 18;
constexpr int32_t kEndOfPageValueType = 18;

// A record head assembled big-endian before it is written in one piece.
class RecordHead {
public:
    void Put8(uint32_t value) { bytes_[size_++] = static_cast<uint8_t>(value); }
    void Put16(uint32_t value) {
        Put8(value >> 8);
        Put8(value);
    }
    void Put32(uint32_t value) {
        Put16(value >> 16);
        Put16(value);
    }
    std::span<const uint8_t> bytes() const { return {bytes_.data(), size_}; }

private:
    std::array<uint8_t, 24> bytes_{};
    size_t size_ = 0;
};

std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A plane is blank when every byte is 0xFF (no dot anywhere).
bool IsBlankPlane(std::span<const uint8_t> bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word != ~uint64_t{0}) {
            return false;
        }
    }
    for (; i < bytes.size(); ++i) {
        if (bytes[i] != 0xFF) {
            return false;
        }
    }
    return true;
}

// The 32-bit sum of the bytes, each added as an unsigned value.
uint32_t ByteSum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (const uint8_t byte : bytes) {
        sum += byte;
    }
    return sum;
}

int32_t CeilDiv(int64_t value, int64_t divisor) {
    return static_cast<int32_t>((value + divisor - 1) / divisor);
}

int32_t BandCount(const PageRecord& page) {
    return page.bandHeight > 0 ? CeilDiv(std::max(page.bandAreaHeight, 0), page.bandHeight) : 1;
}

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::optional<OrbxConfig> OrbxConfigFor(int32_t emulationId) {
    switch (emulationId) {
        case 130: return OrbxConfig{0, 1, kSchemeAutoExtOrInvRun, kOrbxRecordPlain, false, false, false};
        case 140: return OrbxConfig{1, 1, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false};
        case 141: return OrbxConfig{1, 1, kSchemeAutoExtOrInvRun, kOrbxRecordPlain, false, false, false};
        case 150: return OrbxConfig{2, 1, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false};
        case 151: return OrbxConfig{2, 2, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false};
        case 160: return OrbxConfig{3, 3, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false};
        case 161: return OrbxConfig{3, 3, kSchemeAutoExtOrInvRun, kOrbxRecordPlain, false, false, false};
        case 162: return OrbxConfig{3, 3, kSchemeJBIG, kOrbxRecordPlain, false, false, false};
        case 163: return OrbxConfig{3, 3, kSchemeUncompressed, kOrbxRecordPlain, false, false, false};
        case 164: return OrbxConfig{3, 3, kSchemeAutoLZ, kOrbxRecordPlain, false, true, false};
        case 165: return OrbxConfig{3, 3, kSchemeAutoLZ, kOrbxRecordPlain, false, false, true};
        case 166: return OrbxConfig{3, 3, kSchemeLZOffsets, kOrbxRecordPlain, false, true, false};
        case 200: return OrbxConfig{1, 1, kSchemeAutoLZ, kOrbxRecordSegmented, false, false, false};
        case 202:
        case 203: return OrbxConfig{5, 3, kSchemeJBIG, kOrbxRecordPerPlane, false, false, false};
        case 204: return OrbxConfig{5, 3, kSchemeJBIG, kOrbxRecordPerPlane, true, false, false};
        case 205: return OrbxConfig{5, 3, kSchemeUncompressed, kOrbxRecordPerPlane, false, false, false};
        case 206: return OrbxConfig{5, 3, kSchemeJBIGAT, kOrbxRecordPerPlane, false, false, false};
        case 300: return OrbxConfig{7, 3, kSchemeEncCore, kOrbxRecordMultiPart, false, false, false};
        case 904: return OrbxConfig{4, 3, kSchemeUncompressed, kOrbxRecordSegmented, false, false, false};
        // The emulations with a printer language of their own.
        case 2: case 6: case 7: case 10: case 20: case 30: case 40: case 41: case 42: case 43:
        case 100: case 105: case 110: case 201: case 1000: case 1001: case 1002:
            return std::nullopt;
        default: return OrbxConfig{1, 1, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false};
    }
}

bool FilterORBX::IsSupported(const OrbxConfig& config) {
    // The multi-part layout serves only the multi-plane encoder's streams.
    return BufferedCompressor::IsSchemeAvailable(config.scheme) &&
           config.recordMode != kOrbxRecordMultiPart;
}

std::unique_ptr<FilterAbstract> CreateOrbxFilter(int32_t emulationId) {
    const std::optional<OrbxConfig> config = OrbxConfigFor(emulationId);
    if (!config || !FilterORBX::IsSupported(*config)) {
        return nullptr;
    }
    return std::unique_ptr<FilterAbstract>(new (std::nothrow) FilterORBX(*config));
}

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
        bandWidth = page->xDpi == 300 ? 2464 : page->xDpi == 1200 ? 9920 : 4960;
        bytesPerLine = bandWidth / 8 * bitsPerPixel;
    } else {
        int64_t bits;
        switch (config_.geometryMode) {
            case 2: bits = ((lineBits + 63) / 64 + 1) * 64; break;
            case 3: bits = (lineBits + 255) / 256 * 256; break;
            case 4: bits = (lineBits + 512) & ~int64_t{511}; break;
            default: bits = lineBits + 7; break;
        }
        bytesPerLine = bits / 8;
        bandWidth = bytesPerLine * 8 / bitsPerPixel;
    }
    page->bandAreaWidth = ClampToInt32(bandWidth);
    page->bandAreaHeight = printableHeight;
    page->bytesPerLine = ClampToInt32(bytesPerLine);
    page->banded = 1;
    page->bandHeight = page->yDpi == 300 ? 64 : 128;
}

bool FilterORBX::StartJob(int32_t, int32_t, const JobHeaderInfo* info) {
    Write(AsBytes(kUniversalExit));
    if (info != nullptr) {
        if (info->pjlBlock1 != nullptr && info->pjlBlock1Size > 0) {
            Write(info->pjlBlock1, static_cast<size_t>(info->pjlBlock1Size));
        }
        if (info->pjlBlock2 != nullptr && info->pjlBlock2Size > 0) {
            Write(AsBytes(kUserDefinedColour));
            Write(info->pjlBlock2, static_cast<size_t>(info->pjlBlock2Size));
        }
        if (info->comments != nullptr && info->commentsLength > 0 && info->commentsLength + 80 < 512) {
            Write(info->comments, static_cast<size_t>(info->commentsLength));
        }
    }
    Write(AsBytes(kEnterLanguage));
    return true;
}

bool FilterORBX::EndJob(PageRecord*) {
    Write(&kEndOfJob, 1);
    Write(AsBytes(kUniversalExit));
    return true;
}

void FilterORBX::WriteOrbxDataRecord(int32_t id, int32_t type, std::span<const uint8_t> data) {
    RecordHead head;
    if (id >= 0 && id <= 255 && data.size() <= 255) {
        head.Put8(0x14);
        head.Put8(static_cast<uint32_t>(id));
        head.Put8(static_cast<uint32_t>(type));
        head.Put8(static_cast<uint32_t>(data.size()));
    } else {
        head.Put8(0x15);
        head.Put16(static_cast<uint32_t>(id));
        head.Put8(static_cast<uint32_t>(type));
        head.Put32(static_cast<uint32_t>(data.size()));
    }
    Write(head.bytes());
    Write(data);
}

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

bool FilterORBX::StartPage(PageRecord* page) {
    if (page == nullptr) {
        return true;
    }
    if (page->orientation == 1) {
        static constexpr uint8_t kOrientationRecord[] = {0x05, 0x01};
        Write(kOrientationRecord, sizeof kOrientationRecord);
    }
    WriteOrbxPageStart(*page);
    compressor_.reset();
    compressor_ = BufferedCompressor::Create(config_.scheme, 1);
    if (compressor_ == nullptr) {
        ReportFailure();  // the page's bands could not be coded
    } else {
        compressor_->Init(ClampToInt32(int64_t{page->bytesPerLine} * 8), page->bandAreaHeight, 0);
    }
    RebuildCoverage(*page);
    ++pageCount_;
    return true;
}

void FilterORBX::RebuildCoverage(const PageRecord& page) {
    coverageA_.reset();
    coverageB_.reset();
    coverageC_.reset();
    const int64_t bandHeight = page.bandHeight;
    const int64_t middle =
        bandHeight > 0 ? CeilDiv(std::max(page.printableHeight, 0), bandHeight) / 2 : 0;
    if (config_.coverageA) {
        coverageA_.reset(new (std::nothrow) OrbxCoverageSample());
        if (coverageA_ && bandHeight > 0) {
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
    if ((config_.coverageA && !coverageA_) || (config_.coverageB && pageCount_ == 0 && !coverageB_) ||
        (config_.coverageC && !coverageC_)) {
        ReportFailure();
    }
}

void FilterORBX::CountCoverage(const PageRecord& page, const BandBlock& block, int32_t plane,
                               std::span<const uint8_t> bytes, bool blank) {
    if (coverageA_) {
        coverageA_->CountBand(plane, block.firstDeviceLine, bytes, blank);
    }
    for (OrbxCoverageRecord* record : {coverageB_.get(), coverageC_.get()}) {
        if (record != nullptr) {
            record->CountBand(plane, block.firstDeviceLine, bytes, blank, block.bitsPerPixel,
                              page.printableWidth, block.lines);
        }
    }
}

void FilterORBX::WritePlaneRecord(const BandBlock& block, int32_t bandCount, int32_t plane,
                                  int32_t code, std::span<const uint8_t> data, bool segment) {
    const bool longForm = bandCount > kShortFormBands;
    const bool withSum = !(config_.recordMode == kOrbxRecordPlain && config_.generation == 0);
    const auto length = static_cast<uint32_t>(data.size() + (withSum ? 4 : 0));
    const auto colourId = static_cast<uint32_t>(kOrbxColourIds[static_cast<size_t>(plane)]);
    RecordHead head;
    if (!segment) {
        if (longForm) {
            head.Put8(0x16);
            head.Put8(config_.recordMode == kOrbxRecordPlain ? 0x01 : 0x02);
            head.Put16(static_cast<uint32_t>(block.bandNumber));
        } else {
            head.Put8(0x0C);
            head.Put8(static_cast<uint32_t>(block.bandNumber));
        }
        if (config_.recordMode == kOrbxRecordPlain) {
            head.Put16(static_cast<uint32_t>(block.width));
            head.Put16(static_cast<uint32_t>(block.lines));
        } else {
            head.Put16(static_cast<uint32_t>(block.rowBytes));
            head.Put16(static_cast<uint32_t>(block.lines));
            head.Put8(colourId);
        }
    } else {
        head.Put8(colourId);
    }
    head.Put8(static_cast<uint32_t>(code));
    head.Put32(length);
    Write(head.bytes());
    Write(data);
    if (withSum) {
        RecordHead sum;
        sum.Put32(ByteSum(data));
        Write(sum.bytes());
    }
}

bool FilterORBX::WriteBand(PageRecord* page, BandBlock* block) {
    if (page == nullptr || block == nullptr || block->lines <= 0 || block->rowBytes <= 0) {
        return true;
    }
    if (block->planes < 0 || block->planes > kMaxOrbxPlanes) {
        ReportFailure();  // the language has colour ids for K, C, M and Y only
        return true;
    }
    const int32_t bandCount = BandCount(*page);
    bool anyWritten = false;
    for (int32_t p = 0; p < block->planes; ++p) {
        const std::span<const uint8_t> plane = block->Plane(p);
        if (static_cast<int64_t>(plane.size()) != block->PlaneBytes()) {
            ReportFailure();  // the band's buffer does not hold the plane
            continue;
        }
        const bool blank = IsBlankPlane(plane);
        CountCoverage(*page, *block, p, plane, blank);
        if (blank) {
            continue;
        }
        if (compressor_ == nullptr) {
            ReportFailure();
            continue;
        }
        compressor_->SetParam(kParamBandNumber, block->bandNumber);
        compressor_->SetParam(kParamBandCount, bandCount);
        compressor_->SetParam(kParamResolution, page->xDpi);
        compressor_->SetParam(kParamPreferLzw, block->planeMask == 1 ? 1 : 0);
        compressor_->SetParam(kParamJbigNoTypicalPrediction, 1);
        int32_t scheme = compressor_->Compress(plane.data(), block->width, block->lines, block->rowBytes);
        std::span<const uint8_t> data;
        if (scheme == kCompressFailed) {
            // No buffer for the coder: the plane goes out uncompressed.
            scheme = kSchemeUncompressed;
            data = plane;
        } else {
            data = {compressor_->GetOutput(), static_cast<size_t>(std::max(compressor_->GetSize(), 0))};
        }
        const bool segment = config_.recordMode == kOrbxRecordSegmented && anyWritten;
        WritePlaneRecord(*block, bandCount, p, MapCompressionCode(scheme), data, segment);
        anyWritten = true;
    }
    if (config_.recordMode == kOrbxRecordSegmented && anyWritten) {
        static constexpr uint8_t kEndOfBand = 0x00;
        Write(&kEndOfBand, 1);
    }
    return true;
}

void FilterORBX::WriteCoverageReport(const PageRecord& page,
                                     std::unique_ptr<OrbxCoverageRecord>& record) {
    const std::array<uint8_t, 3> endBytes{page.endOfPageBytes[0], page.endOfPageBytes[1],
                                          page.endOfPageBytes[2]};
    const bool reported = record != nullptr && (endBytes[0] | endBytes[1] | endBytes[2]) != 0;
    std::array<uint8_t, 8> hundredths;
    hundredths.fill(0xFF);
    std::array<uint8_t, 3> bytes{0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 2> value{0, 0};
    if (reported) {
        for (size_t i = 0; i < kOrbxColourIds.size(); ++i) {
            const uint16_t share = record->CoverageHundredths(kOrbxColourIds[i]);
            hundredths[2 * i] = static_cast<uint8_t>(share >> 8);
            hundredths[2 * i + 1] = static_cast<uint8_t>(share);
        }
        record.reset();
        bytes = endBytes;
        value = {static_cast<uint8_t>(page.endOfPageValue >> 8), static_cast<uint8_t>(page.endOfPageValue)};
    }
    WriteOrbxDataRecord(kCoverageRecordId, kCoveragePlaneType, hundredths);
    WriteOrbxDataRecord(kEndOfPageBytesId, kEndOfPageBytesType, bytes);
    WriteOrbxDataRecord(kEndOfPageValueId, kEndOfPageValueType, value);
}

bool FilterORBX::EndPage(PageRecord* page) {
    compressor_.reset();
    if (page == nullptr) {
        return true;
    }
    if (coverageA_) {
        std::array<uint8_t, 4> percent;
        for (size_t i = 0; i < kOrbxColourIds.size(); ++i) {
            percent[i] = coverageA_->Percent(kOrbxColourIds[i]);
        }
        WriteOrbxDataRecord(kCoverageRecordId, kCoverageSampleType, percent);
        coverageA_.reset();
    }
    if (config_.coverageB) {
        WriteCoverageReport(*page, coverageB_);
    }
    if (config_.coverageC) {
        WriteCoverageReport(*page, coverageC_);
    }
    RecordHead end;
    end.Put8(0x01);
    end.Put16(static_cast<uint32_t>(page->copies));
    Write(end.bytes());
    return true;
}

void FilterORBX::GetCoverage(int32_t plane, int32_t* ink, int32_t* total, int32_t* lines) {
    if (plane < 0 || plane >= kOrbxCoveragePlanes) {
        return;
    }
    auto put = [](int32_t* out, int64_t value) {
        if (out != nullptr) *out = ClampToInt32(value);
    };
    if (coverageA_) {
        put(ink, coverageA_->planes[plane].ink);
        put(total, coverageA_->planes[plane].total);
    }
    for (const OrbxCoverageRecord* record : {coverageB_.get(), coverageC_.get()}) {
        if (record != nullptr) {
            put(ink, record->planes[plane].ink);
            put(total, record->planes[plane].total);
            put(lines, record->planes[plane].linesCounted);
        }
    }
}

void FilterORBX::AddCoverage(int32_t plane, int32_t ink, int32_t total, int32_t lines) {
    if (plane < 0 || plane >= kOrbxCoveragePlanes) {
        return;
    }
    if (coverageA_) {
        coverageA_->planes[plane].ink += ink;
        coverageA_->planes[plane].total += total;
        ++coverageA_->planes[plane].additions;
    }
    for (OrbxCoverageRecord* record : {coverageB_.get(), coverageC_.get()}) {
        if (record != nullptr) {
            record->planes[plane].ink += ink;
            record->planes[plane].total += total;
            record->planes[plane].linesCounted += lines;
        }
    }
}

void FilterORBX::FinishCoverage(int32_t plane, PageRecord* page, int32_t remainingLines) {
    if (page == nullptr) {
        return;
    }
    for (OrbxCoverageRecord* record : {coverageB_.get(), coverageC_.get()}) {
        if (record != nullptr) {
            record->AddRemainingLines(plane, page->outputBitsPerPixel, page->printableWidth,
                                      remainingLines);
        }
    }
}

int32_t FilterORBX::GetCoveredLines(PageRecord* page) {
    if (coverageC_) {
        return coverageC_->end > coverageC_->start ? coverageC_->end - coverageC_->start
                                                   : coverageC_->start - coverageC_->end;
    }
    return page != nullptr ? page->printableHeight : 0;
}

}  // namespace tvra
