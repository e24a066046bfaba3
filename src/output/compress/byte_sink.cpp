/*
 * Appends coded bytes to a buffer that may grow through its owner's callback. Both put functions
 * go through MakeRoom when space runs short, and a write that still does not fit is dropped whole
 * and marked in overflow. GrowSinkStore does the growing for owners that keep the buffer in a
 * unique_ptr.
 */
#include "output/compress/byte_sink.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace tvra {
namespace {

// True when `count` more bytes fit, after growing the buffer if the sink
// can grow; otherwise marks the overflow.
bool MakeRoom(ByteSink& sink, int32_t count) {
    // Comparing with the space left avoids an int32_t overflow in length + count. With capacity
    // 10, length 8 and count 3, the owner is asked for 11 bytes.
    if (count <= sink.capacity - sink.length) return true;
    if (sink.grow != nullptr && sink.grow(sink, int64_t{sink.length} + count)) return true;
    sink.overflow = true;
    return false;
}

}  // namespace

void PutByte(uint8_t value, ByteSink* sink) {
    // Without a buffer the byte vanishes and overflow stays unset, so callers must test data
    // themselves.
    if (sink == nullptr || sink->data == nullptr || sink->capacity < 1) {
        return;
    }
    if (sink->length >= sink->capacity && !MakeRoom(*sink, 1)) {
        return;
    }
    sink->data[sink->length++] = value;
}

void PutBytes(const uint8_t* bytes, ByteSink* sink, int32_t count) {
    if (sink == nullptr || sink->data == nullptr || sink->capacity < 1 || count <= 0) {
        return;
    }
    if (!MakeRoom(*sink, count)) {
        return;
    }
    std::memcpy(sink->data + sink->length, bytes, static_cast<size_t>(count));
    sink->length += count;
}

uint8_t* SinkOutputPart(const ByteSink& sink, int32_t index, int32_t count) {
    if (count == 0) return sink.data;
    if (sink.data == nullptr || count < 0 || index < 0 || index >= count) return nullptr;
    // A share is rounded down: 100 bytes in 3 parts gives starts at 0, 33 and 66.
    const int32_t part = sink.partBytes > 0 ? sink.partBytes : sink.capacity / count;
    return sink.data + static_cast<size_t>(part) * static_cast<size_t>(index);
}

int32_t SinkPlaneSize(const ByteSink& sink, int32_t plane) {
    if (plane < 0 || plane >= static_cast<int32_t>(sink.planeSizes.size())) return 0;
    return sink.planeSizes[static_cast<size_t>(plane)];
}

bool GrowSinkStore(ByteSink& sink, std::unique_ptr<uint8_t[]>& store, int64_t need) {
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    if (need > kLimit) return false;
    // Doubling keeps byte-by-byte writing from reallocating each time: at capacity 100, a need of
    // 101 gives 200.
    const int64_t size = std::min(std::max(need, 2 * int64_t{sink.capacity}), kLimit);
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!grown) return false;
    if (sink.length > 0 && sink.data != nullptr) {
        std::memcpy(grown.get(), sink.data, static_cast<size_t>(sink.length));
    }
    // This frees the old buffer, so the copy above must come first.
    store = std::move(grown);
    sink.data = store.get();
    sink.capacity = static_cast<int32_t>(size);
    return true;
}

}  // namespace tvra
