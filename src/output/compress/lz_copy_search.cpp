#include "output/compress/lz_copy_search.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvra {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the search reads 8 bytes at a time as little-endian words");

inline uint64_t Load64(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// Length of the common prefix of a and b, at most maxLen.
inline int32_t MatchLength(const uint8_t* a, const uint8_t* b, int32_t maxLen) {
    int32_t len = 0;
#if defined(__SSE2__)
    while (len + 16 <= maxLen) {
        const auto equal = static_cast<uint32_t>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + len)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + len)))));
        if (equal != 0xFFFF) {
            return len + std::countr_one(equal);
        }
        len += 16;
    }
#endif
    while (len + 8 <= maxLen) {
        const uint64_t x = Load64(a + len) ^ Load64(b + len);
        if (x != 0) {
            return len + std::countr_zero(x) / 8;
        }
        len += 8;
    }
    while (len < maxLen && a[len] == b[len]) {
        ++len;
    }
    return len;
}

// Offers a match to the rule: true when the search stops here.
inline bool Offer(LzCopy& best, int32_t len, int slot, int32_t threshold, int32_t maxLen) {
    if (len <= best.length) {
        return false;
    }
    best = {len, slot};
    return len >= threshold || len == maxLen;
}

using SlotMasks = LzCopySearch::SlotMasks;

inline void StoreFour(SlotMasks& equal, int slot, uint64_t masks) {
    std::memcpy(equal.data() + slot, &masks, sizeof masks);
}

// One bit a slot: the slots that match the 3 bytes ahead, and those that
// match all 16.
struct AheadMasks {
    uint64_t threeOrMore = 0;
    uint64_t all = 0;
};

#if defined(__SSE2__)
inline uint32_t EqualMask(const uint8_t* here, intptr_t ahead) {
    return static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(here + ahead)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(here)))));
}

inline AheadMasks CompareAhead(const uint8_t* here, const std::array<intptr_t, kLzDistanceSlots>& ahead,
                               SlotMasks& equal) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here));
    const auto maskAt = [&](int slot) {
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + ahead[slot]));
        return uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(from, head)))};
    };
    const auto wordAt = [&](int slot) {
        return maskAt(slot) | maskAt(slot + 1) << 16 | maskAt(slot + 2) << 32 | maskAt(slot + 3) << 48;
    };
    const __m128i three = _mm_set1_epi16(7);
    const __m128i ones = _mm_set1_epi16(-1);
    AheadMasks masks;
    // Eight slots a step; their masks go to the bit tests straight from the
    // registers.
    for (int s = 0; s < kLzDistanceSlots; s += 8) {
        const uint64_t low = wordAt(s);
        const uint64_t high = wordAt(s + 4);
        StoreFour(equal, s, low);
        StoreFour(equal, s + 4, high);
        const __m128i eight = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
        const __m128i hasThree = _mm_cmpeq_epi16(_mm_and_si128(eight, three), three);
        const __m128i hasAll = _mm_cmpeq_epi16(eight, ones);
        const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(hasThree, hasAll)));
        masks.threeOrMore |= uint64_t{bits & 0xFF} << s;
        masks.all |= uint64_t{bits >> 8} << s;
    }
    return masks;
}

inline uint64_t CandidatesAfterStep(const SlotMasks& equal, int32_t step) {
    const __m128i count = _mm_cvtsi32_si128(step);
    const __m128i three = _mm_set1_epi16(7);
    uint64_t candidates = 0;
    const auto threeAt = [&](int slot) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(equal.data() + slot));
        return _mm_cmpeq_epi16(_mm_and_si128(_mm_srl_epi16(eight, count), three), three);
    };
    for (int s = 0; s < kLzDistanceSlots; s += 16) {
        const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(threeAt(s), threeAt(s + 8))));
        candidates |= uint64_t{bits} << s;
    }
    return candidates;
}
#else
inline uint32_t EqualBytesOf(uint64_t a, uint64_t b) {
    const uint64_t x = a ^ b;
    // 0x80 in each byte that differs, then the low bits of the equal bytes
    // gathered into one byte.
    const uint64_t differs = (((x & 0x7F7F7F7F7F7F7F7F) + 0x7F7F7F7F7F7F7F7F) | x) & 0x8080808080808080;
    return static_cast<uint32_t>((((~differs >> 7) & 0x0101010101010101) * 0x0102040810204080) >> 56);
}

inline uint32_t EqualMask(const uint8_t* here, intptr_t ahead) {
    return EqualBytesOf(Load64(here), Load64(here + ahead)) |
           EqualBytesOf(Load64(here + 8), Load64(here + ahead + 8)) << 8;
}

inline AheadMasks CompareAhead(const uint8_t* here, const std::array<intptr_t, kLzDistanceSlots>& ahead,
                               SlotMasks& equal) {
    AheadMasks masks;
    for (int s = 0; s < kLzDistanceSlots; ++s) {
        equal[s] = static_cast<uint16_t>(EqualMask(here, ahead[s]));
        masks.threeOrMore |= uint64_t{(equal[s] & 7) == 7} << s;
        masks.all |= uint64_t{equal[s] == 0xFFFF} << s;
    }
    return masks;
}

inline uint64_t CandidatesAfterStep(const SlotMasks& equal, int32_t step) {
    uint64_t candidates = 0;
    for (int s = 0; s < kLzDistanceSlots; ++s) {
        candidates |= uint64_t{((equal[s] >> step) & 7) == 7} << s;
    }
    return candidates;
}
#endif

}  // namespace

LzCopySearch::LzCopySearch(const LzTables& tables) : tables_(tables) {
    for (int s = 0; s < kLzDistanceSlots; ++s) {
        const int32_t distance = tables.distance[s];
        if (distance > 0) {
            everySlot_.ahead[s] = -intptr_t{distance};
            everySlot_.usable |= uint64_t{1} << s;
            byDistance_[slotCount_++] = static_cast<int8_t>(s);
            farthest_ = distance > farthest_ ? distance : farthest_;
        }
    }
    // Insertion keeps slots of one distance in slot order and needs no
    // buffer.
    for (int i = 1; i < slotCount_; ++i) {
        const int8_t slot = byDistance_[i];
        int j = i;
        for (; j > 0 && tables.distance[byDistance_[j - 1]] > tables.distance[slot]; --j) {
            byDistance_[j] = byDistance_[j - 1];
        }
        byDistance_[j] = slot;
    }
}

void LzCopySearch::Reach(int32_t p) {
    while (reachedCount_ < slotCount_ && tables_.distance[byDistance_[reachedCount_]] <= p) {
        const int s = byDistance_[reachedCount_++];
        reached_.ahead[s] = everySlot_.ahead[s];
        reached_.usable |= uint64_t{1} << s;
    }
}

LzCopy LzCopySearch::FindAhead(const uint8_t* here, int32_t maxLen, const Slots& slots,
                               SlotMasks& equal) const {
    const AheadMasks masks = CompareAhead(here, slots.ahead, equal);
    return Pick(here, maxLen, slots, equal, masks.threeOrMore & slots.usable, masks.all & slots.usable);
}

LzCopy LzCopySearch::FindAfterStep(const uint8_t* here, int32_t maxLen, int32_t step) const {
    // The masks of the last full compare still cover the 3 bytes ahead, so
    // they name the candidates exactly; only those are compared again.
    const uint64_t candidates = CandidatesAfterStep(equalAtBase_, step) & everySlot_.usable;
    SlotMasks equal;
    uint64_t whole = 0;
    for (uint64_t rest = candidates; rest != 0; rest &= rest - 1) {
        const int s = std::countr_zero(rest);
        const uint32_t mask = EqualMask(here, everySlot_.ahead[s]);
        equal[s] = static_cast<uint16_t>(mask);
        whole |= uint64_t{mask == 0xFFFF} << s;
    }
    return Pick(here, maxLen, everySlot_, equal, candidates, whole);
}

LzCopy LzCopySearch::Pick(const uint8_t* here, int32_t maxLen, const Slots& slots, const SlotMasks& equal,
                          uint64_t candidates, uint64_t whole) const {
    // A slot that matches all 16 bytes beats every shorter one, so the
    // shorter ones count only before the first of them.
    uint64_t shorter = candidates & ~whole;
    if (whole != 0) {
        shorter &= (whole & (0 - whole)) - 1;
    }

    LzCopy best;
    // Lengths under 16 never reach the longest allowed here (at least 16),
    // so only the threshold stops; the best is updated without a branch.
    for (; shorter != 0; shorter &= shorter - 1) {
        const int s = std::countr_zero(shorter);
        const int32_t len = std::countr_one(uint32_t{equal[s]});
        const bool longer = len > best.length;
        const bool stop = longer & (len >= tables_.threshold[s]);
        best.length = longer ? len : best.length;
        best.slot = longer ? s : best.slot;
        if (stop) {
            return best;
        }
    }
    for (uint64_t rest = whole; rest != 0; rest &= rest - 1) {
        const int s = std::countr_zero(rest);
        const uint8_t* from = here + slots.ahead[s];
        // Only a longer match counts, so one that differs in the 8 bytes up
        // to the best's length need not be measured.
        if (best.length >= kAhead && Load64(here + best.length - 7) != Load64(from + best.length - 7)) {
            continue;
        }
        const int32_t len = kAhead + MatchLength(here + kAhead, from + kAhead, maxLen - kAhead);
        if (Offer(best, len, s, tables_.threshold[s], maxLen)) {
            break;
        }
    }
    return best;
}

LzCopy LzCopySearch::FindNearEnd(const uint8_t* data, int32_t p, int32_t maxLen) const {
    const uint8_t* here = data + p;
    LzCopy best;
    for (int s = 0; s < kLzDistanceSlots; ++s) {
        const int32_t distance = tables_.distance[s];
        if (distance <= 0 || distance > p || here[-distance] != here[0]) {
            continue;
        }
        if (best.length > 0 && here[best.length - distance] != here[best.length]) {
            continue;
        }
        if (Offer(best, MatchLength(here, here - distance, maxLen), s, tables_.threshold[s], maxLen)) {
            break;
        }
    }
    return best;
}

}  // namespace tvra
