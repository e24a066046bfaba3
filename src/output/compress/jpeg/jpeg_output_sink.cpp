#include "output/compress/jpeg/jpeg_output_sink.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace tvra {

void AppendToGrowingOutput(const uint8_t* bytes, void* context, int32_t count) {
    auto* output = static_cast<GrowingOutput*>(context);
    ByteSink& sink = *output->sink;
    if (count <= 0 || sink.overflow) {
        return;
    }
    const int64_t need = static_cast<int64_t>(sink.length) + count;
    if (need > sink.capacity || sink.data == nullptr) {
        const int64_t grown = std::max<int64_t>({need, 2 * static_cast<int64_t>(sink.capacity), 4096});
        const int64_t capacity = std::min<int64_t>(grown, std::numeric_limits<int32_t>::max());
        std::unique_ptr<uint8_t[]> larger;
        if (need <= capacity) {
            larger.reset(new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]);
        }
        if (!larger) {
            sink.overflow = true;
            return;
        }
        if (sink.length > 0) {
            std::memcpy(larger.get(), sink.data, static_cast<size_t>(sink.length));
        }
        *output->store = std::move(larger);
        sink.data = output->store->get();
        sink.capacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(sink.data + sink.length, bytes, static_cast<size_t>(count));
    sink.length += count;
}

}  // namespace tvra
