#include "output/compress/lz_copy_search.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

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

#if defined(__SSE2__)
// One byte a position for the eight slots from `back`: bit j is set where
// slot j reads an equal byte. Equal bytes compare as all ones, so
// subtracting them after the doubling sets the low bit.
template <int... J>
inline __m128i GroupBits(const uint8_t* here, const intptr_t* back, __m128i head,
                         std::integer_sequence<int, J...>) {
    __m128i bits = _mm_setzero_si128();
    ((bits = _mm_sub_epi8(_mm_add_epi8(bits, bits),
                          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(here + back[7 - J])),
                                         head))),
     ...);
    return bits;
}

template <int... G>
inline void GatherGroups(__m128i* groups, const uint8_t* here, const intptr_t* back, __m128i head,
                         std::integer_sequence<int, G...>) {
    ((groups[G] = GroupBits(here, back + 8 * G, head, std::make_integer_sequence<int, 8>{})), ...);
}

// The slot words of the 16 positions from `here` into `words`: the bytes of
// the eight groups of eight slots, then three rounds of interleaving that put
// the eight bytes of a position side by side.
inline void BuildWords(uint64_t* words, const uint8_t* here, const std::array<intptr_t, kLzDistanceSlots>& back) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here));
    __m128i groups[8];
    GatherGroups(groups, here, back.data(), head, std::make_integer_sequence<int, 8>{});
    __m128i pairs[8];
    for (int g = 0; g < 4; ++g) {
        pairs[2 * g] = _mm_unpacklo_epi8(groups[2 * g], groups[2 * g + 1]);
        pairs[2 * g + 1] = _mm_unpackhi_epi8(groups[2 * g], groups[2 * g + 1]);
    }
    // pairs[2g + h]: groups 2g and 2g + 1 at positions 8h to 8h + 7.
    __m128i quads[8];
    for (int h = 0; h < 2; ++h) {
        for (int g = 0; g < 2; ++g) {
            const __m128i low = pairs[4 * g + h];
            const __m128i high = pairs[4 * g + 2 + h];
            quads[4 * h + 2 * g] = _mm_unpacklo_epi16(low, high);
            quads[4 * h + 2 * g + 1] = _mm_unpackhi_epi16(low, high);
        }
    }
    // quads[4h + 2g + i]: groups 4g to 4g + 3 at positions 8h + 4i to 8h + 4i + 3.
    for (int h = 0; h < 2; ++h) {
        for (int i = 0; i < 2; ++i) {
            const __m128i low = quads[4 * h + i];
            const __m128i high = quads[4 * h + 2 + i];
            uint64_t* out = words + 8 * h + 4 * i;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(low, high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), _mm_unpackhi_epi32(low, high));
        }
    }
}
#endif

}  // namespace

LzCopySearch::LzCopySearch(const LzTables& tables, const uint8_t* data, int32_t n)
    : tables_(tables), data_(data), n_(n) {
    for (int s = 0; s < kLzDistanceSlots; ++s) {
        const int32_t distance = tables.distance[s];
        if (distance > 0) {
            back_[s] = -intptr_t{distance};
            everySlot_ |= uint64_t{1} << s;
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

uint64_t LzCopySearch::UsableAt(int32_t p) {
    if (p >= farthest_) {
        return everySlot_;
    }
    while (reachedCount_ < slotCount_ && tables_.distance[byDistance_[reachedCount_]] <= p) {
        reached_ |= uint64_t{1} << byDistance_[reachedCount_++];
    }
    return reached_;
}

void LzCopySearch::Build(uint32_t start) {
    // The block is written in one piece past the end of the kept words when
    // it wraps around, and that part then copied to their start.
    const uint32_t first = start % kKept;
    uint64_t* const block = words_.data() + first;
#if defined(__SSE2__)
    if (start + kBlock <= static_cast<uint32_t>(n_)) {
        if (start >= static_cast<uint32_t>(farthest_)) {
            BuildWords(block, data_ + start, back_);
        } else {
            // Near the start a slot that reaches back too far reads the block
            // itself. Its bits matter only from its distance on, and within
            // the block they are then set byte by byte.
            std::array<intptr_t, kLzDistanceSlots> back = back_;
            uint64_t within = 0;
            for (int s = 0; s < kLzDistanceSlots; ++s) {
                const intptr_t distance = -back[s];
                if (distance > static_cast<intptr_t>(start)) {
                    back[s] = 0;
                    within |= uint64_t{distance < static_cast<intptr_t>(start + kBlock)} << s;
                }
            }
            BuildWords(block, data_ + start, back);
            SetBytewise(block, start, within, ~within);
        }
    } else {
        SetBytewise(block, start, ~uint64_t{0}, 0);
    }
#else
    SetBytewise(block, start, ~uint64_t{0}, 0);
#endif
    if (first + kBlock > kKept) {
        std::copy(words_.begin() + kKept, words_.begin() + first + kBlock, words_.begin());
    }
}

void LzCopySearch::SetBytewise(uint64_t* block, uint32_t start, uint64_t slots, uint64_t kept) const {
    for (uint32_t i = 0; i < kBlock; ++i) {
        const auto q = static_cast<int32_t>(start + i);
        uint64_t word = 0;
        for (uint64_t rest = q < n_ ? slots : 0; rest != 0; rest &= rest - 1) {
            const int s = std::countr_zero(rest);
            const int32_t distance = tables_.distance[s];
            word |= uint64_t{distance > 0 && distance <= q && data_[q] == data_[q - distance]} << s;
        }
        block[i] = (block[i] & kept) | word;
    }
}

LzCopy LzCopySearch::Find(int32_t p) {
    const int32_t remaining = n_ - p;
    if (remaining < kLzMinCopy) {
        return {};
    }
    const int32_t maxLen = remaining < kLzMaxCopy ? remaining : kLzMaxCopy;
    const int32_t walked = std::min(maxLen, static_cast<int32_t>(kWalked));
    const auto at = static_cast<uint32_t>(p);
    // The walk reads the words of the kWalked positions from p; those built
    // for an earlier search still hold.
    builtTo_ = builtTo_ > at ? builtTo_ : at;
    for (; builtTo_ < at + static_cast<uint32_t>(walked); builtTo_ += kBlock) {
        Build(builtTo_);
    }
    uint64_t live = UsableAt(p) & WordAt(at) & WordAt(at + 1) & WordAt(at + 2);
    if (live == 0) {
        return {};
    }
    const uint8_t* here = data_ + p;
    int32_t k = kLzMinCopy;
    for (;;) {
        const int s = std::countr_zero(live);
        // The first slot of the set matches k bytes and every earlier slot
        // fewer, so it is the one the rule may stop at.
        if (k >= tables_.threshold[s]) {
            return {k + MatchLength(here + k, here + k + back_[s], maxLen - k), s};
        }
        if (k == walked) {
            break;
        }
        const uint64_t next = live & WordAt(at + static_cast<uint32_t>(k));
        if (next == 0) {
            return {k, s};
        }
        live = next;
        ++k;
    }
    // A slot that matches all the bytes left stops the search.
    if (k == maxLen) {
        return {k, std::countr_zero(live)};
    }
    return MeasureEach(here, live, k, maxLen);
}

LzCopy LzCopySearch::MeasureEach(const uint8_t* here, uint64_t live, int32_t k, int32_t maxLen) const {
    // Every slot of the set beats every other, and none has stopped the
    // search yet.
    LzCopy best;
    for (; live != 0; live &= live - 1) {
        const int s = std::countr_zero(live);
        const uint8_t* from = here + back_[s];
        // Only a longer match counts, so one that differs in the 8 bytes up
        // to the best's length need not be measured.
        if (best.length > 0 && Load64(here + best.length - 7) != Load64(from + best.length - 7)) {
            continue;
        }
        const int32_t len = k + MatchLength(here + k, from + k, maxLen - k);
        if (Offer(best, len, s, tables_.threshold[s], maxLen)) {
            break;
        }
    }
    return best;
}

}  // namespace tvra
