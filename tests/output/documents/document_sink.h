// Collects what a document writer hands to its output callback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvra::testing {

struct DocumentSink {
    std::vector<uint8_t> bytes;

    static void Collect(const uint8_t* data, void* context, int32_t length) {
        auto& sink = *static_cast<DocumentSink*>(context);
        sink.bytes.insert(sink.bytes.end(), data, data + length);
    }
    void Append(const std::vector<uint8_t>& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

}  // namespace tvra::testing
