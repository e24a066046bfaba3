// The record entry (id 101) of a built set: which adjustment made its
// tables, and with which parameter values.
#include <array>
#include <cstring>

#include "usercolour/adjust/uccm_algorithm.h"
#include "usercolour/ucs_operations.h"

namespace tvra {
namespace {

// Recording reaches further than adjusting: kinds 12 to 17 have a row here although
// CUCCMAlgorithm::Apply returns 0 for them.
constexpr int32_t kHighestKind = 17;
constexpr size_t kRecordWords = 331;
constexpr size_t kFirstValueWord = 8;
constexpr size_t kKindWord = 7;

// Per recorded kind: the request word of its vector, the parameter-block
// head and the number of values copied from word 8 on.
struct RecordRow {
    int32_t word = 0;
    std::array<uint32_t, 7> head{};
    size_t count = 0;
};
constexpr RecordRow kNoRow{};
// Indexed by the recorded kind, so the row order must follow the kind numbers. The word of row 11
// is never used to find a vector, because the combined kind is handled apart. Kinds 16 and 17
// share a vector word and differ only in the kind number written.
constexpr RecordRow kRows[kHighestKind + 1] = {
    {kUccmWordSaturationTone, {0, 4, 0, 0, 0, 0, 1}, 9},
    {kUccmWordColourBalance, {0, 4, 0, 0, 0, 0, 1}, 4},
    {kUccmWordMonotone, {0, 5, 0, 0, 0, 0, 0}, 4},
    {kUccmWordMonotoneWithBlack, {0, 6, 0, 0, 0, 0, 0}, 5},
    {kUccmWordSpotColour, {0, 8, 0, 0, 6, 0, 12}, 13},
    {kUccmWordReplaceHues, {0, 1, 0, 0, 18, 0, 12}, 12},
    {kUccmWordDropOut, {0, 3, 0, 0, 6, 0, 12}, 8},
    {kUccmWordShiftHues, {0, 13, 0, 0, 6, 0, 12}, 18},
    {kUccmWordChromaPreset, {0, 2, 0, 0, 0, 0, 0}, 1},
    {kUccmWordScaleBlack, {0, 3, 0, 0, 0, 0, 0}, 2},
    {kUccmWordInksByLightness, {0, 9, 0, 0, 0, 0, 0}, 8},
    {0, {0, 7, 0, 0, 6, 0, 13}, 0},  // kinds 0 and 1 with both vectors
    {12, {0, 0, 259, 0, 0, 0, 1}, 260},
    {13, {0, 1, 0, 0, 0, 0, 13}, 5},
    {14, {0, 0, 0, 0, 0, 0, 9}, 2},  // and one byte
    {15, {0, 0, 0, 2, 0, 0, 0}, 1},
    {16, {1, 0, 0, 0, 2, 1280, 7}, 323},
    {16, {1, 0, 0, 0, 2, 1280, 7}, 323},
};

void PutWord(uint8_t* record, size_t word, uint32_t value) { std::memcpy(record + 4 * word, &value, 4); }

// `count` values of a vector into the record from `word` on.
void PutValues(uint8_t* record, size_t word, const void* vector, size_t count) {
    std::memcpy(record + 4 * word, vector, 4 * count);
}

}  // namespace

// Returns the kind to record, or -1 when the request cannot be recorded. Kind 11 is refused as
// input, since it is only derived here from kind 0 or 1 with both vectors. With a single vector
// the kind must match it: kind 0 with only the balance vector gives -1.
int32_t UCSRecordKind(const UCSRequest& request) {
    const int32_t kind = request.word[0].value;
    if (kind < 0 || kind > kHighestKind || kind == kUccmCombined) return -1;
    if (kind == kUccmSaturationTone || kind == kUccmColourBalance) {
        const bool tone = request.word[kUccmWordSaturationTone].pointer != nullptr;
        const bool balance = request.word[kUccmWordColourBalance].pointer != nullptr;
        if (tone && balance) return kUccmCombined;
        if (kind == kUccmSaturationTone) return tone ? kind : -1;
        return balance ? kind : -1;
    }
    return request.word[kRows[kind].word].pointer != nullptr ? kind : -1;
}

// Fills head, kind and values in place and leaves other bytes as they were, so the caller supplies
// a zeroed buffer. It must hold 1324 bytes: the longest row puts 323 values from word 8 on and
// ends at word 331.
int32_t BuildUCSEntryRecord(uint8_t* record, const UCSRequest& request) {
    const int32_t recorded = record != nullptr ? UCSRecordKind(request) : -1;
    if (recorded < 0) return 0;
    const RecordRow& row = kRows[recorded];
    for (size_t w = 0; w < row.head.size(); ++w) PutWord(record, w, row.head[w]);
    PutWord(record, kKindWord, static_cast<uint32_t>(recorded));
    if (recorded == kUccmCombined) {
        const auto* tone = static_cast<const int32_t*>(request.word[kUccmWordSaturationTone].pointer);
        const auto* balance = static_cast<const int32_t*>(request.word[kUccmWordColourBalance].pointer);
        // The two vectors are interleaved: tone values 0 to 2 in words 8 to 10, balance values 0
        // to 2 in words 11 to 13, tone values 3 to 8 in words 14 to 19. The last balance value
        // follows as a single byte at 4 x 20 = 80.
        PutValues(record, 8, tone, 3);
        PutValues(record, 11, balance, 3);
        PutValues(record, 14, tone + 3, 6);
        record[80] = static_cast<uint8_t>(balance[3] & 0xFF);
        return 1;
    }
    const void* vector = request.word[row.word].pointer;
    PutValues(record, kFirstValueWord, vector, row.count);
    // The two values of kind 14 fill bytes 32 to 39, so the vector's ninth byte goes to byte 40.
    if (recorded == 14) record[40] = static_cast<const uint8_t*>(vector)[8];
    static_assert(kFirstValueWord + 323 == kRecordWords);
    return 1;
}

}  // namespace tvra
