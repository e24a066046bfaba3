// The end of an ORBX page: the coverage reports, the end-of-page record,
// the coverage slots through which the print-format stage merges the
// counters of several filters, and the tagged data records they use.
#include <array>

#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_record_head.h"

namespace tvra {
namespace {

// Coverage and end-of-page data records: (id, type).
constexpr int32_t kCoverageRecordId = 16;
// Four bytes, one whole percent per colour. It shares its id with the plane record below, so the
// type tells the two apart.
constexpr int32_t kCoverageSampleType = 22;
// Eight bytes, a 16-bit share in hundredths of a percent for each of the four colours.
constexpr int32_t kCoveragePlaneType = 24;
constexpr int32_t kEndOfPageBytesId = 17;
constexpr int32_t kEndOfPageBytesType = 22;
constexpr int32_t kEndOfPageValueId = 18;
constexpr int32_t kEndOfPageValueType = 18;

}  // namespace

using orbx::ClampToInt32;
using orbx::RecordHead;

// Picks the short head when id and size each fit in a byte, otherwise the long one with a 16-bit
// id and a 32-bit size. The end-of-page value, id 18, type 18 and 2 bytes long, gets the head
// fields 0x14, 18, 18, 2. The type is a single byte in both forms.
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

// Writes the same three records whether or not there is something to report, with fillers in place
// of missing values. A report needs both a record and at least one nonzero end-of-page byte; when
// the bytes are all zero, the record is left in place.
void FilterORBX::WriteCoverageReport(const PageRecord& page,
                                     std::unique_ptr<OrbxCoverageRecord>& record) {
    const std::array<uint8_t, 3> endBytes{page.endOfPageBytes[0], page.endOfPageBytes[1],
                                          page.endOfPageBytes[2]};
    const bool reported = record != nullptr && (endBytes[0] | endBytes[1] | endBytes[2]) != 0;
    std::array<uint8_t, 8> hundredths;
    // 0xFFFF cannot be mistaken for a share, since CoverageHundredths gives at most 10000.
    hundredths.fill(0xFF);
    std::array<uint8_t, 3> bytes{0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 2> value{0, 0};
    if (reported) {
        for (size_t i = 0; i < kOrbxColourIds.size(); ++i) {
            const uint16_t share = record->CoverageHundredths(kOrbxColourIds[i]);
            // High byte first, in the order of kOrbxColourIds: a share of 3333 is 0x0D05 and is
            // sent as 0x0D, 0x05.
            hundredths[2 * i] = static_cast<uint8_t>(share >> 8);
            hundredths[2 * i + 1] = static_cast<uint8_t>(share);
        }
        // Dropping the record makes the next call write fillers unless a new record has been set
        // up.
        record.reset();
        bytes = endBytes;
        value = {static_cast<uint8_t>(page.endOfPageValue >> 8), static_cast<uint8_t>(page.endOfPageValue)};
    }
    WriteOrbxDataRecord(kCoverageRecordId, kCoveragePlaneType, hundredths);
    WriteOrbxDataRecord(kEndOfPageBytesId, kEndOfPageBytesType, bytes);
    WriteOrbxDataRecord(kEndOfPageValueId, kEndOfPageValueType, value);
}

// Ends the page in a fixed order: the compressor is released, the coverage records are written,
// and the end-of-page record with the number of copies comes last. A null page still releases the
// compressor but writes nothing and leaves the counters alone.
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
    // Tests the configuration and not the record, unlike report A above, because the fillers must
    // still be written once the record is gone.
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

// Reads one plane's counters for merging. Any output pointer may be null. Outputs keep their old
// values for a plane out of range or when no record exists, so the caller should set them
// beforehand. If several records exist, the last one read wins, and record A has no line count to
// give.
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

// Takes the values in the units GetCoverage returns, already divided by 8, so they are added
// directly and the remainders stay untouched.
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

// Must come before EndPage, which drops a record once it is reported. Record A is left out because
// its total covers just the sampled bands.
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

// With record C the result is the distance between start and end, whichever is larger, and the
// page is not read.
int32_t FilterORBX::GetCoveredLines(PageRecord* page) {
    if (coverageC_) {
        return coverageC_->end > coverageC_->start ? coverageC_->end - coverageC_->start
                                                   : coverageC_->start - coverageC_->end;
    }
    return page != nullptr ? page->printableHeight : 0;
}

}  // namespace tvra
