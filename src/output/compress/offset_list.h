// The byte offsets of a document's objects, in object order, for its
// cross-reference table. Grows in steps of 1024 entries.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace tvra {

class OffsetList {
public:
    static constexpr int32_t kGrowthStep = 1024;

    // Appends a value; the new count, or -1 (the list unchanged) when it
    // cannot grow.
    int32_t Add(int64_t value);
    // The value at index; 0 outside the list.
    int64_t At(int32_t index) const;
    // Replaces the value at index; false outside the list.
    bool Set(int32_t index, int64_t value);
    // Sets count entries to 0, growing or cutting the list to that count;
    // false (the list emptied) when it cannot grow.
    bool ResetTo(int32_t count);
    void Clear() { count_ = 0; }

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    std::span<const int64_t> Values() const { return {data_.get(), static_cast<size_t>(count_)}; }

private:
    bool Reserve(int64_t wanted);

    std::unique_ptr<int64_t[]> data_;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

}  // namespace tvra
