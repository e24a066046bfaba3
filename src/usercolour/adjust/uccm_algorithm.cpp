/*
 * Dispatches one adjustment of a colour table according to the kind in word 0 of the request. Each
 * branch finds its parameter vector through a fixed request word, copies the values to the stack
 * and passes the copy with both tables to an adjustment function. RunKind carries this pattern for
 * the kinds with a single vector, while kinds 0 and 1 share a branch that can chain two
 * adjustments. No state is kept between calls, and the return value tells only whether an
 * adjustment ran.
 */
#include "usercolour/adjust/uccm_algorithm.h"

#include <array>
#include <cstring>

#include "usercolour/adjust/uccm_kinds.h"

namespace tvra {
namespace {

// The kind's values, copied from the vector at the request word.
template <size_t N>
std::array<int32_t, N> CopyValues(const void* vector) {
    std::array<int32_t, N> values;
    // The byte copy works for a vector at any alignment, and exactly N values are read, so the
    // caller's vector must hold at least N 32-bit values.
    std::memcpy(values.data(), vector, sizeof values);
    return values;
}

const void* Vector(const UCSRequest& request, int32_t word) { return request.word[word].pointer; }

// Runs `adjust` on the vector of `word` with its N values; 0 without the vector.
template <size_t N, class Adjust>
int32_t RunKind(const UCSRequest& request, int32_t word, Adjust&& adjust) {
    const void* vector = Vector(request, word);
    if (vector == nullptr) return 0;
    const std::array<int32_t, N> values = CopyValues<N>(vector);
    adjust(values.data());
    return 1;
}

}  // namespace

int32_t CUCCMAlgorithm::Apply(const uint8_t* source, const UCSRequest* request, uint8_t* destination) const {
    using namespace uccm;
    if (source == nullptr || request == nullptr || destination == nullptr) return 0;
    const auto* s = source;
    auto* d = destination;
    switch (request->word[0].value) {
        case kUccmSaturationTone:
        case kUccmColourBalance: {
            // The vectors present, not the kind, decide what runs here: kind 0 with only the word
            // 9 vector still gets the colour balance.
            const void* tone = Vector(*request, kUccmWordSaturationTone);
            const void* balance = Vector(*request, kUccmWordColourBalance);
            if (tone == nullptr && balance == nullptr) return 0;
            if (tone != nullptr) AdjustSaturationAndTone(CopyValues<9>(tone).data(), s, d);
            // After a tone step the balance continues in place on `d`, since reading `s` again
            // would discard that step. Each temporary array lives until its call returns.
            if (balance != nullptr) AdjustColorBalance(CopyValues<4>(balance).data(), tone != nullptr ? d : s, d);
            return 1;
        }
        case kUccmMonotone:
            return RunKind<4>(*request, kUccmWordMonotone, [&](const int32_t* v) { BuildMonotoneTable(v, s, d); });
        case kUccmMonotoneWithBlack:
            return RunKind<5>(*request, kUccmWordMonotoneWithBlack,
                              [&](const int32_t* v) { BuildMonotoneTableWithBlack(v, s, d); });
        case kUccmSpotColour:
            return RunKind<13>(*request, kUccmWordSpotColour, [&](const int32_t* v) { BuildSpotColorTable(v, s, d); });
        case kUccmReplaceHues:
            return RunKind<12>(*request, kUccmWordReplaceHues, [&](const int32_t* v) { ReplaceSectorHues(v, s, d); });
        case kUccmDropOut:
            return RunKind<8>(*request, kUccmWordDropOut, [&](const int32_t* v) { DropOutHueSectors(v, s, d); });
        case kUccmShiftHues:
            return RunKind<18>(*request, kUccmWordShiftHues, [&](const int32_t* v) { ShiftSectorHues(v, s, d); });
        case kUccmChromaPreset:
            return RunKind<1>(*request, kUccmWordChromaPreset, [&](const int32_t* v) { ApplyChromaPreset(v[0], s, d); });
        case kUccmScaleBlack:
            return RunKind<2>(*request, kUccmWordScaleBlack, [&](const int32_t* v) { ScaleBlackInk(v[0], v[1], s, d); });
        case kUccmInksByLightness:
            return RunKind<8>(*request, kUccmWordInksByLightness,
                              [&](const int32_t* v) { AdjustInksByLightness(v, s, d); });
        // Kind 11 and the kinds that are merely recorded end here, with the destination untouched.
        default: return 0;
    }
}

}  // namespace tvra
