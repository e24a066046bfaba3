#include "output/compress/lz_offsets_codec.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "output/compress/lz_band_format.h"
#include "output/compress/lz_copy_search.h"
#include "output/compress/transpose_bytes.h"

namespace tvra {

namespace {

constexpr int32_t kLzMaxLiteralRun = 128;

constexpr int kCountsAtOnce = 8;

// Whether one of the 8 counts from `counts` (16-byte aligned) exceeds `count`.
inline bool AnyCountAbove(const int16_t* counts, int16_t count) {
#if defined(__SSE2__)
    const __m128i eight = _mm_load_si128(reinterpret_cast<const __m128i*>(counts));
    return _mm_movemask_epi8(_mm_cmpgt_epi16(eight, _mm_set1_epi16(count))) != 0;
#else
    bool above = false;
    for (int k = 0; k < kCountsAtOnce; ++k) {
        above |= counts[k] > count;
    }
    return above;
#endif
}

}  // namespace

void AnalyseCopyDistances(LzTables& tables, const uint8_t* data, int32_t rowLength, int32_t rows,
                          int32_t level) {
    const int64_t n = static_cast<int64_t>(rowLength) * rows;
    int64_t samples = static_cast<int64_t>(rows) - 1;
    if (samples > kLzMaxDistance || samples < 1) {
        samples = kLzMaxDistance;
    }
    // Each sample looks 1024 bytes back, so sampling starts at 1024; a band
    // that short has no sample and keeps the distances 1 to 64. The step is
    // at least 1 so that a band of fewer than 1024 + samples bytes still ends.
    // The counters run backwards (entry j for distance 1024 - j) so that the
    // window before a sample is read forwards; the step is at least half of
    // (n - 1024) / samples, so there are at most 2 x 1024 + 1 samples, which
    // 16 bits count.
    // The samples count into bytes first, which are added to the 16-bit
    // counters every 255 samples.
    std::array<uint16_t, kLzMaxDistance> windowCounts{};
    if (n > kLzMaxDistance) {
        std::array<uint8_t, kLzMaxDistance> recent{};
        int32_t recentSamples = 0;
        const auto addRecent = [&] {
            for (int32_t j = 0; j < kLzMaxDistance; ++j) {
                windowCounts[j] = static_cast<uint16_t>(windowCounts[j] + recent[j]);
            }
            recent.fill(0);
            recentSamples = 0;
        };
        const int64_t step = std::max<int64_t>((n - kLzMaxDistance) / samples, 1);
        for (int64_t p = kLzMaxDistance; p < n; p += step) {
            const uint8_t value = data[p];
            const uint8_t* window = data + p - kLzMaxDistance;
            for (int32_t j = 0; j < kLzMaxDistance; ++j) {
                recent[j] = static_cast<uint8_t>(recent[j] + (window[j] == value));
            }
            if (++recentSamples == 255) {
                addRecent();
            }
        }
        addRecent();
    }
    // Selection of the 64 largest counts; the exchanges settle ties, and the
    // candidate list stays a permutation so that the distances are distinct.
    // The counts travel with the list, so that 8 entries none of which beats
    // the best are passed over in one compare.
    std::array<int16_t, kLzMaxDistance> candidates;
    alignas(16) std::array<int16_t, kLzMaxDistance> counts;
    for (int32_t k = 0; k < kLzMaxDistance; ++k) {
        candidates[k] = static_cast<int16_t>(k);
        counts[k] = static_cast<int16_t>(windowCounts[kLzMaxDistance - 1 - k]);
    }
    for (int i = 0; i < kLzDistanceSlots; ++i) {
        int16_t best = candidates[i];
        int16_t bestCount = counts[i];
        for (int j = i + 1; j < kLzMaxDistance;) {
            if (j % kCountsAtOnce == 0 && !AnyCountAbove(counts.data() + j, bestCount)) {
                j += kCountsAtOnce;
                continue;
            }
            if (counts[j] > bestCount) {
                std::swap(best, candidates[j]);
                std::swap(bestCount, counts[j]);
            }
            ++j;
        }
        candidates[i] = best;
        counts[i] = bestCount;
        tables.distance[i] = best + 1;
    }

    if (level == 0 || level >= 100) {
        tables.threshold.fill(kLzMaxCopy);
        return;
    }
    const int32_t drop = (25700 / (64 * level)) % 256;
    for (int i = 0; i < kLzDistanceSlots; ++i) {
        tables.threshold[i] = std::max(kLzMaxCopy - i * drop, kLzMinCopy);
    }
}

int32_t EncodeLzOffsets(uint8_t* output, int64_t outputCapacity, const uint8_t* data, int32_t n,
                        const LzTables& tables) {
    int32_t prefix = 0;
    for (int s = 0; s < kLzDistanceSlots; ++s) {
        prefix = std::max(prefix, tables.distance[s]);
    }
    // A band shorter than the prefix is all prefix; the length word then
    // holds the band length.
    prefix = std::min({prefix, kLzMaxPrefix, n});
    if (outputCapacity < kLzPrefixOffset + prefix) {
        return kLzGaveUp;
    }
    for (int s = 0; s < kLzDistanceSlots; ++s) {
        StoreLe16(output + kLzDistanceListOffset + 2 * s, static_cast<uint32_t>(tables.distance[s]));
    }
    StoreLe32(output + 4, static_cast<uint32_t>(prefix));
    uint8_t* pos = output + kLzPrefixOffset;
    if (prefix > 0) {
        std::memcpy(pos, data, static_cast<size_t>(prefix));
    }
    pos += prefix;

    // The give-up point keeps two bytes free below the capacity, but a copy
    // may pass it, so a literal also checks its room before it writes.
    uint8_t* const end = output + outputCapacity;
    const uint8_t* const limit =
        std::min<const uint8_t*>(output + kLzHeaderBytes + LzGiveUpBudget(n), end - 2);
    uint8_t* literalHead = nullptr;
    int32_t literals = 0;
    int32_t p = prefix;
    LzCopySearch search(tables, data, n);
    while (p < n) {
        const LzCopy copy = search.Find(p);
        if (copy.length >= kLzMinCopy) {
            if (end - pos < 2) {
                return kLzGaveUp;
            }
            if (literals > 0) {
                *literalHead = static_cast<uint8_t>(literals - 1);
                literals = 0;
            }
            const int32_t code = copy.length - kLzMinCopy;
            pos[0] = static_cast<uint8_t>(0x80 | (code & 0x7F));
            pos[1] = static_cast<uint8_t>(((code >> 7) << 6) | copy.slot);
            pos += 2;
            p += copy.length;
            continue;
        }
        if (end - pos < (literals == 0 ? 2 : 1)) {
            return kLzGaveUp;
        }
        if (literals == 0) {
            literalHead = pos++;
        }
        if (++literals == kLzMaxLiteralRun) {
            *literalHead = static_cast<uint8_t>(kLzMaxLiteralRun - 1);
            literals = 0;
        }
        *pos++ = data[p++];
        if (pos > limit) {
            return kLzGaveUp;
        }
    }
    if (literals > 0) {
        *literalHead = static_cast<uint8_t>(literals - 1);
    }
    return static_cast<int32_t>(pos - output);
}

int32_t CompressLzOffsets(uint8_t* output, int64_t outputCapacity, int32_t bytesPerLine,
                          const uint8_t* source, int32_t lines, uint8_t* workArea,
                          int64_t workCapacity, int32_t level, LzTables& tables) {
    const int32_t size = LzCodableBandSize(output, outputCapacity, bytesPerLine, source, lines);
    if (size < 0) {
        return -1;
    }
    StoreLe32(output, kLzMagic);
    const uint8_t* data = source;
    int32_t rowLength = bytesPerLine;
    int32_t rows = lines;
    if (LzBandIsTransposed(bytesPerLine, lines)) {
        // The receiver knows a band is transposed only from its geometry, so
        // without room to transpose the band goes raw rather than untransposed.
        if (workArea == nullptr || workCapacity < size) {
            return StoreRawLzBand(output, source, size);
        }
        TransposeBytes(workArea, bytesPerLine, source, lines);
        data = workArea;
        rowLength = lines;
        rows = bytesPerLine;
    }
    if (level != 0 || tables.distance[0] == 0) {
        AnalyseCopyDistances(tables, data, rowLength, rows, level);
    }
    const int32_t written = EncodeLzOffsets(output, outputCapacity, data, size, tables);
    if (written < 0) {
        return StoreRawLzBand(output, source, size);
    }
    return written;
}

}  // namespace tvra
