// The output that the compressor's JPEG schemes write into: the compressor's
// byte sink, grown when a write passes its capacity so that headers of tiny
// bands and bands that code larger than their buffer come out whole.
#pragma once

#include <cstdint>
#include <memory>

#include "output/compress/byte_sink.h"

namespace tvra {

struct GrowingOutput {
    std::unique_ptr<uint8_t[]>* store;  // owns sink->data
    ByteSink* sink;
};

// A JpegWriteCallback over a GrowingOutput. When the buffer cannot grow the
// sink's overflow mark is set and later writes are dropped.
void AppendToGrowingOutput(const uint8_t* bytes, void* context, int32_t count);

}  // namespace tvra
