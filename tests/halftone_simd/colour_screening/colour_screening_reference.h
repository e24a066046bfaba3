// A per-pixel model of the SSE2 colour screening kernels, written from their
// rules without vectors: one frame for every family (bi-level Same, Wide and
// Double; 2-bit half height, 1:1 and double size; 4-bit), every object rule
// and the right-edge block. An edge kernel's test can run its reference
// steps inside the same frame through the block hook.
#pragma once

#include <cstdint>
#include <functional>

#include "halftone/setup/halftone_records.h"
#include "tvra.h"

namespace tvra::reference {

enum class Rule { kNone, kTypes, kByte01 };

struct Family {
    int levels;       // thresholds per pixel: 1, 3, 15
    int bits;         // output bits per output column
    bool twoWide;     // two output columns per input pixel
    bool twoLines;    // two output lines per input line
    bool halfHeight;  // two input lines per output line
    bool alternates;  // the rule may pick alternate screens
    bool caps;        // the C and M cap step follows each block
};

inline constexpr Family kBiSame{1, 1, false, false, false, true, false};
inline constexpr Family kBiWide{1, 1, true, false, false, true, false};
inline constexpr Family kBiDouble{1, 1, true, true, false, true, false};
inline constexpr Family kHalfHeight{1, 2, false, false, true, true, false};
inline constexpr Family kSame2Bit{3, 2, false, false, false, true, true};
inline constexpr Family k4Bit{15, 4, false, false, false, true, true};
inline constexpr Family kDouble2Bit{3, 2, true, true, false, false, false};

// One block as the hook sees it: the levels to screen (pixels past the line
// read 255), the masks of the rule, and value masks ANDed into the values.
struct Block {
    int32_t line = 0, x = 0, count = 16;
    uint8_t levels[4][16];
    uint32_t nonBlank = 0;
    uint32_t alternate[4] = {};
    bool hasValueMask[4] = {};  // the 1:1 multi-level families only
    uint8_t valueMask[4][16] = {};
};

struct Hooks {
    // False: the block is skipped. Null: the rule's blank-block test.
    std::function<bool(Block&)> before;
    // After the planes and the cap step, with the output band (the cell
    // steps of method 3 rework the block's output there). Null: nothing.
    std::function<void(const Block&, BandDescriptor& output)> after;
};

// The band screened by the model; returns 1 when a plane of a block was
// screened. capParams: the edge parameters of the cap step, or null.
int32_t ScreenBand(const Family& family, Rule rule, BandDescriptor& output, const BandDescriptor& input,
                   const HalftoneSettings& settings, const ScreenSet& screens, const uint8_t* capParams,
                   const Hooks& hooks = {});

}  // namespace tvra::reference
