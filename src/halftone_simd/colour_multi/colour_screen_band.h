// The SSE2 colour screening kernels' view of one band: the checked geometry
// of a planar KCMY input band (four planes K, C, M, Y, each spanning its own
// and its context lines, and an object plane after them), of its 1-, 2- or
// 4-bit planar KCMY output band and of the screens a kernel family reads.
//
// Route of a band: band slot -> entry (colour_bi/ or colour_multi/ entries:
// null tests and the family by format and size ratio) -> dispatcher (the
// effective edge method) -> kernel, which prepares this view and runs the
// frame of colour_screen_frame.h with its family's shape.
#pragma once

#include <cstdint>

#include "halftone/setup/halftone_records.h"
#include "tvra.h"

namespace tvra {

class CIEMService;

// How a family reads the object plane: none; types 0x37 and 0x3D take the
// alternate screens of K, C and M and blocks of sixteen 0xFF bytes are
// skipped; or the same with object byte 0x01 as the alternate mark.
enum class ColourObjectRule { kNone, kTypes, kByte01 };

// What one family reads and writes per input pixel and line.
struct ColourShape {
    int levels;       // threshold rows per screen row: 1, 3 or 15
    int bits;         // output bits per input pixel on one output line
    bool twoWide;     // an input pixel makes two output columns
    bool twoLines;    // an input line makes two output lines
    bool halfHeight;  // two input lines make one output line
    bool alternates;  // the object rule may pick alternate screens
    int capBits;      // 2 or 4: the family caps C and M values per block; 0: never
};

inline constexpr ColourShape kColourBiSameShape{1, 1, false, false, false, true, 0};
inline constexpr ColourShape kColourBiWideShape{1, 2, true, false, false, true, 0};
inline constexpr ColourShape kColourBiDoubleShape{1, 2, true, true, false, true, 0};
inline constexpr ColourShape kColourHalfHeightShape{1, 2, false, false, true, true, 0};
inline constexpr ColourShape kColourSame2BitShape{3, 2, false, false, false, true, 2};
inline constexpr ColourShape kColour4BitShape{15, 4, false, false, false, true, 4};
inline constexpr ColourShape kColourDouble2BitShape{3, 4, true, true, false, false, 0};

// Whether a family with this rule reads alternate screens.
constexpr bool ReadsAlternates(const ColourShape& shape, ColourObjectRule rule) {
    return shape.alternates && rule != ColourObjectRule::kNone;
}

// One screen as the frame steps through it.
struct ColourScreen {
    const uint8_t* thresholds = nullptr;
    const uint16_t* columns = nullptr;
    int64_t rowStride = 0;
    int64_t rowStep = 0;  // the screen's levels x rowStride: one screen row
    int64_t cellHeight = 1;
};

struct ColourScreenBand {
    const uint8_t* planes[4] = {};  // line 0 of the input planes K, C, M, Y
    int64_t inputStride = 0;
    const uint8_t* objects = nullptr;  // line 0 of the object plane, or null
    int64_t objectStride = 0;          // the input width
    const uint8_t* tags = nullptr;     // null: every line is tagged
    int32_t pixels = 0;                // input pixels screened per line
    int32_t lines = 0;                 // input lines screened
    uint8_t* outPlanes[4] = {};        // output line 0 of the planes K, C, M, Y
    int64_t outputStride = 0;
    bool planeOn[4] = {};              // false: the side record marks the plane blank
    ColourScreen screens[kScreenCount];
    int64_t firstRow = 0;              // the page row of line 0 (Double: of output line 0)
    const uint8_t* capParams = nullptr;  // the C and M cap step's parameters; null: no step
};

// Fills `band` for a kernel of `shape` and `rule`; false (refuse the band)
// for empty sizes, bands smaller than their geometry, a missing screen or
// column index, screens with fewer rows, levels or columns than the reads
// need, an object plane outside the input band, or a cap step asked for by
// iemParam0 without the dither object's parameters.
bool PrepareColourScreenBand(const ColourShape& shape, ColourObjectRule rule, const BandDescriptor& output,
                             const BandDescriptor& input, const HalftoneSettings& settings,
                             const ScreenSet& screens, const CIEMService* dither, ColourScreenBand& band);

}  // namespace tvra
