/*
 * Passes encoded bytes on to the byte sink behind the opaque context.
 */
#include "output/compress/jpeg/jpeg_output_sink.h"

namespace tvra {

void AppendToByteSink(const uint8_t* bytes, void* context, int32_t count) {
    auto* sink = static_cast<ByteSink*>(context);
    // Empty writes return before the overflow mark.
    if (count <= 0) return;
    if (sink->data == nullptr || sink->capacity < 1) {
        sink->overflow = true;
        return;
    }
    PutBytes(bytes, sink, count);
}

}  // namespace tvra
