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
// more, and stops measuring shorter ones once one matches all 16. A search
// at most 13 bytes after the last full compare takes its candidates from
// that compare's masks and compares only those.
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
        if (p < farthest_) {
            Reach(p);
            SlotMasks equal;
            return FindAhead(data + p, maxLen, reached_, equal);
        }
        if (p - base_ <= kLastReusableStep) {
            return FindAfterStep(data + p, maxLen, p - base_);
        }
        base_ = p;
        return FindAhead(data + p, maxLen, everySlot_, equalAtBase_);
    }

    // Bit j of entry s is set when the byte j ahead equals the byte that slot
    // s reads back there, for the 16 bytes ahead.
    using SlotMasks = std::array<uint16_t, kLzDistanceSlots>;

    // Where each slot reads from, as an offset from the position (minus the
    // distance), and which slots may be read; a slot that may not reads at
    // the position itself.
    struct Slots {
        std::array<intptr_t, kLzDistanceSlots> ahead{};
        uint64_t usable = 0;
    };

private:
    static constexpr int32_t kAhead = 16;
    // The largest step after which the 16 masks of a full compare still hold
    // the 3 bytes ahead.
    static constexpr int32_t kLastReusableStep = kAhead - kLzMinCopy;

    // Compares all slots; the masks go to `equal`.
    LzCopy FindAhead(const uint8_t* here, int32_t maxLen, const Slots& slots, SlotMasks& equal) const;
    // Compares only the slots that the masks at the base still name.
    LzCopy FindAfterStep(const uint8_t* here, int32_t maxLen, int32_t step) const;
    // Applies the rule to the candidates, given their masks.
    LzCopy Pick(const uint8_t* here, int32_t maxLen, const Slots& slots, const SlotMasks& equal,
                uint64_t candidates, uint64_t whole) const;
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
    // The position of the last compare of every slot, and its masks. Before
    // the first it lies far enough back that no position can reuse it.
    int32_t base_ = -kAhead;
    SlotMasks equalAtBase_{};
};

}  // namespace tvra
