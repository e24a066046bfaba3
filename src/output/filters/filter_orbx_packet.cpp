#include "output/filters/filter_orbx_packet.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "output/compress/blank_band.h"
#include "output/compress/compression_scheme.h"
#include "output/filters/orbx_record_head.h"

namespace tvra {

FilterORBXPacket::FilterORBXPacket()
    : FilterORBX(OrbxConfig{2, 3, kSchemeJBIG, kOrbxRecordSegmented, false, false, false}) {}

void FilterORBXPacket::DropPlanes() {
    for (int32_t p = 0; p < kMaxPlanes; ++p) {
        streams_[p].reset();
        packets_[p].reset();
        nextLine_[p] = 0;
    }
}

bool FilterORBXPacket::StartPage(PageRecord* page) {
    if (page == nullptr) return true;
    WriteOrbxPageStart(*page);
    DropPlanes();
    planeCount_ = page->outputPlanes;
    if (planeCount_ > kMaxPlanes) {
        ReportFailure();  // the language has colour ids for K, C, M and Y only
        planeCount_ = kMaxPlanes;
    }
    if (planeCount_ > 0 && !SetUpPlaneStream(*page, 0)) ReportFailure();
    return true;
}

bool FilterORBXPacket::SetUpPlaneStream(const PageRecord& page, int32_t plane) {
    if (packets_[plane]) return true;
    auto packet = std::unique_ptr<ORBXPacket>(new (std::nothrow) ORBXPacket(
        kOrbxColourIds[static_cast<size_t>(plane)], MapCompressionCode(config().scheme), page.packetCapacity));
    auto stream = std::unique_ptr<StreamCompressor>(new (std::nothrow) StreamCompressor(config().scheme));
    if (!packet || !packet->ready() || !stream) return false;
    if (!stream->Init(orbx::ClampToInt32(int64_t{page.bytesPerLine} * 8), page.bandAreaHeight, 0)) return false;
    // The image's header goes out at once as packet 0.
    FeedPacket(*packet, stream->GetOutput(), stream->GetSize(), true);
    packets_[plane] = std::move(packet);
    streams_[plane] = std::move(stream);
    return true;
}

bool FilterORBXPacket::CodeLines(int32_t plane, const uint8_t* data, int32_t width, int32_t lines,
                                 int32_t rowBytes) {
    StreamCompressor& stream = *streams_[plane];
    if (stream.Compress(data, width, lines, rowBytes) == kCompressFailed) return false;
    packets_[plane]->SetLastBand(rowBytes, lines);
    FeedPacket(*packets_[plane], stream.GetOutput(), stream.GetSize(), false);
    return true;
}

bool FilterORBXPacket::WriteBand(PageRecord* page, BandBlock* block) {
    if (page == nullptr || block == nullptr || block->lines <= 0 || block->rowBytes <= 0 ||
        block->planes <= 0) {
        return true;
    }
    if (block->planes > kMaxPlanes) {
        ReportFailure();
        return true;
    }
    const int32_t first = block->firstDeviceLine;
    const int32_t end = static_cast<int32_t>(
        std::min<int64_t>(int64_t{first} + block->lines, std::max(page->bandAreaHeight, 0)));
    if (first < 0 || end <= first) return true;
    for (int32_t p = 0; p < block->planes; ++p) {
        const std::span<const uint8_t> plane = block->Plane(p);
        if (static_cast<int64_t>(plane.size()) != block->PlaneBytes()) {
            ReportFailure();  // the band's buffer does not hold the plane
            continue;
        }
        if (!packets_[p]) {
            if (IsBlankBand(plane)) continue;
            if (!SetUpPlaneStream(*page, p)) {
                ReportFailure();
                continue;
            }
        }
        // Lines already coded are not coded again.
        const int32_t start = std::max(first, nextLine_[p]);
        if (start >= end) continue;
        // The lines before the band that the plane has not had: blank, up to
        // the band's first line exactly.
        if (nextLine_[p] < start) {
            const size_t need = static_cast<size_t>(block->PlaneBytes());
            if (blankSize_ < need) {
                blankLines_.reset(new (std::nothrow) uint8_t[need]);
                blankSize_ = blankLines_ ? need : 0;
                if (blankLines_) std::memset(blankLines_.get(), 0xFF, need);
            }
            if (!blankLines_) {
                ReportFailure();
                continue;
            }
            for (int32_t y = nextLine_[p]; y < start; y += block->lines) {
                const int32_t count = std::min(block->lines, start - y);
                if (!CodeLines(p, blankLines_.get(), block->width, count, block->rowBytes)) ReportFailure();
            }
        }
        nextLine_[p] = end;
        const uint8_t* from = plane.data() + static_cast<size_t>(start - first) * static_cast<size_t>(block->rowBytes);
        if (!CodeLines(p, from, block->width, end - start, block->rowBytes)) ReportFailure();
    }
    return true;
}

void FilterORBXPacket::FeedPacket(ORBXPacket& packet, const uint8_t* data, int32_t size, bool flush) {
    bool written = false;
    while (size > 0) {
        const int32_t taken = packet.Append(data, size);
        if (packet.IsFull()) {
            WriteOrbxPacket(packet);
            packet.Advance();
            written = true;
        }
        if (taken <= 0) break;
        data += taken;
        size -= taken;
    }
    if (flush && !written) {
        WriteOrbxPacket(packet);
        packet.Advance();
    }
}

void FilterORBXPacket::WriteOrbxPacket(ORBXPacket& packet) { Write(packet.Record()); }

void FilterORBXPacket::FinishPlaneStream(int32_t plane) {
    if (streams_[plane]) {
        StreamCompressor& stream = *streams_[plane];
        stream.Finish();
        if (!stream.intact()) ReportFailure();
        if (packets_[plane]) FeedPacket(*packets_[plane], stream.GetOutput(), stream.GetSize(), false);
    }
    if (packets_[plane]) {
        packets_[plane]->SetPosition(ORBXPacket::kLast);
        WriteOrbxPacket(*packets_[plane]);
        packets_[plane].reset();
    }
    streams_[plane].reset();
}

bool FilterORBXPacket::EndPage(PageRecord* page) {
    for (int32_t p = 0; p < planeCount_; ++p) FinishPlaneStream(p);
    DropPlanes();
    return FilterORBX::EndPage(page);  // no compressor, no coverage: the end-of-page record
}

}  // namespace tvra
