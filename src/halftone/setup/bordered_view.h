// The bordered view: how every edge-enhancement step, gray and colour, reads
// around a pixel that may lie near the edge of a band.
//
// The rule: a position outside the lines the band's buffer holds (its own
// lines and its context lines) or outside the columns of a line reads as the
// nearest pixel inside, so a border pixel sees its edge continued outwards.
//
// The helper: a window of padded copies of the lines around the line in
// work. Each line is copied once, with `reach` copies of its first and last
// pixel before and after it, into a ring of 2 x reach + 1 slots; lines past
// the buffer's first or last line take that line's slot. The steps then read
// up to `reach` pixels and lines away by plain offsets, with no test per read
// and never outside a buffer. A kernel initialises one window per band (one
// more for its object plane) and centres it once per line.
//
// The storage: the padded lines live in a BorderedLineStorage that the
// halftoning service keeps across bands, so that a band allocates nothing
// once the widest band of the job has been seen.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace tvra {

// The padded lines of one window: grows when a band needs more room, and
// keeps its memory for the next band.
class BorderedLineStorage {
public:
    // Room for `slots` lines of `slotBytes` bytes and their tags; false when
    // memory is short (the storage is then empty).
    bool Reserve(int32_t slots, int64_t slotBytes) {
        const int64_t bytes = int64_t{slots} * slotBytes;
        if (bytes > byteCapacity_) {
            bytes_.reset(new (std::nothrow) uint8_t[bytes]);
            byteCapacity_ = bytes_ ? bytes : 0;
        }
        if (slots > tagCapacity_) {
            tags_.reset(new (std::nothrow) int32_t[slots]);
            tagCapacity_ = tags_ ? slots : 0;
        }
        return bytes_ && tags_;
    }
    uint8_t* Bytes() const { return bytes_.get(); }
    int32_t* Tags() const { return tags_.get(); }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    int64_t byteCapacity_ = 0;
    std::unique_ptr<int32_t[]> tags_;
    int32_t tagCapacity_ = 0;
};

// The storage of the windows of an edge-enhancement kernel: its band's
// lines (plane K of a planar colour band) and its object plane, and planes
// C, M and Y of a planar colour band.
struct EdgeWindowStorage {
    BorderedLineStorage band;
    BorderedLineStorage objects;
    BorderedLineStorage colourPlanes[3];
};

// The shared storage when there is one, else the caller's own.
inline EdgeWindowStorage& WindowStorageOr(EdgeWindowStorage* shared, EdgeWindowStorage& own) {
    return shared != nullptr ? *shared : own;
}

class BorderedLineWindow {
public:
    // line0: the band's line 0; lines firstLine .. lastLine (relative to
    // line 0, firstLine <= 0 <= lastLine) may be read; the padded lines live
    // in `storage`, which must outlive the window's use; `trailing` more
    // pixels after a line's `reach` repeat its last pixel too (for a last
    // block that runs past the line). False when the geometry is empty or
    // memory is short.
    bool Init(const uint8_t* line0, int64_t stride, int32_t width, int32_t bytesPerPixel,
              int32_t firstLine, int32_t lastLine, int32_t reach, BorderedLineStorage& storage,
              int32_t trailing = 0) {
        if (line0 == nullptr || width <= 0 || bytesPerPixel <= 0 || reach < 0 || trailing < 0 ||
            firstLine > lastLine) {
            return false;
        }
        line0_ = line0;
        stride_ = stride;
        width_ = width;
        bytesPerPixel_ = bytesPerPixel;
        firstLine_ = firstLine;
        lastLine_ = lastLine;
        reach_ = reach;
        after_ = reach + trailing;
        slots_ = 2 * reach + 1;
        slotBytes_ = (int64_t{width} + reach + after_) * bytesPerPixel;
        if (!storage.Reserve(slots_, slotBytes_)) return false;
        storage_ = storage.Bytes();
        tags_ = storage.Tags();
        for (int32_t i = 0; i < slots_; ++i) tags_[i] = INT_MIN;
        return true;
    }

    // Centres the window on line y: lines[k] = pixel 0 of line y - reach + k
    // (k = 0 .. 2 x reach), whose reach pixels before and after repeat its
    // first and last pixel.
    void CentreOn(int32_t y, const uint8_t** lines) {
        for (int32_t dy = -reach_; dy <= reach_; ++dy) {
            int64_t source = int64_t{y} + dy;
            if (source < firstLine_) source = firstLine_;
            if (source > lastLine_) source = lastLine_;
            lines[dy + reach_] = Padded(static_cast<int32_t>(source));
        }
    }

private:
    const uint8_t* Padded(int32_t source) {
        const int32_t slot = ((source % slots_) + slots_) % slots_;
        uint8_t* padded = &storage_[slot * slotBytes_];
        const uint8_t* first = padded + int64_t{reach_} * bytesPerPixel_;
        if (tags_[slot] == source) return first;
        tags_[slot] = source;
        const uint8_t* line = line0_ + source * stride_;
        const int64_t lineBytes = int64_t{width_} * bytesPerPixel_;
        std::memcpy(padded + int64_t{reach_} * bytesPerPixel_, line, lineBytes);
        for (int32_t i = 0; i < reach_; ++i) std::memcpy(padded + int64_t{i} * bytesPerPixel_, line, bytesPerPixel_);
        for (int32_t i = 0; i < after_; ++i) {
            std::memcpy(padded + int64_t{reach_} * bytesPerPixel_ + lineBytes + int64_t{i} * bytesPerPixel_,
                        line + lineBytes - bytesPerPixel_, bytesPerPixel_);
        }
        return first;
    }

    const uint8_t* line0_ = nullptr;
    int64_t stride_ = 0;
    int32_t width_ = 0;
    int32_t bytesPerPixel_ = 0;
    int32_t firstLine_ = 0;
    int32_t lastLine_ = 0;
    int32_t reach_ = 0;
    int32_t after_ = 0;  // padding pixels after a line
    int32_t slots_ = 0;
    int64_t slotBytes_ = 0;
    uint8_t* storage_ = nullptr;
    int32_t* tags_ = nullptr;
};

}  // namespace tvra
