/*
 * Gathers compressed data into one buffer and frames it as a band record with a sub-header,
 * padding and a checksum. The caller appends until less is taken than offered, sends Record, then
 * calls Advance before appending the rest. If the buffer could not be allocated, Append takes 0
 * bytes and Record is empty.
 */
#include "output/filters/orbx_packet.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tvra {
namespace {

constexpr int32_t kPayloadAt = ORBXPacket::kHeaderSize + ORBXPacket::kSubHeaderSize;
constexpr uint8_t kMagic[4] = {0x39, 0xAB, 0xCD, 0xEF};

// High byte first, as Put32 below also writes its two halves.
void Put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void Put32(uint8_t* at, uint32_t value) {
    Put16(at, value >> 16);
    Put16(at + 2, value);
}

}  // namespace

ORBXPacket::ORBXPacket(int32_t colourId, int32_t compressionCode, int32_t capacity)
    : capacity_(std::max(capacity, 1)), colourId_(colourId), compressionCode_(compressionCode) {
    // Header, sub-header, payload, padding and sum.
    const size_t size = size_t{kPayloadAt} + static_cast<size_t>(capacity_) + kAlignment + 4;
    buffer_.reset(new (std::nothrow) uint8_t[size]);
}

int32_t ORBXPacket::Append(const uint8_t* data, int32_t size) {
    if (!buffer_ || data == nullptr || size <= 0) return 0;
    // With a capacity of 100 and 90 bytes filled, an offer of 30 takes 10.
    const int32_t taken = std::min(size, capacity_ - fill_);
    std::memcpy(buffer_.get() + kPayloadAt + fill_, data, static_cast<size_t>(taken));
    fill_ += taken;
    return taken;
}

std::span<const uint8_t> ORBXPacket::Record() {
    if (!buffer_) return {};
    // The first packet goes unpadded; others round up. With an alignment of 4, 5 bytes would
    // become (5 + 3) / 4 * 4 = 8.
    const int32_t padded = position_ == kFirst ? fill_ : (fill_ + kAlignment - 1) / kAlignment * kAlignment;
    uint8_t* record = buffer_.get();
    std::memset(record + kPayloadAt + fill_, 0, static_cast<size_t>(padded - fill_));
    record[0] = 0x0C;
    record[1] = static_cast<uint8_t>(counter_);
    Put16(record + 2, static_cast<uint32_t>(rowBytes_));
    Put16(record + 4, static_cast<uint32_t>(lines_));
    record[6] = static_cast<uint8_t>(colourId_);
    record[7] = static_cast<uint8_t>(compressionCode_);
    Put32(record + 8, static_cast<uint32_t>(kSubHeaderSize + padded + 4));
    uint8_t* sub = record + kHeaderSize;
    std::memset(sub, 0, kSubHeaderSize);
    std::memcpy(sub, kMagic, sizeof kMagic);
    Put32(sub + 4, static_cast<uint32_t>(padded));
    sub[8] = static_cast<uint8_t>(position_);
    uint32_t sum = 0;
    // Runs after the sub-header is complete, as its bytes are summed too. The padding is zero and
    // can be skipped.
    for (int32_t i = 0; i < kSubHeaderSize + fill_; ++i) sum += sub[i];
    Put32(record + kPayloadAt + padded, sum);
    // The span points into the packet's own buffer, so it must be used before the next Append.
    return {record, static_cast<size_t>(kPayloadAt + padded + 4)};
}

void ORBXPacket::Advance() {
    ++counter_;
    fill_ = 0;
    if (position_ == kFirst) position_ = kLater;
}

}  // namespace tvra
