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

constexpr uint64_t kByteLows = 0x0101010101010101;

inline uint64_t Load64(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// Length of the common prefix of a and b, at most maxLen.
inline int32_t MatchLength(const uint8_t* a, const uint8_t* b, int32_t maxLen) {
    int32_t len = 0;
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

// The low bits of the 8 bytes of `lows` (all other bits clear) as one byte.
inline uint64_t GatherByteLows(uint64_t lows) { return (lows * 0x0102040810204080) >> 56; }

// Offers a match to the rule: true when the search stops here.
inline bool Offer(LzCopy& best, int32_t len, int slot, int32_t threshold, int32_t maxLen) {
    if (len <= best.length) {
        return false;
    }
    best = {len, slot};
    return len >= threshold || len == maxLen;
}

// Byte s of the result has bit j set when here[j] equals the byte that slot s
// reads back at j; group g holds slots 8g to 8g + 7.
using EqualBytes = std::array<uint64_t, kLzDistanceSlots / 8>;

#if defined(__SSE2__)
inline EqualBytes CompareAhead(const uint8_t* here, const std::array<intptr_t, kLzDistanceSlots>& back) {
    const __m128i head = _mm_set1_epi64x(static_cast<long long>(Load64(here)));
    EqualBytes groups;
    for (int g = 0; g < kLzDistanceSlots / 8; ++g) {
        uint64_t group = 0;
        for (int pair = 0; pair < 4; ++pair) {
            const int s = 8 * g + 2 * pair;
            const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(here - back[s]));
            const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(here - back[s + 1]));
            const auto equal = static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_unpacklo_epi64(first, second), head)));
            group |= uint64_t{equal} << (16 * pair);
        }
        groups[g] = group;
    }
    return groups;
}
#else
inline EqualBytes CompareAhead(const uint8_t* here, const std::array<intptr_t, kLzDistanceSlots>& back) {
    const uint64_t head = Load64(here);
    EqualBytes groups{};
    for (int s = 0; s < kLzDistanceSlots; ++s) {
        const uint64_t x = head ^ Load64(here - back[s]);
        // 0x80 in each byte that differs, then one bit per equal byte.
        const uint64_t differs = (((x & 0x7F7F7F7F7F7F7F7F) + 0x7F7F7F7F7F7F7F7F) | x) & 0x8080808080808080;
        const uint64_t equal = GatherByteLows((~differs >> 7) & kByteLows);
        groups[s / 8] |= equal << (8 * (s % 8));
    }
    return groups;
}
#endif

}  // namespace

LzCopySearch::LzCopySearch(const LzTables& tables) : tables_(tables) {
    for (int s = 0; s < kLzDistanceSlots; ++s) {
        const int32_t distance = tables.distance[s];
        if (distance > 0) {
            back_[s] = distance;
            usable_ |= uint64_t{1} << s;
            farthest_ = distance > farthest_ ? distance : farthest_;
        }
    }
}

LzCopy LzCopySearch::FindAhead(const uint8_t* here, int32_t maxLen) const {
    const EqualBytes groups = CompareAhead(here, back_);
    uint64_t candidates = 0;  // slots that match 3 bytes or more
    uint64_t whole = 0;       // slots that match all 8
    for (int g = 0; g < kLzDistanceSlots / 8; ++g) {
        const uint64_t e = groups[g];
        candidates |= GatherByteLows(e & (e >> 1) & (e >> 2) & kByteLows) << (8 * g);
        uint64_t all = e & (e >> 4);
        all &= all >> 2;
        all &= all >> 1;
        whole |= GatherByteLows(all & kByteLows) << (8 * g);
    }
    candidates &= usable_;

    LzCopy best;
    while (candidates != 0) {
        const int s = std::countr_zero(candidates);
        candidates &= candidates - 1;
        int32_t len;
        if ((whole >> s) & 1) {
            const uint8_t* from = here - back_[s];
            // Only a longer match counts, so one that differs at the best's
            // length need not be measured.
            if (best.length >= kAhead && here[best.length] != from[best.length]) {
                continue;
            }
            len = kAhead + MatchLength(here + kAhead, from + kAhead, maxLen - kAhead);
        } else {
            const auto equal = static_cast<uint32_t>(groups[s / 8] >> (8 * (s % 8)));
            len = std::countr_one(equal & 0xFF);
        }
        if (Offer(best, len, s, tables_.threshold[s], maxLen)) {
            break;
        }
        if (best.length >= kAhead) {
            candidates &= whole;
        }
    }
    return best;
}

LzCopy LzCopySearch::FindNearEdge(const uint8_t* data, int32_t p, int32_t maxLen) const {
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
