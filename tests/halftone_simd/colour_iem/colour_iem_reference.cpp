/*
 * Works out the result of each colour edge step with plain loops over 16 pixels, passing state on
 * through ColorIemBlock and the context. SetupBlock copies levels and finds the edge pixels,
 * PatternCodes gives them codes and splits them into pass masks, and Classify turns codes into the
 * active masks that WriteBack needs. The Method steps change levels directly, and pixels flagged
 * on the way are left alone by later steps. PatternCodes2 starts from the mask of PatternCodes,
 * while PatternCodes3 replaces that mask and leaves the one PatternCodes4 needs.
 */
#include "halftone_simd/colour_iem/colour_iem_reference.h"

#include <algorithm>

#include "halftone/edge/colour_iem_records.h"
#include "halftone/edge/colour_iem_steps.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_pattern_tables.h"

namespace tvra::reference {

namespace {

// Bit i of a mask stands for pixel i of the block.
bool Bit(uint32_t mask, int i) { return (mask >> i & 1) != 0; }

// Compares bands of 16 levels, not distance: 32 and 47 match, 47 and 48 do not.
bool SameNibble(int a, int b) { return (a & 0xF0) == (b & 0xF0); }

// Looks only at the four pixels exactly d away along the axes; diagonals and the pixels in between
// are not tested.
bool EqualAt(const ColorIemContext& context, int p, int i, int d) {
    const int c = Level(context, p, i, 0, 0);
    return SameNibble(c, Level(context, p, i, -d, 0)) && SameNibble(c, Level(context, p, i, d, 0)) &&
           SameNibble(c, Level(context, p, i, 0, -d)) && SameNibble(c, Level(context, p, i, 0, d));
}

// The scalar steps read a chunky neighbourhood: the plane's 3 x 3 levels
// around pixel i go into colorant slot 0 of one.
struct PlaneNeighbourhood {
    uint8_t chunky[3][3 * 4] = {};
    IemNeighbourhood n;
    PlaneNeighbourhood(const ColorIemContext& context, int p, int i) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                chunky[dy + 1][4 * (dx + 1)] = static_cast<uint8_t>(Level(context, p, i, dx, dy));
            }
            // The lines point into this object's own array, so a copy would still refer to the
            // original's storage.
            n.lines[kIemReach + dy] = chunky[dy + 1];
        }
        // The centre is column 1 of 3, and at four bytes a pixel that is byte 4.
        n.x = 1;
        n.byteOffset = 4;
    }
};

// The factor f counts quarters, rounded down: d = 10 with f = 3 gives 30 >> 2 = 7, and f = 4 gives
// d itself. Callers pass a d that is not negative.
int Scaled(int d, int f) { return (d * f) >> 2; }

// PatternCodes, Classify and Method2Step set pixelFlags to shut a pixel out of the later level
// changes; a correction mark has the same effect.
bool Untouched(const ColorIemBlock& block, int p, int i) {
    return block.pixelFlags[p][i] == 0 && block.correctionMarks[p][i] == 0;
}

// The weight tables keep plane 0 in the last row: planes 0, 1, 2, 3 map to rows 3, 0, 1, 2.
int RowIndex(int p) { return p == 0 ? 3 : p - 1; }

// Object group 0 (0xFD, 0xF7), 1 (0xFB, 0xEB, 0xDB), 2 (0xFE), or -1.
int GroupOf(const ColorIemContext& context, int i) {
    const uint32_t* t = context.objectTypeMask;
    if (Bit(t[2] | t[4], i)) return 0;
    if (Bit(t[3] | t[5] | t[6], i)) return 1;
    if (Bit(t[1], i)) return 2;
    return -1;
}

}  // namespace

// Returns the mask of pixels to work on, 0 meaning the block can be skipped. With objects a wholly
// blank block returns before any level is copied; without them the levels of enabled planes are
// copied first, because blankness is judged from them.
uint32_t SetupBlock(bool objects, ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    uint32_t m = 0xFFFF;
    if (objects) {
        for (int t = 0; t < kObjectTypeCount; ++t) context.objectTypeMask[t] = 0;
        uint32_t blank = 0;
        for (int i = 0; i < 16; ++i) {
            // Setting the top two bits makes the test ignore them, so 0x3F, 0xBF and 0xFF all
            // count as blank.
            if ((context.ObjectRow(0)[context.blockX + i] | 0xC0) == 0xFF) blank |= 1u << i;
        }
        context.objectTypeMask[0] = blank;
        // Types are exclusive, so the masks after the one that completes the
        // block are 0 whether or not they are looked for.
        uint32_t covered = blank;
        const int order[] = {1, 2, 3, 4, 6, 5};
        for (int t : order) {
            if (covered == 0xFFFF) break;
            for (int i = 0; i < 16; ++i) {
                if ((context.ObjectRow(0)[context.blockX + i] | 0xC0) == kObjectTypeCodes[t]) {
                    context.objectTypeMask[t] |= 1u << i;
                }
            }
            covered |= context.objectTypeMask[t];
        }
        m = ~blank & 0xFFFF;
        if (m == 0) return 0;
    }
    const int threshold = dither.iemTable1[28 + context.trapping];
    // n collects pixels flat at distance 1 in all enabled planes, f those flat at distance 2, t
    // those whose K is above the threshold, and white those at 255 throughout. With K disabled t
    // keeps every pixel of m.
    uint32_t n = m, f = m, t = m, white = 0xFFFF;
    for (int p = 0; p < 4; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        for (int i = 0; i < 16; ++i) {
            const int level = Level(context, p, i, 0, 0);
            block.levels[p][i] = static_cast<uint8_t>(level);
            if (level != 255) white &= ~(1u << i);
            if (p == 0 && level <= threshold) t &= ~(1u << i);
        }
        // Comes after the copy loop, since later planes still need their levels. Once n is empty
        // the edge mask is m whatever f holds, so the flatness tests can stop.
        if (n == 0) continue;
        for (int i = 0; i < 16; ++i) {
            if (!EqualAt(context, p, i, 1)) n &= ~(1u << i);
        }
        if (n != 0 && f != 0) {
            for (int i = 0; i < 16; ++i) {
                if (!EqualAt(context, p, i, 2)) f &= ~(1u << i);
            }
        }
    }
    // Without object types the coloured pixels are entered as type 1, which GroupOf would place in
    // group 2, the group WriteBack assumes in that case.
    if (!objects) {
        m = ~white & 0xFFFF;
        context.objectTypeMask[0] = white;
        context.objectTypeMask[1] = m;
    }
    // A pixel is an edge if it is not flat at distance 1, or if its K is at or below the threshold
    // and it is not flat at distance 2. With threshold 50 and a step two columns away, K = 40 is
    // an edge and K = 60 is not.
    block.edgeMask = m & ~(n & (f | t));
    return m;
}

// The limits are uneven: a neighbour must be lighter by 16 or darker by 24 to count. For c = 50,
// 66 gives 0, 26 gives 2, and 27 to 65 give 1.
int Digit(int c, int v) {
    if (v - c > 15) return 0;
    if (c - v > 23) return 2;
    return 1;
}

// Base 3 number with left, right, below and above as digits from high to low, so 0 to 80. All
// similar is 27 + 9 + 3 + 1 = 40, all darker is 80, and only the left one lighter is 0 + 9 + 3 + 1
// = 13.
int PatternNumber(const ColorIemContext& context, int p, int i, int d) {
    const int c = Level(context, p, i, 0, 0);
    return 27 * Digit(c, Level(context, p, i, -d, 0)) + 9 * Digit(c, Level(context, p, i, d, 0)) +
           3 * Digit(c, Level(context, p, i, 0, d)) + Digit(c, Level(context, p, i, 0, -d));
}

void PatternCodes(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    const int margin = dither.iemTable1[0];
    uint32_t u = 0, flatEverywhere = block.edgeMask;
    for (int p = 0; p < 4; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        int number[16];
        uint32_t flat = 0, rest = 0;
        for (int i = 0; i < 16; ++i) {
            number[i] = PatternNumber(context, p, i, 1);
            if (!Bit(block.edgeMask, i)) continue;
            if (number[i] == 40 || number[i] == 80) {
                flat |= 1u << i;
            } else {
                rest |= 1u << i;
            }
        }
        for (int i = 0; i < 16; ++i) {
            if (!Bit(rest, i)) continue;
            const int c = Level(context, p, i, 0, 0);
            // The difference is signed, so a diagonal darker than the centre is always within a
            // margin that is not negative.
            auto within = [&](int dx, int dy) { return Level(context, p, i, dx, dy) - c <= margin; };
            const bool al = within(-1, -1), ar = within(1, -1), bl = within(-1, 1), br = within(1, 1);
            bool grouped = true, rule = false;
            switch (number[i]) {
                // All four neighbours lighter: such a pixel can be flattened below but is never
                // turned into number 4.
                case 0: break;
                case 3: case 6: case 39: rule = (al && ar) || !(bl || br); break;
                case 1: case 2: case 37: rule = (bl && br) || !(al || ar); break;
                case 27: case 31: case 54: rule = (ar && br) || !(al || bl); break;
                // For 13 (only the left lighter), light diagonals on the left alone keep the
                // number. If the right ones are light too, !(ar || br) holds and it becomes 4.
                case 9: case 13: case 18: rule = (al && bl) || !(ar || br); break;
                default: grouped = false;
            }
            if (!grouped) continue;
            // No diagonal stands out, so the pixel is treated as flat and flagged. It leaves rest
            // but was never in flat, which also keeps it out of pass2Mask.
            if (al && ar && bl && br) {
                number[i] = 40;
                block.pixelFlags[p][i] = 1;
                rest &= ~(1u << i);
            } else if (rule) {
                number[i] = 4;
            }
        }
        // Codes are written for all 16 pixels, edge or not; a plane with no candidate left keeps
        // the codes it had.
        if (rest != 0) {
            for (int i = 0; i < 16; ++i) context.patternCodes[p][i] = IemPatternCodeTable[number[i]];
        }
        // Pass 1 needs a candidate in just one plane, while pass 2 needs the pixel flat in every
        // enabled plane.
        u |= rest;
        flatEverywhere &= flat;
    }
    block.pass1Mask = u;
    block.pass2Mask = flatEverywhere;
}

// Needs the codes of PatternCodes and the edge mask. A plane without active pixels keeps its
// previous activeMask, as the assignment is skipped.
int Classify(ColorIemContext& context, ColorIemBlock& block) {
    for (int p = 0; p < 4; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        uint32_t active = 0;
        for (int i = 0; i < 16; ++i) {
            const int role = context.patternCodes[p][i] & 7;
            if (Bit(block.edgeMask, i) && role != 0 && role != 4 && role != 6) active |= 1u << i;
        }
        if (active == 0) continue;
        block.activeMask[p] = active;
        for (int i = 0; i < 16; ++i) {
            const int codeClass = context.patternCodes[p][i] & 0xF0;
            if (!Bit(active, i) || (codeClass != 0x10 && codeClass != 0xA0)) continue;
            const PlaneNeighbourhood around(context, p, i);
            // Of these two code classes, pixels with activity up to 100 are flagged, and WriteBack
            // then passes over them although they stay in activeMask.
            if (IemActivity(around.n, 0) < 101) block.pixelFlags[p][i] = 1;
        }
    }
    return 1;
}

// Darkens pixels that are below the mean of their neighbours, in all enabled planes or in plane 3
// alone. The result says whether a pixel was selected, not whether a level changed.
int32_t WriteBack(bool objects, bool allPlanes, ColorIemContext& context, const CIEMService& dither,
                  ColorIemBlock& block) {
    const uint8_t* t1 = dither.iemTable1;
    const int e = IemTableEdgeLevel(context.edgeEnhance);
    if (!allPlanes && (block.activeMask[3] == 0 || (!objects && t1[107] == 0))) return 0;
    int32_t worked = 0;
    for (int p = allPlanes ? 0 : 3; p < 4; ++p) {
        if (allPlanes && (context.planeDisabled[p] != 0 || block.activeMask[p] == 0)) continue;
        int weight[16];
        bool selected[16];
        bool any = false;
        for (int i = 0; i < 16; ++i) {
            const int g = objects ? GroupOf(context, i) : 2;
            // Eight entries per group and two per plane row: group 1, plane 0 and e = 0 read entry
            // 79 + 8 + 6 = 93. The plane 3 form has one weight per group, from entry 105.
            const int w = g < 0 ? 0 : allPlanes ? t1[79 + 8 * g + 2 * RowIndex(p) + e] : t1[105 + g];
            weight[i] = w;
            bool in = Untouched(block, p, i);
            // In the plane 3 form without objects, activeMask only decides whether the step runs
            // at all; after that every untouched pixel of the block is selected.
            if (allPlanes || objects) in = in && Bit(block.activeMask[p], i);
            if (!allPlanes && objects) in = in && g >= 0 && w != 0;
            selected[i] = in;
            any = any || in;
        }
        if (!any) continue;
        worked = 1;
        for (int i = 0; i < 16; ++i) {
            if (!selected[i]) continue;
            // The mean comes from the band's rows, so levels already changed in the block do not
            // affect their neighbours.
            const int average = IemNeighbourMean(PlaneNeighbourhood(context, p, i).n, 0);
            const int level = block.levels[p][i];
            const int d = average > level ? average - level : 0;
            // Level 100 with mean 140 and weight 2 drops by 40 * 2 >> 2 = 20 to 80; a mean at or
            // below the level changes nothing.
            block.levels[p][i] = static_cast<uint8_t>(std::max(0, level - Scaled(d, weight[i])));
        }
    }
    return worked;
}

int32_t Method2Step(ColorIemContext& context, const CIEMService& dither, uint32_t mask, ColorIemBlock& block) {
    // Rounds up at every stage, so the order of pairing matters: a line of 1, 0, 0, 0 averages to
    // 1, not 0.
    auto avg = [](int a, int b) { return (a + b + 1) >> 1; };
    for (int p = 0; p < 4; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        for (int i = 0; i < 16; ++i) {
            if (!Bit(mask, i)) continue;
            bool flat = true;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    flat = flat && (Level(context, p, i, dx, dy) & 0xF8) == (Level(context, p, i, 0, 0) & 0xF8);
                }
            }
            if (flat) continue;
            int line[4];
            for (int r = 0; r < 4; ++r) {
                line[r] = avg(avg(Level(context, p, i, -2, r - 2), Level(context, p, i, -1, r - 2)),
                              avg(Level(context, p, i, 0, r - 2), Level(context, p, i, 1, r - 2)));
            }
            const int average = avg(avg(line[0], line[1]), avg(line[2], line[3]));
            int pattern = 0;
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    // Bit 4 * r + c starts at the top left of the window, two lines up and two
                    // columns left, which makes the pixel itself bit 10.
                    if (Level(context, p, i, c - 2, r - 2) <= average) pattern |= 1 << (4 * r + c);
                }
            }
            if (dither.iemTable3[pattern] != 0) {
                block.pixelFlags[p][i] = 1;
                block.levels[p][i] = static_cast<uint8_t>(average);
            }
        }
    }
    return 1;
}

// Works on edge pixels of object type 1 only, and moves levels away from the neighbour mean in
// both directions.
int32_t Method3StepEx(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    const int e = IemTableEdgeLevel(context.edgeEnhance);
    int32_t worked = 0;
    for (int p = 0; p < 4; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        bool any = false;
        for (int i = 0; i < 16; ++i) {
            if (!Bit(context.objectTypeMask[1] & block.edgeMask, i) || !Untouched(block, p, i)) continue;
            any = true;
            // The same entries WriteBack reads for group 2, since 79 + 8 * 2 = 95.
            const int f = dither.iemTable1[95 + 2 * RowIndex(p) + e];
            const int average = IemNeighbourMean(PlaneNeighbourhood(context, p, i).n, 0);
            const int level = block.levels[p][i];
            // Below the mean the drop is scaled by the table, above it the rise is half the
            // difference: level 100 with mean 60 becomes 120. Both ends are clamped to 0 and 255.
            const int next = average > level ? std::max(0, level - Scaled(average - level, f))
                                             : std::min(255, level + ((level - average) >> 1));
            block.levels[p][i] = static_cast<uint8_t>(next);
        }
        worked = worked || any;
    }
    return worked;
}

int32_t Method3Step(ColorIemBlock& block, const CIEMService& dither, ColorIemContext& context, uint32_t mask) {
    const int f = dither.iemTable1[107];
    if ((mask & 0xFFFF) == 0 || f == 0) return 0;
    int32_t worked = 0;
    for (int i = 0; i < 16; ++i) {
        if (!Bit(mask, i) || !Untouched(block, 3, i)) continue;
        worked = 1;
        const int average = IemNeighbourMean(PlaneNeighbourhood(context, 3, i).n, 0);
        // Starts from the band's level, unlike WriteBack, so an earlier change to this pixel in
        // block.levels is replaced.
        const int level = Level(context, 3, i, 0, 0);
        const int d = average > level ? average - level : 0;
        block.levels[3][i] = static_cast<uint8_t>(std::max(0, level - Scaled(d, f)));
    }
    return worked;
}

namespace {

// Tests bit 0 of the flags in all four planes, disabled ones included, so a flag in one plane
// excludes the pixel from the wider passes.
bool FlaggedAt(const ColorIemBlock& block, int i) {
    for (const uint8_t* flags : block.pixelFlags) {
        if ((flags[i] & 1) != 0) return true;
    }
    return false;
}

// The roles Classify treats as active, except role 3.
bool DarkRole(int code) {
    const int role = code & 7;
    return role == 1 || role == 2 || role == 5 || role == 7;
}

// One plane of a pass at `distance`: numbers of all 16 pixels, candidates
// among `eligible`, the group replacement and the codes. Returns the
// candidates (0: nothing written).
uint32_t CodePlaneAt(const ColorIemContext& context, int p, uint32_t eligible, int distance, bool fourFlanks,
                     int margin, uint8_t* codes) {
    int number[16];
    uint32_t candidates = 0;
    for (int i = 0; i < 16; ++i) {
        number[i] = PatternNumber(context, p, i, distance);
        if (Bit(eligible, i) && number[i] != 40 && number[i] != 80) candidates |= 1u << i;
    }
    if (candidates == 0) return 0;
    // Two numbers per group, fewer than PatternCodes takes: above, below, right and left lighter,
    // in that order.
    const int groupNumbers[4][2] = {{3, 39}, {1, 37}, {27, 31}, {9, 13}};
    int original[16];
    std::copy(number, number + 16, original);
    uint32_t handled = 0;
    for (int g = 0; g < 4; ++g) {
        for (int i = 0; i < 16; ++i) {
            if (original[i] != groupNumbers[g][0] && original[i] != groupNumbers[g][1]) continue;
            handled |= 1u << i;
            const int c = Level(context, p, i, 0, 0);
            const int d = distance;
            int highest = 0;
            bool all = true;
            for (int along : {-2, -1, 1, 2}) {
                if (!fourFlanks && (along == -2 || along == 2)) continue;
                int v;
                // The flanks lie on the line or column at the distance of the lighter neighbour,
                // to either side of it.
                switch (g) {
                    case 0: v = Level(context, p, i, along, -d); break;
                    case 1: v = Level(context, p, i, along, d); break;
                    case 2: v = Level(context, p, i, d, along); break;
                    default: v = Level(context, p, i, -d, along); break;
                }
                highest = std::max(highest, v);
                all = all && v - c <= margin;
            }
            // Both forms ask whether every flank used stays within the margin. If so the number
            // becomes 4, where PatternCodes would flatten the pixel.
            if (fourFlanks ? highest - c <= margin : all) number[i] = 4;
        }
        // handled also counts pixels that are not candidates, so the loop stops early only when
        // the two sets match exactly. This shows in the codes, because later groups would still
        // change pixels outside the candidates.
        if (g < 3 && handled == candidates) break;
    }
    for (int i = 0; i < 16; ++i) codes[i] = IemPatternCodeTable[number[i]];
    return candidates;
}

// K over `eligible`, then C, M, Y where K shows a ramp or a dark side.
uint32_t FromBlack(const ColorIemContext& context, uint32_t eligible, int distance, bool fourFlanks, int margin,
                   uint8_t (*codes)[16]) {
    const uint32_t cK = CodePlaneAt(context, 0, eligible, distance, fourFlanks, margin, codes[0]);
    uint32_t mK = 0;
    for (int i = 0; i < 16; ++i) {
        if (Bit(cK, i) && DarkRole(codes[0][i])) mK |= 1u << i;
    }
    // K's codes may be written by now, but the other planes' codes stay as they were.
    if (mK == 0) return 0;
    uint32_t result = 0;
    for (int p = 1; p < 4; ++p) {
        if (context.planeDisabled[p] == 0) result |= CodePlaneAt(context, p, mK, distance, fourFlanks, margin, codes[p]);
    }
    // A dark K pixel counts only if at least one enabled colour plane has a candidate there too.
    return mK & result;
}

int DarkLimit(const ColorIemContext& context, const CIEMService& dither) {
    return dither.iemTable1[28 + context.trapping];
}

}  // namespace

uint32_t PatternCodes2(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    if (context.planeDisabled[0] != 0) return 0;
    uint32_t candidates = 0;
    for (int i = 0; i < 16; ++i) {
        // The limit itself is excluded here, whereas SetupBlock counts a K level equal to it as
        // dark.
        if (Bit(block.pass2Mask, i) && !FlaggedAt(block, i) && Level(context, 0, i, 0, 0) < DarkLimit(context, dither)) {
            candidates |= 1u << i;
        }
    }
    if (candidates == 0) return 0;
    // The margin is one less than the table's, wrapping at 0: 12 gives 11 and 0 gives 255, which
    // every flank meets.
    return FromBlack(context, candidates, 2, false, (dither.iemTable1[0] + 255) % 256, block.patternCodes2);
}

uint32_t PatternCodes3(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    uint32_t w = 0;
    for (int i = 0; i < 16; ++i) {
        // Leaves out blank pixels, those pass 1 has taken and flagged ones.
        if (!Bit(context.objectTypeMask[0] | block.pass1Mask, i) && !FlaggedAt(block, i)) w |= 1u << i;
    }
    uint32_t result = 0;
    for (int p = 0; p < 4 && w != 0; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        result |= CodePlaneAt(context, p, w, 2, false, (dither.iemTable1[0] + 255) % 256, block.patternCodes2[p]);
    }
    // Replaces the mask PatternCodes2 starts from, so that pass has to come earlier. Eligible
    // pixels that no plane took go on to pass 4.
    block.pass2Mask = result;
    block.pass4Mask = w & ~result;
    return result;
}

uint32_t PatternCodes4(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    if (context.planeDisabled[0] != 0) return 0;
    uint32_t eligible = 0;
    for (int i = 0; i < 16; ++i) {
        // pass4Mask comes from PatternCodes3, which must have run on this block and has already
        // removed flagged pixels.
        if (Bit(block.pass4Mask, i) && Level(context, 0, i, 0, 0) < DarkLimit(context, dither)) eligible |= 1u << i;
    }
    if (eligible == 0) return 0;
    // Distance 3 takes all four flanks and the table's margin unreduced, and writes to its own
    // code arrays.
    return FromBlack(context, eligible, 3, true, dither.iemTable1[0], block.patternCodes4);
}

}  // namespace tvra::reference
