/*
 * Holds the bounds-checked output and the band arithmetic that the filters share. A command runs
 * from BeginCommand, which sets the buffer and clears the counter and failure mark. Write then
 * hands bytes to the installed callback, and AppendToOutput, installed with the filter as context,
 * copies them behind those already there. A failure stays marked until the next BeginCommand, so
 * asking Failed once at the end is enough.
 */
#include "output/filter_abstract.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "output/page_record.h"

namespace tvra {

std::span<const uint8_t> BandBlock::Plane(int32_t p) const {
    if (data == nullptr || p < 0 || rowBytes <= 0 || lines <= 0 || planeGap < 0) return {};
    const int64_t start = int64_t{p} * (int64_t{planeGap} + PlaneBytes());
    if (start >= static_cast<int64_t>(dataSize)) return {};
    const int64_t available = static_cast<int64_t>(dataSize) - start;
    return {data + start, static_cast<size_t>(std::min(PlaneBytes(), available))};
}

void ResetBandBlock(BandBlock& block) { block = BandBlock{}; }

bool FitBandToArea(const PageRecord& page, int64_t areaLines, BandBlock& block) {
    const int64_t bandLines = page.banded != 0 ? page.bandHeight : areaLines;
    if (block.bandNumber < 0 || bandLines <= 0) return false;
    const int64_t first = int64_t{block.bandNumber} * bandLines;
    if (first >= areaLines) return false;
    const int64_t kept = std::min<int64_t>(block.lines, areaLines - first);
    if (kept < block.lines) {
        // The dropped lines become the gap before the next plane.
        const int64_t gap = int64_t{block.planeGap} + (block.lines - kept) * int64_t{block.rowBytes};
        if (gap > std::numeric_limits<int32_t>::max()) return false;
        block.planeGap = static_cast<int32_t>(gap);
        block.lines = static_cast<int32_t>(kept);
    }
    return true;
}

int64_t FilterAbstract::BandAreaLines(const PageRecord& page) const { return page.bandAreaHeight; }

void FilterAbstract::BeginCommand(uint8_t* data, int32_t capacity) {
    outputData_ = data;
    outputCapacity_ = capacity > 0 ? capacity : 0;
    bytesWritten_ = 0;
    failed_ = false;
}

void FilterAbstract::AppendToOutput(void* context, const uint8_t* data, int32_t length) {
    auto* filter = static_cast<FilterAbstract*>(context);
    if (filter == nullptr || length == 0) return;
    // bytesWritten_ never passes the capacity, so this subtraction cannot go negative, whereas
    // adding length to the counter could overflow.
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
