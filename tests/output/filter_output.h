// Drives a filter the way the print-format stage does: installs the
// appending callback and starts each command on a fresh buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "output/filter_abstract.h"

namespace tvra::testing {

class FilterOutput {
public:
    explicit FilterOutput(FilterAbstract& filter, int32_t capacity = 1 << 20)
        : filter_(filter), buffer_(static_cast<size_t>(capacity)) {
        filter_.SetOutput(&FilterAbstract::AppendToOutput, &filter_);
    }

    // Starts a command; what the filter writes until the next Begin is
    // returned by Bytes().
    void Begin() { filter_.BeginCommand(buffer_.data(), static_cast<int32_t>(buffer_.size())); }
    std::vector<uint8_t> Bytes() const {
        return {buffer_.begin(), buffer_.begin() + filter_.BytesWritten()};
    }

private:
    FilterAbstract& filter_;
    std::vector<uint8_t> buffer_;
};

// A band block over `data` of planes x lines rows of rowBytes bytes.
inline BandBlock MakeBandBlock(std::vector<uint8_t>& data, int32_t width, int32_t lines,
                               int32_t rowBytes, int32_t bitsPerPixel, int32_t planes) {
    BandBlock block;
    block.data = data.data();
    block.dataSize = data.size();
    block.width = width;
    block.lines = lines;
    block.rowBytes = rowBytes;
    block.bitsPerPixel = bitsPerPixel;
    block.planes = planes;
    block.planeMask = 7;
    return block;
}

}  // namespace tvra::testing
