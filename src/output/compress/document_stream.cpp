/*
 * Passes document text to the writer's callback as bytes with a 32-bit length, and forwards such
 * bytes into a filter.
 */
#include "output/compress/document_stream.h"

#include <limits>

#include "output/filter_abstract.h"

namespace tvra {

void ForwardFilterOutput(const uint8_t* data, void* filter, int32_t length) {
    if (filter != nullptr) static_cast<FilterAbstract*>(filter)->Forward(data, length);
}

int32_t DocumentStream::Send(std::string_view text) {
    // A text too long for the callback's int32_t length is dropped whole and adds 0 to the count.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        failed_ = true;
        return 0;
    }
    const int32_t length = static_cast<int32_t>(text.size());
    if (output_ != nullptr && length > 0) {
        output_(reinterpret_cast<const uint8_t*>(text.data()), context_, length);
    }
    return length;
}

}  // namespace tvra
