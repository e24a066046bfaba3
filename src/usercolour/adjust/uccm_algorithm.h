// One RGB-to-CMYK colour table (17x17x17 nodes of cyan, magenta, yellow and
// black levels) turned into an adjusted copy by one of the adjustment kinds
// 0 to 10 that a request names, with the parameter vectors the request
// points to.
#pragma once

#include <cstdint>

#include "tvra.h"

namespace tvra {

enum UCCMKind : int32_t {
    kUccmSaturationTone = 0,
    kUccmColourBalance = 1,
    kUccmMonotone = 2,
    kUccmMonotoneWithBlack = 3,
    kUccmSpotColour = 4,
    kUccmReplaceHues = 5,
    kUccmDropOut = 6,
    kUccmShiftHues = 7,
    kUccmChromaPreset = 8,
    kUccmScaleBlack = 9,
    kUccmInksByLightness = 10,
    kUccmCombined = 11,  // kinds 0 and 1 with both vectors, as recorded
};

// The request word of each vector, and how many values the kind takes.
enum UCCMVectorWord : int32_t {
    kUccmWordMonotone = 1,
    kUccmWordMonotoneWithBlack = 2,
    kUccmWordSpotColour = 3,
    kUccmWordDropOut = 4,
    kUccmWordReplaceHues = 5,
    kUccmWordShiftHues = 6,
    kUccmWordChromaPreset = 7,
    kUccmWordSaturationTone = 8,
    kUccmWordColourBalance = 9,
    kUccmWordInksByLightness = 10,
    kUccmWordScaleBlack = 11,
};

class CUCCMAlgorithm {
   public:
    virtual ~CUCCMAlgorithm() = default;

    // Writes the adjusted 19,652-byte table into `destination` (distinct
    // from `source`, which is never written) and returns 1; 0 with nothing
    // written for a null argument, a kind outside 0 to 10, or a kind without
    // its parameter vector.
    int32_t Apply(const uint8_t* source, const UCSRequest* request, uint8_t* destination) const;
};

}  // namespace tvra
