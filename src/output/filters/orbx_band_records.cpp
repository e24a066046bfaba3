// ORBX band records: per plane a blank test, the coverage count, the page
// compressor's output and a record in the filter's layout, each closed by its
// byte sum.
#include <algorithm>
#include <array>
#include <cstring>

#include "output/compress/blank_band.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/jbig_encoder.h"
#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_record_head.h"

namespace tvra {
namespace {

constexpr int32_t kMaxOrbxPlanes = static_cast<int32_t>(kOrbxColourIds.size());
constexpr int32_t kShortFormBands = 256;
// JBIG band data whose header went out in a header record.
constexpr int32_t kOrbxCodeJbigWithoutHeader = 0x15;

// The band's AT offset for the plane's colorant: the band bytes hold C, M,
// Y and K in that order.
int32_t AtOffsetOf(const BandBlock& block, int32_t plane) {
    static constexpr int kBandByteOfPlane[] = {3, 0, 1, 2};  // K, C, M, Y
    return block.bandBytes[kBandByteOfPlane[plane]];
}

}  // namespace

using orbx::BandCount;
using orbx::ByteSum;
using orbx::RecordHead;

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

void FilterORBX::WritePlaneRecord(const BandBlock& block, int32_t bandCount, int32_t colourIdOrCode,
                                  int32_t code, std::span<const uint8_t> data, bool segment) {
    const bool longForm = bandCount > kShortFormBands;
    const bool withSum = !(config_.recordMode == kOrbxRecordPlain && config_.generation == 0);
    const auto length = static_cast<uint32_t>(data.size() + (withSum ? 4 : 0));
    const auto colourId = static_cast<uint32_t>(colourIdOrCode);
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
            // Multi-part records state the width in pixels.
            head.Put16(static_cast<uint32_t>(config_.recordMode == kOrbxRecordMultiPart ? block.width
                                                                                        : block.rowBytes));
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

void FilterORBX::AttachPageContext(PageRecord* page) {
    if (page != nullptr) bands_.AttachTo(*page);
}

void FilterORBX::StartBandLedger(PageRecord& page) {
    // Driven without the print-format stage, the filter keeps its own.
    if (OrbxBandLedger::OfPage(page) == nullptr) bands_.AttachTo(page);
    if (OrbxBandLedger::OfPage(page) == &bands_ && !bands_.Reset(BandCount(page))) ReportFailure();
}

bool FilterORBX::HasWholePlanes(const BandBlock& block) {
    if (block.planes < 0 || block.planes > kMaxOrbxPlanes) return false;
    for (int32_t p = 0; p < block.planes; ++p) {
        if (static_cast<int64_t>(block.Plane(p).size()) != block.PlaneBytes()) return false;
    }
    return true;
}

bool FilterORBX::MayTakeBand(const PageRecord& page, const BandBlock& block) const {
    if (!HasWholePlanes(block)) return false;
    const OrbxBandLedger* ledger = OrbxBandLedger::OfPage(page);
    return (ledger != nullptr ? *ledger : bands_).IsFree(block.bandNumber);
}

void FilterORBX::TakeBand(const PageRecord& page, const BandBlock& block) {
    OrbxBandLedger* ledger = OrbxBandLedger::OfPage(page);
    (ledger != nullptr ? *ledger : bands_).Take(block.bandNumber);
}

bool FilterORBX::WriteBand(PageRecord* page, BandBlock* block) {
    if (page == nullptr || block == nullptr || block->lines <= 0 || block->rowBytes <= 0) {
        return true;
    }
    // A band the page cannot take is refused before anything is written:
    // a second record set for one number, or a plane cut short, would make
    // the page disagree with itself.
    if (!MayTakeBand(*page, *block)) {
        ReportFailure();
        return true;
    }
    const int32_t bandCount = BandCount(*page);
    if (config_.recordMode == kOrbxRecordMultiPart) return WriteMultiPartBand(*page, *block, bandCount);
    std::array<bool, kMaxOrbxPlanes> blank{};
    for (int32_t p = 0; p < block->planes; ++p) {
        blank[static_cast<size_t>(p)] = IsBlankBand(block->Plane(p));
        if (!blank[static_cast<size_t>(p)] && compressor_ == nullptr) {
            ReportFailure();  // the page's bands cannot be coded
            return true;
        }
    }
    bool anyWritten = false;
    for (int32_t p = 0; p < block->planes; ++p) {
        if (blank[static_cast<size_t>(p)]) continue;
        const std::span<const uint8_t> plane = block->Plane(p);
        compressor_->SetParam(kParamBandNumber, block->bandNumber);
        compressor_->SetParam(kParamBandCount, bandCount);
        compressor_->SetParam(kParamResolution, page->xDpi);
        compressor_->SetParam(kParamPreferLzw, block->planeMask == 1 ? 1 : 0);
        compressor_->SetParam(kParamJbigNoTypicalPrediction, 1);
        if (config_.scheme == kSchemeJBIGAT) {
            compressor_->SetParam(kParamJbigAtOffset, AtOffsetOf(*block, p));
        }
        int32_t scheme = compressor_->Compress(plane.data(), block->width, block->lines, block->rowBytes);
        std::span<const uint8_t> data;
        if (scheme == kCompressFailed || compressor_->GetSize() < 0) {
            // No buffer for the coder, or a coder that gave up: the plane
            // goes out uncompressed.
            scheme = kSchemeUncompressed;
            data = plane;
        } else {
            data = {compressor_->GetOutput(), static_cast<size_t>(std::max(compressor_->GetSize(), 0))};
        }
        if (config_.recordMode == kOrbxRecordPerPlane &&
            (scheme == kSchemeJBIG || scheme == kSchemeJBIGAT) && data.size() > kJbigHeaderSize) {
            // The BIH goes out in a header record (the page's for 19, the
            // band's own for 24) and the data after it under code 0x15.
            if (scheme == kSchemeJBIGAT) {
                WriteOrbxJbigHeaderRecord(data.first(kJbigHeaderSize));
            }
            data = data.subspan(kJbigHeaderSize);
            scheme = kOrbxCodeJbigWithoutHeader;
        }
        const bool segment = config_.recordMode == kOrbxRecordSegmented && anyWritten;
        WritePlaneRecord(*block, bandCount, kOrbxColourIds[static_cast<size_t>(p)], MapCompressionCode(scheme),
                         data, segment);
        anyWritten = true;
    }
    if (config_.recordMode == kOrbxRecordSegmented && anyWritten) {
        static constexpr uint8_t kEndOfBand = 0x00;
        Write(&kEndOfBand, 1);
    }
    // A band whose records were lost is not the page's: its ink is not
    // counted and its number stays free.
    if (Failed()) return true;
    for (int32_t p = 0; p < block->planes; ++p) {
        CountCoverage(*page, *block, p, block->Plane(p), blank[static_cast<size_t>(p)]);
    }
    TakeBand(*page, *block);
    return true;
}

}  // namespace tvra
