// The corrections after the second, third and fourth pattern passes: the
// colorants that the plane combination of the pass's roles selects take
// their level at a source pixel two or three pixels away across their edge.
// One body over the distance, the pass's codes and the extras of the
// method-2 correction after the third pass.
#include <algorithm>

#include "halftone/edge/colour_iem_edge.h"
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/edge/level_difference.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_pattern_tables.h"
#include "halftone/tables/iem_plane_combo_tables.h"
#include "halftone_simd/colour_iem/colour_iem_trap_steps.h"
#include "halftone_simd/colour_iem/planar_iem_neighbourhood.h"

namespace tvra {

namespace {

// Gives selected C, M and Y levels of one pixel a value taken from a source pixel across their
// edge. Levels, darkness and object types are read through the context while results go to the
// block, so the order of the colorants does not influence the outcome. The codes of the matching
// pass must already be in the block, and the form after the third pass also needs the pixelFlags
// of the first correction. K's own level is not changed; K decides whether and how far the others
// move. The entry points choose distance and gating at compile time.
constexpr int PlaneOfSlot(int slot) { return (slot + 1) & 3; }

// Used as a template argument, so the branches for distance and gating are settled per
// instantiation.
struct SourceRules {
    // Also selects the codes: 3 reads patternCodes4, any other value patternCodes2, which the
    // second and third passes both fill.
    int distance;
    bool gated;  // the method-2 form after the third pass
};
constexpr SourceRules kAfterSecondPass{2, false};
constexpr SourceRules kAfterThirdPass{2, true};
constexpr SourceRules kAfterFourthPass{3, false};

// Object types 0x37 and 0x1B, which close the gates of light K.
bool IsGateObject(uint8_t object) {
    return object == kObjectCodeSpecialNeighbour || object == kObjectCodeSecondNeighbour;
}

// t1 may be null when the rules are not gated, because each read of it depends on kRules.gated. A
// new use of the table must keep to that or the second- and fourth-pass entry points would
// dereference null.
template <bool kObject, SourceRules kRules>
void CorrectFromSource(const ColorIemContext& context, ColorIemBlock& block, int i, const uint8_t* t1) {
    constexpr int d = kRules.distance;
    const auto& codes = d == 3 ? block.patternCodes4 : block.patternCodes2;
    const PlanarIemNeighbourhood n{context, context.blockX + i};
    uint8_t code[kColorIemPlanes];
    for (int slot = 0; slot < kColorIemPlanes; ++slot) code[slot] = codes[PlaneOfSlot(slot)][i];
    const int black = n.Level(0, 0, kK);
    const int darkness = n.Darkness(0, 0);
    const uint16_t entry = IemPlaneComboTable2[IemPlaneComboIndex(code[kC], code[kM], code[kY], code[kK])];
    const uint8_t selected = IemComboTrapSet(entry);
    const int darkLimit = kRules.gated ? t1[kT1BlackThreshold + (context.trapping & 3)] : 0;
    const uint32_t bit = 1u << i;

    // A K field other than 0 leaves C, M and Y alone, but the K-edge marks at the end are still
    // considered.
    bool planes = IemComboFieldK(entry) == 0;
    if constexpr (kObject && kRules.gated) {
        const uint8_t own = n.ObjectCode(0, 0);
        // A gate object with light K at this pixel switches off the colorant loop; the marks after
        // the loop do not depend on it.
        if (IsGateObject(own) && black >= darkLimit) planes = false;
    }
    for (int slot = kC; slot <= kY && planes; ++slot) {
        if ((selected >> slot & 1) == 0) continue;
        if constexpr (kRules.gated) {
            // The first correction's verified edges of the other colorants
            // (and K) hold the colorant back.
            static constexpr uint8_t kGatePlanes[3] = {1u << kM | 1u << kK, 1u << kC | 1u << kK,
                                                       1u << kC | 1u << kM | 1u << kK};
            bool held = false;
            for (int q = 0; q < kColorIemPlanes; ++q) {
                held = held || ((kGatePlanes[slot] >> q & 1) != 0 && block.pixelFlags[PlaneOfSlot(q)][i] == 2);
            }
            // Skips the colorant with its level and mark untouched, unless the table byte allows
            // trapping beside verified edges.
            if (t1[kT1TrapBesideVerified] == 0 && held) continue;
        }
        // The step is one pixel long and is scaled by the distance: (1, 0) at distance 3 reads the
        // pixel at (3, 0). A code whose class names no step has no source.
        const IemStep across = IemAcrossStep(IemCodeClass(code[slot]));
        if (across.dx == 0 && across.dy == 0) continue;
        const IemStep source{across.dx * d, across.dy * d};
        // The extra is added just where K is light, at or above the limit; with dark K, or without
        // gating, it is 0.
        const int offset = kRules.gated && black >= darkLimit ? t1[kT1FarTrapExtra + slot] : 0;
        const int sourceDarkness = n.Darkness(source.dx, source.dy);
        const int sourceLevel = n.Level(source.dx, source.dy, slot);
        const int level = n.Level(0, 0, slot);
        int corrected;
        if (darkness > sourceDarkness) {
            // With gating the pixel cannot end lighter than it was: source 100 plus offset 10
            // against an own level of 105 gives 105. Without gating the source level is taken as
            // it is, even if it is the lighter one.
            corrected = kRules.gated ? std::min(offset + sourceLevel, level) : sourceLevel;
        } else {
            const int gap = sourceDarkness - darkness;
            // A source that is much darker is refused. With source darkness 200 the limit is 100 +
            // 30 = 130: an own darkness of 90 leaves a gap of 110 and goes on, while 60 leaves 140
            // and the colorant keeps its level.
            if (gap >= (sourceDarkness >> 1) + 30) continue;
            // The gap re-weighted for the plane and the selected set; only
            // its low eight bits are added.
            const int add = static_cast<int>(
                ScaleLevelDifference(static_cast<uint32_t>(gap), 0, selected, static_cast<uint8_t>(slot)) & 0xFFu);
            corrected = std::min(offset + sourceLevel + add, level);
        }
        const int plane = PlaneOfSlot(slot);
        block.levels[plane][i] = static_cast<uint8_t>(corrected);
        block.correctionMarks[plane][i] = kMarkFromNeighbour;
        if constexpr (kObject) {
            const uint8_t object = n.ObjectCode(source.dx, source.dy);
            // The object type at the source decides here, not the pixel's own, and the pair of
            // types differs from the one in IsGateObject.
            if (object == kObjectCodeSpecialNeighbour || object == kObjectCodeNeverCorrected) {
                block.altScreenMask[plane] |= bit;
            }
        }
        // C and M each set their own mask. K must be dark at the pixel and also three pixels away
        // on the side opposite the source; that 3 is fixed and not the pass's distance.
        if (kRules.gated && slot != kY && black < darkLimit &&
            n.Level(-3 * across.dx, -3 * across.dy, kK) < darkLimit) {
            (slot == kC ? block.storedDeltaMaskC : block.storedDeltaMaskM) |= bit;
        }
    }
    // At a K edge both masks are set whichever colorants were corrected. With the object plane a
    // light K at the source prevents it just beside a gate object; without that plane light K is
    // enough.
    if (kRules.gated && IemComboTrapFlags(entry)) {
        const IemStep across = IemAcrossStep(IemCodeClass(code[kK]));
        if (across.dx == 0 && across.dy == 0) return;
        const IemStep source{across.dx * d, across.dy * d};
        const bool lightK = n.Level(source.dx, source.dy, kK) >= darkLimit;
        bool marks;
        if constexpr (kObject) {
            marks = !(IsGateObject(n.ObjectCode(source.dx, source.dy)) && lightK);
        } else {
            marks = !lightK;
        }
        if (marks) {
            block.storedDeltaMaskC |= bit;
            block.storedDeltaMaskM |= bit;
        }
    }
}

}  // namespace

// No table is passed, since the ungated form needs none. The code array must still hold the second
// pass's result, because the third pass writes to the same one.
int SSE2ColorIemCorrectPixel2Ex(const ColorIemContext& context, ColorIemBlock& block, int i) {
    CorrectFromSource<true, kAfterSecondPass>(context, block, i, nullptr);
    return 1;
}
int SSE2ColorIemCorrectPixel2No(const ColorIemContext& context, ColorIemBlock& block, int i) {
    CorrectFromSource<false, kAfterSecondPass>(context, block, i, nullptr);
    return 1;
}
// Must run after the first correction of the pixel, whose structure flags decide which colorants
// are held back.
int SSE2ColorIemMethod2CorrectPixelBEx(const ColorIemContext& context, int i, ColorIemBlock& block,
                                       const CIEMService& dither) {
    CorrectFromSource<true, kAfterThirdPass>(context, block, i, dither.iemTable1);
    return 1;
}
int SSE2ColorIemMethod2CorrectPixelBNo(const ColorIemContext& context, int i, ColorIemBlock& block,
                                       const CIEMService& dither) {
    CorrectFromSource<false, kAfterThirdPass>(context, block, i, dither.iemTable1);
    return 1;
}
// The second-pass rule with the source three pixels away, again without the table.
int SSE2ColorIemMethod2CorrectPixelCEx(const ColorIemContext& context, ColorIemBlock& block, int i) {
    CorrectFromSource<true, kAfterFourthPass>(context, block, i, nullptr);
    return 1;
}
int SSE2ColorIemMethod2CorrectPixelCNo(const ColorIemContext& context, ColorIemBlock& block, int i) {
    CorrectFromSource<false, kAfterFourthPass>(context, block, i, nullptr);
    return 1;
}

}  // namespace tvra
