#include "output/compress/byte_sink.h"

#include <cstring>

namespace tvra {

void PutByte(uint8_t value, ByteSink* sink) {
    if (sink == nullptr || sink->data == nullptr || sink->capacity < 1) {
        return;
    }
    if (sink->length >= sink->capacity) {
        sink->overflow = true;
        return;
    }
    sink->data[sink->length++] = value;
}

void PutBytes(const uint8_t* bytes, ByteSink* sink, int32_t count) {
    if (sink == nullptr || sink->data == nullptr || sink->capacity < 1 || count <= 0) {
        return;
    }
    if (count > sink->capacity - sink->length) {
        sink->overflow = true;
        return;
    }
    std::memcpy(sink->data + sink->length, bytes, static_cast<size_t>(count));
    sink->length += count;
}

}  // namespace tvra
