/*
 * Keeps a growable array of 64-bit offsets that reports a failed allocation by return value
 * instead of an exception. Clearing or cutting the list keeps its buffer for the next use.
 */
#include "output/compress/offset_list.h"

#include <algorithm>
#include <limits>
#include <new>

namespace tvra {

bool OffsetList::Reserve(int64_t wanted) {
    if (wanted <= capacity_) return true;
    // Rounds up to whole steps: 1025 wanted entries give 2 steps, so 2048.
    const int64_t steps = (wanted + kGrowthStep - 1) / kGrowthStep;
    const int64_t capacity = steps * kGrowthStep;
    if (capacity > std::numeric_limits<int32_t>::max()) return false;
    std::unique_ptr<int64_t[]> grown(new (std::nothrow) int64_t[static_cast<size_t>(capacity)]);
    if (grown == nullptr) return false;
    std::copy_n(data_.get(), count_, grown.get());
    data_ = std::move(grown);
    capacity_ = static_cast<int32_t>(capacity);
    return true;
}

int32_t OffsetList::Add(int64_t value) {
    if (!Reserve(int64_t{count_} + 1)) return -1;
    data_[static_cast<size_t>(count_)] = value;
    return ++count_;
}

int64_t OffsetList::At(int32_t index) const {
    return index >= 0 && index < count_ ? data_[static_cast<size_t>(index)] : 0;
}

bool OffsetList::Set(int32_t index, int64_t value) {
    if (index < 0 || index >= count_) return false;
    data_[static_cast<size_t>(index)] = value;
    return true;
}

bool OffsetList::ResetTo(int32_t count) {
    // Dropping the count first leaves the list empty on failure and spares Reserve from copying
    // values that are about to be zeroed.
    count_ = 0;
    if (count < 0 || !Reserve(count)) return false;
    std::fill_n(data_.get(), count, int64_t{0});
    count_ = count;
    return true;
}

}  // namespace tvra
