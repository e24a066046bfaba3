#include "output/filters/filter_orbx_packet.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "output/compress/blank_band.h"
#include "output/compress/compression_scheme.h"
#include "output/filters/orbx_record_head.h"
#include "output/paper_sizes.h"

namespace tvra {

FilterORBXPacket::FilterORBXPacket()
    : FilterORBX(OrbxConfig{2, 3, kSchemeJBIG, kOrbxRecordSegmented, false, false, false}) {}

void FilterORBXPacket::DropPlanes() {
    for (int32_t p = 0; p < kMaxPlanes; ++p) {
        streams_[p].reset();
        packets_[p].reset();
        nextLine_[p] = 0;
    }
    codedLines_ = 0;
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
    const int64_t first = block->firstDeviceLine;
    const int64_t end = std::min<int64_t>(first + block->lines, std::max(page->bandAreaHeight, 0));
    // Each plane is one image coded from the top of the page down, and the
    // packets carry no band numbers: a band is placed by its lines. One
    // whose first line lies above the lines already coded (out of order, or
    // given before) has no place left and is refused whole.
    if (!HasWholePlanes(*block) || first < 0 || end <= first || first < codedLines_) {
        ReportFailure();
        return true;
    }
    const auto firstLine = static_cast<int32_t>(first);
    const auto endLine = static_cast<int32_t>(end);
    for (int32_t p = 0; p < block->planes; ++p) {
        const std::span<const uint8_t> plane = block->Plane(p);
        if (!packets_[p]) {
            if (IsBlankBand(plane)) continue;
            if (!SetUpPlaneStream(*page, p)) {
                ReportFailure();
                continue;
            }
        }
        // Lines already coded are not coded again.
        const int32_t start = std::max(firstLine, nextLine_[p]);
        if (start >= endLine) continue;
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
        nextLine_[p] = endLine;
        const uint8_t* from = plane.data() + static_cast<size_t>(start - firstLine) * static_cast<size_t>(block->rowBytes);
        if (!CodeLines(p, from, block->width, endLine - start, block->rowBytes)) ReportFailure();
    }
    // The coders have moved on, whether or not their packets reached the
    // driver.
    codedLines_ = endLine;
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

int64_t FilterORBXPacket::LargestEndPageBytes(int32_t packetCapacity, int32_t planes, int32_t xDpi) {
    // The widest line of the paper table at the resolution (a turned page
    // runs along the paper's height).
    const int32_t x = std::max(xDpi, 1);
    return EndPageBytes(packetCapacity, planes,
                        LargestOverPapers(x, x, [](int32_t width, int32_t) { return width; }));
}

int64_t FilterORBXPacket::EndPageBytes(int32_t packetCapacity, int32_t planes, int64_t width) {
    // The line raised to whole 256-bit units.
    const int64_t lineBytes = (std::max<int64_t>(width, 0) + 255) / 256 * 32;
    // The end of an image codes the lines no band gave as blank: the first
    // of them against the line above, the rest as repeats of it at a
    // fraction of a bit each, then the coder's flush and the end marker. A
    // raw line and 1 KB hold that with room to spare (a line of noise above
    // costs a few hundred bytes).
    const int64_t finish = lineBytes + 1024;
    // Below a full packet's payload is held; with the finish it goes out as
    // full packets and a last one, each with its heads, sum and padding.
    const int64_t capacity = std::max(packetCapacity, 1);
    const int64_t payload = capacity - 1 + finish;
    const int64_t packets = payload / capacity + 1;
    constexpr int64_t kPacketFrame =
        ORBXPacket::kHeaderSize + ORBXPacket::kSubHeaderSize + 4 + ORBXPacket::kAlignment - 1;
    constexpr int64_t kEndOfPageRecord = 3;
    return int64_t{std::clamp(planes, 0, kMaxPlanes)} * (payload + packets * kPacketFrame) + kEndOfPageRecord;
}

bool FilterORBXPacket::EndPage(PageRecord* page) {
    for (int32_t p = 0; p < planeCount_; ++p) FinishPlaneStream(p);
    DropPlanes();
    return FilterORBX::EndPage(page);  // no compressor, no coverage: the end-of-page record
}

}  // namespace tvra
