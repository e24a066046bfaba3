// The copy search of the scheme-17 coder: at one position, the copy over the
// 64 distances that the token rule picks.
//
// The rule: the slots are tried in order; a slot replaces the best so far
// only with a strictly longer match, and the search stops at a slot that
// sets a new best of at least its threshold or of the longest length
// allowed there (the bytes left, at most 514). A best under 3 bytes is no
// copy.
//
// With 16 bytes left or more the search compares the 16 bytes ahead with all
// 64 distances at once, measures on only the slots that match 3 bytes or
// more, and stops measuring shorter ones once one matches all 16.
#pragma once

#include <array>
#include <cstdint>

#include "output/compress/lz_offsets_codec.h"

namespace tvra {

struct LzCopy {
    int32_t length = 0;  // 0 to 2: no copy
    int32_t slot = 0;
};

class LzCopySearch {
public:
    explicit LzCopySearch(const LzTables& tables);

    // The copy at `p` of the `n` bytes of `data`; positions come in
    // increasing order.
    LzCopy Find(const uint8_t* data, int32_t p, int32_t n) {
        const int32_t remaining = n - p;
        if (remaining < kLzMinCopy) {
            return {};
        }
        const int32_t maxLen = remaining < kLzMaxCopy ? remaining : kLzMaxCopy;
        if (remaining < kAhead) {
            return FindNearEnd(data, p, maxLen);
        }
        if (p >= farthest_) {
            return FindAhead(data + p, maxLen, everySlot_);
        }
        Reach(p);
        return FindAhead(data + p, maxLen, reached_);
    }

    // Where each slot reads from, as an offset from the position (minus the
    // distance), and which slots may be read; a slot that may not reads at
    // the position itself.
    struct Slots {
        std::array<intptr_t, kLzDistanceSlots> ahead{};
        uint64_t usable = 0;
    };

private:
    static constexpr int32_t kAhead = 16;

    LzCopy FindAhead(const uint8_t* here, int32_t maxLen, const Slots& slots) const;
    LzCopy FindNearEnd(const uint8_t* data, int32_t p, int32_t maxLen) const;
    // Adds the slots whose distance reaches no further back than the start.
    void Reach(int32_t p);

    const LzTables& tables_;
    Slots everySlot_;
    Slots reached_;
    std::array<int8_t, kLzDistanceSlots> byDistance_{};  // the usable slots, nearest first
    int32_t slotCount_ = 0;
    int32_t reachedCount_ = 0;
    int32_t farthest_ = 0;
};

}  // namespace tvra
