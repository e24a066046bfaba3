// The ORBX packet stream: each colour plane of a page is one JBIG image as
// high as the page, coded band by band with a StreamCompressor and cut into
// packets of a fixed payload capacity. The job wrapper, page record, band
// geometry and end-of-page record are FilterORBX's; there are no band or
// coverage records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "output/compress/stream_compressor.h"
#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_packet.h"

namespace tvra {

class FilterORBXPacket final : public FilterORBX {
public:
    FilterORBXPacket();

    bool StartPage(PageRecord* page) override;
    bool WriteBand(PageRecord* page, BandBlock* block) override;
    bool EndPage(PageRecord* page) override;

    static constexpr int32_t kMaxPlanes = 4;

    // The most an end page of a page `width` dots wide writes with packets
    // of `packetCapacity` payload bytes and `planes` planes: every plane's
    // held payload and the end of its image as packets, then the
    // end-of-page record.
    static int64_t EndPageBytes(int32_t packetCapacity, int32_t planes, int64_t width);
    // The same for the widest paper of the table at `xDpi`: what a job's
    // page end can need.
    static int64_t LargestEndPageBytes(int32_t packetCapacity, int32_t planes, int32_t xDpi);

private:
    // The plane's packet and stream, unless it has them; false when they
    // cannot be had.
    bool SetUpPlaneStream(const PageRecord& page, int32_t plane);
    // Codes `lines` lines of the plane into its stream and feeds the packets.
    bool CodeLines(int32_t plane, const uint8_t* data, int32_t width, int32_t lines, int32_t rowBytes);
    void FinishPlaneStream(int32_t plane);
    // Moves coded bytes into packets, writing every packet that fills; with
    // `flush`, also the held one when none was written.
    void FeedPacket(ORBXPacket& packet, const uint8_t* data, int32_t size, bool flush);
    void WriteOrbxPacket(ORBXPacket& packet);
    void DropPlanes();

    int32_t planeCount_ = 0;
    std::array<std::unique_ptr<StreamCompressor>, kMaxPlanes> streams_;
    std::array<std::unique_ptr<ORBXPacket>, kMaxPlanes> packets_;
    std::array<int32_t, kMaxPlanes> nextLine_{};
    int32_t codedLines_ = 0;  // the end of the page's lowest band so far
    std::unique_ptr<uint8_t[]> blankLines_;
    size_t blankSize_ = 0;
};

}  // namespace tvra
