// The output that the compressor's JPEG schemes write into: the compressor's
// byte sink, which grows through its owner when a write passes its capacity,
// so that headers of tiny bands and bands that code larger than their buffer
// come out whole.
#pragma once

#include <cstdint>

#include "output/compress/byte_sink.h"

namespace tvra {

// A JpegWriteCallback over a ByteSink. A sink without a buffer, or one that
// cannot grow, is marked overflowed, so that the image is never taken as
// coded.
void AppendToByteSink(const uint8_t* bytes, void* context, int32_t count);

}  // namespace tvra
