// The copy search of the scheme-17 coder: at one position, the copy over the
// 64 distances that the token rule picks.
//
// The rule: the slots are tried in order; a slot replaces the best so far
// only with a strictly longer match, and the search stops at a slot that
// sets a new best of at least its threshold or of the longest length
// allowed there (the bytes left, at most 514). A best under 3 bytes is no
// copy.
//
// The search keeps, for each position near the current one, a word with one
// bit a slot: whether the byte there equals the byte that slot reads back.
// The words are built 16 positions at a time from the search position on, as
// far as the search reaches.
// ANDing the words from the position on leaves, after k of them, the slots
// that match at least k bytes. The first slot of that set is the first to
// match k bytes, so the rule can only stop there; it does once k reaches the
// slot's threshold, and otherwise the set running empty gives the longest
// match in the first slot that has it. Past kWalked bytes the slots left are
// measured one by one.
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
    // The search reads `n` bytes of `data`, with the distances of `tables`.
    LzCopySearch(const LzTables& tables, const uint8_t* data, int32_t n);

    // The copy at `p`; positions come in increasing order.
    LzCopy Find(int32_t p);

private:
    static constexpr uint32_t kBlock = 16;
    // The match length up to which the slot words are walked.
    static constexpr uint32_t kWalked = kBlock;
    // The words kept: those of the walk, and the block built after them.
    static constexpr uint32_t kKept = 4 * kBlock;
    static_assert(kWalked + kBlock <= kKept && kKept % 2 == 0 && (kKept & (kKept - 1)) == 0);

    uint64_t WordAt(uint32_t q) const { return words_[q % kKept]; }
    // Builds the words of the kBlock positions from `start`.
    void Build(uint32_t start);
    // Sets the bits of `slots` in the 16 words from position `start` byte by
    // byte, keeping the bits of `kept`: for the slots that reach back past
    // the start, and for every slot near the end of the data.
    void SetBytewise(uint64_t* block, uint32_t start, uint64_t slots, uint64_t kept) const;
    // Measures the slots of `live`, which all match the `k` bytes ahead.
    LzCopy MeasureEach(const uint8_t* here, uint64_t live, int32_t k, int32_t maxLen) const;
    // The slots whose distance reaches no further back than the start.
    uint64_t UsableAt(int32_t p);

    const LzTables& tables_;
    const uint8_t* data_;
    int32_t n_;
    std::array<intptr_t, kLzDistanceSlots> back_{};  // minus the distance; 0 for a cleared slot
    uint64_t everySlot_ = 0;
    uint64_t reached_ = 0;
    std::array<int8_t, kLzDistanceSlots> byDistance_{};  // the usable slots, nearest first
    int32_t slotCount_ = 0;
    int32_t reachedCount_ = 0;
    int32_t farthest_ = 0;
    // The words from the last search position up to here are built.
    uint32_t builtTo_ = 0;
    // The word of position q at q % kKept, with room for a block that wraps.
    std::array<uint64_t, kKept + kBlock> words_{};
};

}  // namespace tvra
