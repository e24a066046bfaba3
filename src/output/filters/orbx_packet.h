// One colour plane's packet of the ORBX packet stream: it gathers a plane's
// coded bytes up to a fixed payload capacity and writes them as a packet
// record (12-byte header, 32-byte sub-header, payload, zero padding to a
// multiple of 32 and a 32-bit sum). The record is built in the packet's own
// buffer and written in one piece.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace tvra {

class ORBXPacket {
public:
    // Positions of a packet within its plane's stream.
    static constexpr int32_t kFirst = 0;
    static constexpr int32_t kLater = 1;
    static constexpr int32_t kLast = 2;

    ORBXPacket(int32_t colourId, int32_t compressionCode, int32_t capacity);
    virtual ~ORBXPacket() = default;

    // False when the buffer could not be had.
    bool ready() const { return buffer_ != nullptr; }
    virtual bool IsFull() const { return fill_ >= capacity_; }
    // Takes up to the free room of `data`; returns the count taken.
    virtual int32_t Append(const uint8_t* data, int32_t size);

    // The packet record of what is held; the counter and position stay.
    std::span<const uint8_t> Record();
    // After a record went out: the next packet of the plane.
    void Advance();

    void SetLastBand(int32_t rowBytes, int32_t lines) {
        rowBytes_ = rowBytes;
        lines_ = lines;
    }
    void SetPosition(int32_t position) { position_ = position; }
    int32_t counter() const { return counter_; }
    int32_t position() const { return position_; }

    static constexpr int32_t kHeaderSize = 12;
    static constexpr int32_t kSubHeaderSize = 32;
    static constexpr int32_t kAlignment = 32;

private:
    std::unique_ptr<uint8_t[]> buffer_;
    int32_t capacity_;
    int32_t fill_ = 0;
    int32_t colourId_;
    int32_t compressionCode_;
    int32_t counter_ = 0;
    int32_t position_ = kFirst;
    int32_t rowBytes_ = 0;
    int32_t lines_ = 0;
};

}  // namespace tvra
