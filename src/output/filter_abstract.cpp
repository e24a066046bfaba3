#include "output/filter_abstract.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tvra {

std::span<const uint8_t> BandBlock::Plane(int32_t p) const {
    if (data == nullptr || p < 0 || rowBytes <= 0 || lines <= 0 || planeGap < 0) return {};
    const int64_t start = int64_t{p} * (int64_t{planeGap} + PlaneBytes());
    if (start >= static_cast<int64_t>(dataSize)) return {};
    const int64_t available = static_cast<int64_t>(dataSize) - start;
    return {data + start, static_cast<size_t>(std::min(PlaneBytes(), available))};
}

void ResetBandBlock(BandBlock& block) { block = BandBlock{}; }

void FilterAbstract::BeginCommand(uint8_t* data, int32_t capacity) {
    outputData_ = data;
    outputCapacity_ = capacity > 0 ? capacity : 0;
    bytesWritten_ = 0;
    failed_ = false;
}

void FilterAbstract::AppendToOutput(void* context, const uint8_t* data, int32_t length) {
    auto* filter = static_cast<FilterAbstract*>(context);
    if (filter == nullptr || length == 0) return;
    if (length < 0 || data == nullptr || filter->outputData_ == nullptr ||
        length > filter->outputCapacity_ - filter->bytesWritten_) {
        filter->failed_ = true;
        return;
    }
    std::memcpy(filter->outputData_ + filter->bytesWritten_, data, static_cast<size_t>(length));
    filter->bytesWritten_ += length;
}

void FilterAbstract::Write(const void* data, size_t length) {
    if (output_ == nullptr || length == 0) return;
    if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        failed_ = true;
        return;
    }
    output_(outputContext_, static_cast<const uint8_t*>(data), static_cast<int32_t>(length));
}

}  // namespace tvra
