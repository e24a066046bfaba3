// The level correction and the marked-pixel correction of one pixel: the
// scalar kernels' level correction, read through the planar rows.
#include "halftone/edge/colour_iem_level_correction.h"
#include "halftone/setup/dither_objects.h"
#include "halftone_simd/colour_iem/colour_iem_pixel_steps.h"
#include "halftone_simd/colour_iem/planar_iem_neighbourhood.h"

namespace tvra {

namespace {

// Compared with the low three bits of a pattern code, as is the value below; CorrectMarkedPixel
// skips every other role.
constexpr uint8_t kDarkSideLeft = 2;   // role: lighter neighbour left or above
constexpr uint8_t kDarkSideRight = 5;  // role: lighter neighbour right or below

// Shared by all entry points. The neighbourhood is centred at blockX + i because it reads whole
// rows, while the pattern codes are indexed by i within the block. The new level goes to
// request.results, and the return value only says whether Run reported a correction.
template <bool kObject, IemGapRules kRules = IemGapRules::kNarrow>
bool CorrectLevel(const IemCorrectionRequest& request, const ColorIemContext& context, const CIEMService& dither,
                  int i) {
    const PlanarIemNeighbourhood n{context, context.blockX + i};
    const ColourIemTables tables{dither.iemTable1, dither.iemTable3, dither.iemTable4};
    // This index is in slot order, C 0 to K 3, whereas patternCodes and the block arrays use plane
    // order with K at 0, so the caller has to pick the matching codes.
    const int p = request.plane;
    ColorIemLevelCorrection<PlanarIemNeighbourhood, kObject, kRules> correction(
        n, tables, p, n.Level(0, 0, p), request.activePlanes, IemTableEdgeLevel(context.edgeEnhance),
        request.results);
    return correction.Run(request.codes[i]) != 0;
}

// Tries each plane whose role marks a dark side and stores the level and mark only where the
// correction succeeds. Returns 1 even if no plane changed.
template <bool kObject>
int CorrectMarkedPixel(const CIEMService& dither, const ColorIemContext& context, ColorIemBlock& block, int i) {
    uint8_t results[4] = {};
    IemCorrectionRequest request;
    request.results = results;
    for (int slot = 0; slot < kColorIemPlanes; ++slot) {
        const int plane = (slot + 1) & 3;  // C, M, Y, K into K, C, M, Y
        // Moves bit i of the plane's mask to the slot's bit: with only C and K active, C sets bit
        // 0 and K bit 3, giving 9.
        request.activePlanes |= static_cast<uint8_t>((block.activeMask[plane] >> i & 1) << slot);
    }
    // A second loop is needed because each correction receives the active bits of all four planes,
    // which must be complete first.
    for (int slot = 0; slot < kColorIemPlanes; ++slot) {
        const int plane = (slot + 1) & 3;
        const uint8_t role = context.patternCodes[plane][i] & 7;
        if (role != kDarkSideLeft && role != kDarkSideRight) continue;
        request.plane = static_cast<uint8_t>(slot);
        request.codes = context.patternCodes[plane];
        if (CorrectLevel<kObject>(request, context, dither, i)) {
            block.levels[plane][i] = results[slot];
            block.correctionMarks[plane][i] = kMarkCorrected;
        }
    }
    return 1;
}

}  // namespace

bool SSE2ColorIemCorrectLevelEx(const IemCorrectionRequest& request, const ColorIemContext& context,
                                const CIEMService& dither, int i) {
    return CorrectLevel<true>(request, context, dither, i);
}
bool SSE2ColorIemCorrectLevelNo(const IemCorrectionRequest& request, const ColorIemContext& context,
                                const CIEMService& dither, int i) {
    return CorrectLevel<false>(request, context, dither, i);
}

bool SSE2ColorIemMethod2CorrectLevelEx(const IemCorrectionRequest& request, const ColorIemContext& context,
                                       const CIEMService& dither, int i) {
    return CorrectLevel<true, IemGapRules::kWideNearSlant>(request, context, dither, i);
}
bool SSE2ColorIemMethod2CorrectLevelNo(const IemCorrectionRequest& request, const ColorIemContext& context,
                                       const CIEMService& dither, int i) {
    return CorrectLevel<false, IemGapRules::kWideNearSlant>(request, context, dither, i);
}

// CorrectMarkedPixel names no gap rules, so both variants run with the default kNarrow, unlike the
// Method2 functions above.
int SSE2ColorIemCorrectMarkedPixelEx(const CIEMService& dither, const ColorIemContext& context,
                                     ColorIemBlock& block, int i) {
    return CorrectMarkedPixel<true>(dither, context, block, i);
}
int SSE2ColorIemCorrectMarkedPixelNo(const CIEMService& dither, const ColorIemContext& context,
                                     ColorIemBlock& block, int i) {
    return CorrectMarkedPixel<false>(dither, context, block, i);
}

}  // namespace tvra
