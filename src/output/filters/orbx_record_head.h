// What the ORBX record writers share: a big-endian record head assembled
// before it is written in one piece, the byte sum that closes band data, and
// the page's band count.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "output/page_record.h"
#include "platform/byte_order.h"

namespace tvra::orbx {

class RecordHead {
public:
    void Put8(uint32_t value) { bytes_[size_++] = static_cast<uint8_t>(value); }
    void Put16(uint32_t value) {
        StoreBe16(&bytes_[size_], value);
        size_ += 2;
    }
    void Put32(uint32_t value) {
        StoreBe32(&bytes_[size_], value);
        size_ += 4;
    }
    std::span<const uint8_t> bytes() const { return {bytes_.data(), size_}; }

private:
    std::array<uint8_t, 24> bytes_{};
    size_t size_ = 0;
};

inline std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The 32-bit sum of the bytes, each added as an unsigned value.
inline uint32_t ByteSum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (const uint8_t byte : bytes) sum += byte;
    return sum;
}

inline int32_t CeilDiv(int64_t value, int64_t divisor) {
    return static_cast<int32_t>((value + divisor - 1) / divisor);
}

inline int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The band-area height over the band height, any remainder counting as one
// more band.
inline int32_t BandCount(const PageRecord& page) {
    return page.bandHeight > 0 ? CeilDiv(std::max(page.bandAreaHeight, 0), page.bandHeight) : 1;
}

}  // namespace tvra::orbx
