// The copy search of the scheme-17 coder: at one position, the copy over the
// 64 distances that the token rule picks.
//
// The rule: the slots are tried in order; a slot replaces the best so far
// only with a strictly longer match, and the search stops at a slot that
// sets a new best of at least its threshold or of the longest length
// allowed there (the bytes left, at most 514). A best under 3 bytes is no
// copy.
//
// Away from the band's edges the search compares the 16 bytes ahead with all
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

    // The copy at `p` of the `n` bytes of `data`.
    LzCopy Find(const uint8_t* data, int32_t p, int32_t n) const {
        const int32_t remaining = n - p;
        if (remaining < kLzMinCopy) {
            return {};
        }
        if (p >= farthest_ && remaining >= kAhead) {
            return FindAhead(data + p, remaining < kLzMaxCopy ? remaining : kLzMaxCopy);
        }
        return FindNearEdge(data, p, remaining < kLzMaxCopy ? remaining : kLzMaxCopy);
    }

private:
    static constexpr int32_t kAhead = 16;

    LzCopy FindAhead(const uint8_t* here, int32_t maxLen) const;
    LzCopy FindNearEdge(const uint8_t* data, int32_t p, int32_t maxLen) const;

    const LzTables& tables_;
    // Where each slot reads from, as an offset from the position (minus the
    // distance); 0 for a slot without a distance, which the usable mask
    // keeps out.
    std::array<intptr_t, kLzDistanceSlots> ahead_{};
    uint64_t usable_ = 0;
    int32_t farthest_ = 0;
};

}  // namespace tvra
