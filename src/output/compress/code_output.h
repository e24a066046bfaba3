// The two outputs that every measurable band coder is written against, so
// that one coder body both writes and measures: `CountingOutput` only counts
// what would be written, `BoundedOutput` writes into a buffer and notes an
// overflow instead of passing its capacity.
#pragma once

#include <cstdint>
#include <cstring>

namespace tvra {

class CountingOutput {
public:
    static constexpr bool kWrites = false;
    void Put(uint8_t) { ++size_; }
    void Put(const uint8_t*, int64_t count) { size_ += count; }
    void Fill(uint8_t, int64_t count) { size_ += count; }
    int64_t size() const { return size_; }
    bool overflow() const { return false; }

private:
    int64_t size_ = 0;
};

class BoundedOutput {
public:
    static constexpr bool kWrites = true;
    BoundedOutput(uint8_t* data, int64_t capacity)
        : data_(data), capacity_(data == nullptr ? 0 : capacity) {}

    void Put(uint8_t value) {
        if (size_ >= capacity_) {
            overflow_ = true;
            return;
        }
        data_[size_++] = value;
    }
    void Put(const uint8_t* bytes, int64_t count) {
        if (count > capacity_ - size_) {
            overflow_ = true;
            return;
        }
        if (count > 0) std::memcpy(data_ + size_, bytes, static_cast<size_t>(count));
        size_ += count;
    }
    void Fill(uint8_t value, int64_t count) {
        if (count > capacity_ - size_) {
            overflow_ = true;
            return;
        }
        if (count > 0) std::memset(data_ + size_, value, static_cast<size_t>(count));
        size_ += count;
    }
    // Where the next byte goes, for a field that is filled in later.
    int64_t size() const { return size_; }
    uint8_t* At(int64_t offset) { return data_ + offset; }
    bool overflow() const { return overflow_; }

private:
    uint8_t* data_;
    int64_t capacity_;
    int64_t size_ = 0;
    bool overflow_ = false;
};

// Zero bytes that raise `size` to a multiple of 4.
inline int64_t PaddingToFour(int64_t size) { return (4 - size % 4) % 4; }

}  // namespace tvra
