// The edge-enhanced SSE2 colour kernels against their per-pixel model, bit
// for bit, on random bands: every family, object plane or not, every edge
// method, widths with and without a last short block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "halftone/setup/dither_objects.h"
#include "halftone_simd/colour_multi/colour_edge_fixture.h"
#include "halftone_simd/colour_multi/colour_edge_kernels.h"
#include "halftone_simd/colour_multi/colour_edge_reference.h"
#include "halftone_simd/colour_bi/sse2_colour_bi_kernels.h"
#include "halftone_simd/colour_multi/sse2_colour_multi_kernels.h"

namespace tvra {
namespace {

using reference::EdgeFamily;
using testing::EdgeInput;
using testing::EdgeOutput;
using testing::EdgeScreens;
using testing::EdgeShape;
using testing::EdgeTables;
using testing::ShapeOf;

// One row per kernel under test. The kernel has its family, object rule and method built in, while
// the model has to be told them, so a row whose family, objects or method disagrees with its
// kernel makes the two outputs differ.
struct EdgeKernel {
    const char* name;
    EdgeFamily family;
    bool objects;
    int method;
    HalftoneKernelEntry kernel;
    HalftoneKernelEntry screen;  // the family's screening kernel
};

// Method 3 stands only with the two families that store each pixel as a 2 x 2 cell, and
// kDouble2Bit has no other method. Ex rows set objects, No rows clear it, and the last column must
// be the screening kernel of the same family and object rule.
const EdgeKernel kEdgeKernels[] = {
    {"Iem1ColorHalfHeightEx", EdgeFamily::kHalfHeight, true, 1, SSE2Iem1ColorHalfHeightEx, SSE2ScreenColorHalfHeightEx},
    {"Iem2ColorHalfHeightEx", EdgeFamily::kHalfHeight, true, 2, SSE2Iem2ColorHalfHeightEx, SSE2ScreenColorHalfHeightEx},
    {"Iem1ColorHalfHeightNo", EdgeFamily::kHalfHeight, false, 1, SSE2Iem1ColorHalfHeightNo, SSE2ScreenColorHalfHeightNo},
    {"Iem2ColorHalfHeightNo", EdgeFamily::kHalfHeight, false, 2, SSE2Iem2ColorHalfHeightNo, SSE2ScreenColorHalfHeightNo},
    {"Iem1Color2BitEx", EdgeFamily::kSame2Bit, true, 1, SSE2Iem1Color2BitEx, SSE2ScreenColor2BitEx},
    {"Iem2Color2BitEx", EdgeFamily::kSame2Bit, true, 2, SSE2Iem2Color2BitEx, SSE2ScreenColor2BitEx},
    {"Iem1Color2BitNo", EdgeFamily::kSame2Bit, false, 1, SSE2Iem1Color2BitNo, SSE2ScreenColor2BitNo},
    {"Iem2Color2BitNo", EdgeFamily::kSame2Bit, false, 2, SSE2Iem2Color2BitNo, SSE2ScreenColor2BitNo},
    {"Iem1Color4BitEx", EdgeFamily::kFourBit, true, 1, SSE2Iem1Color4BitEx, SSE2ScreenColor4BitEx},
    {"Iem2Color4BitEx", EdgeFamily::kFourBit, true, 2, SSE2Iem2Color4BitEx, SSE2ScreenColor4BitEx},
    {"Iem1Color4BitNo", EdgeFamily::kFourBit, false, 1, SSE2Iem1Color4BitNo, SSE2ScreenColor4BitNo},
    {"Iem2Color4BitNo", EdgeFamily::kFourBit, false, 2, SSE2Iem2Color4BitNo, SSE2ScreenColor4BitNo},
    {"Iem3ColorDoubleEx", EdgeFamily::kDouble2Bit, true, 3, SSE2Iem3ColorDoubleEx, SSE2ScreenColorDoubleEx},
    {"Iem3ColorDoubleNo", EdgeFamily::kDouble2Bit, false, 3, SSE2Iem3ColorDoubleNo, SSE2ScreenColorDoubleNo},
    {"ColorBiExSameIem1", EdgeFamily::kBiSame, true, 1, SSE2ColorBiExSameIem1, SSE2ColorBiExSameScreen},
    {"ColorBiExWideIem1", EdgeFamily::kBiWide, true, 1, SSE2ColorBiExWideIem1, SSE2ColorBiExWideScreen},
    {"ColorBiExDoubleIem1", EdgeFamily::kBiDouble, true, 1, SSE2ColorBiExDoubleIem1, SSE2ColorBiExDoubleScreen},
    {"ColorBiExSameIem2", EdgeFamily::kBiSame, true, 2, SSE2ColorBiExSameIem2, SSE2ColorBiExSameScreen},
    {"ColorBiExWideIem2", EdgeFamily::kBiWide, true, 2, SSE2ColorBiExWideIem2, SSE2ColorBiExWideScreen},
    {"ColorBiExDoubleIem2", EdgeFamily::kBiDouble, true, 2, SSE2ColorBiExDoubleIem2, SSE2ColorBiExDoubleScreen},
    {"ColorBiExDoubleIem3", EdgeFamily::kBiDouble, true, 3, SSE2ColorBiExDoubleIem3, SSE2ColorBiExDoubleScreen},
    {"ColorBiNoSameIem1", EdgeFamily::kBiSame, false, 1, SSE2ColorBiNoSameIem1, SSE2ColorBiNoSameScreen},
    {"ColorBiNoWideIem1", EdgeFamily::kBiWide, false, 1, SSE2ColorBiNoWideIem1, SSE2ColorBiNoWideScreen},
    {"ColorBiNoDoubleIem1", EdgeFamily::kBiDouble, false, 1, SSE2ColorBiNoDoubleIem1, SSE2ColorBiNoDoubleScreen},
    {"ColorBiNoSameIem2", EdgeFamily::kBiSame, false, 2, SSE2ColorBiNoSameIem2, SSE2ColorBiNoSameScreen},
    {"ColorBiNoWideIem2", EdgeFamily::kBiWide, false, 2, SSE2ColorBiNoWideIem2, SSE2ColorBiNoWideScreen},
    {"ColorBiNoDoubleIem2", EdgeFamily::kBiDouble, false, 2, SSE2ColorBiNoDoubleIem2, SSE2ColorBiNoDoubleScreen},
    {"ColorBiNoDoubleIem3", EdgeFamily::kBiDouble, false, 3, SSE2ColorBiNoDoubleIem3, SSE2ColorBiNoDoubleScreen},
};

// Every trapping level.
int32_t RandomTrapping(std::mt19937& rng) {
    // Only values inside the range belong here. Those outside it turn the edge steps off and have
    // their own test below.
    static const int32_t kTrapping[] = {0, 1, 2, 3};
    return kTrapping[rng() % std::size(kTrapping)];
}

// The return values of the kernel and the model, and whether their whole output buffers ended up
// equal.
struct Outcome {
    int32_t got = 0;
    int32_t want = 0;
    bool same = false;
};

// Builds one random band from the seed and runs the kernel and the model on separate copies of the
// same output. Every choice is drawn from the one generator, so adding, dropping or moving a draw
// changes all that follow it, and with them the band behind a given seed.
Outcome Compare(const EdgeKernel& k, int32_t width, int32_t lines, uint32_t seed) {
    std::mt19937 rng(seed);
    const EdgeShape shape = ShapeOf(k.family);
    static const int kSmooth[] = {0, 40, 90};
    const int32_t context = static_cast<int32_t>(rng() % 4);
    const EdgeInput in(rng, width, lines, context, static_cast<int32_t>(rng() % 4), kSmooth[rng() % 3]);
    // A down of 0 stands for half height, two input lines to one output line. An odd count may
    // round either way, so 5 input lines give 3 output lines or 2.
    const int32_t outLines = shape.down == 0 ? (rng() % 2 ? (lines + 1) / 2 : lines / 2) : lines * shape.down;
    // One input line rounded down gives 0 output lines, which the max lifts to 1 so that there is
    // a line to screen into.
    EdgeOutput out(shape, width * shape.across, std::max(outLines, 1), static_cast<int32_t>(rng() % 3));
    out.side.bandClass = static_cast<int32_t>(rng() % 3);
    // Each plane is flagged empty one time in six, independently. No flag at all is set in (5/6)^4
    // of the bands, about 48 percent, so both kinds turn up often.
    out.side.kEmpty = rng() % 6 == 0;
    out.side.cEmpty = rng() % 6 == 0;
    out.side.mEmpty = rng() % 6 == 0;
    out.side.yEmpty = rng() % 6 == 0;
    // Screens are laid out for the output width, which is a multiple of the input width in the
    // families that widen. Kernels without object rule get no object plane.
    EdgeScreens screens(rng, shape.thresholds, out.d.width, k.objects ? in.objects : nullptr);
    // There are tables for 4-bit and for 2-bit output only; the 1-bit families take the 2-bit
    // ones.
    EdgeTables tables(rng, shape.bits == 4 ? 4 : 2);
    static const int32_t kEdgeLevels[] = {0, 1, 2, 127, 3};
    HalftoneSettings settings;
    // The page line picks the screen row to start on, so a varying first line starts the band at
    // different rows of the screen cell.
    settings.firstLine = static_cast<int32_t>(rng() % 40);
    settings.edgeEnhance = kEdgeLevels[rng() % std::size(kEdgeLevels)];
    settings.trapping = RandomTrapping(rng);
    settings.patternOpt = static_cast<int32_t>(rng() % 3);
    settings.remapEnable = static_cast<int32_t>(rng() % 2);
    settings.iemParam0 = static_cast<int32_t>(rng() % 2);

    // Both sides start from identical bytes. A byte that one side writes and the other leaves
    // alone therefore shows up in the comparison, also outside the screened pixels.
    EdgeOutput got(out), want(out);
    Outcome r;
    r.got = k.kernel(&got.d, &in.d, &tables.dither, &settings, &screens.set);
    r.want = reference::EdgeBand(k.family, k.objects, k.method, want.d, in.d, tables.dither, settings, screens.set);
    r.same = got.bytes == want.bytes;
    return r;
}

// Widths 1 to 33 give blocks of 16 with every possible remainder, up to two full blocks and a
// single pixel. Seeds run on from kernel to kernel: one kernel uses 99 for the small widths and 2
// for the large, so the second kernel starts at 102.
TEST(ColourEdgeKernels, MatchTheModelOnRandomBands) {
    uint32_t seed = 1;
    for (const EdgeKernel& k : kEdgeKernels) {
        SCOPED_TRACE(k.name);
        int screened = 0;
        for (int32_t width = 1; width <= 33; ++width) {
            for (int n = 0; n < 3; ++n) {
                const Outcome r = Compare(k, width, 1 + static_cast<int32_t>(seed % 6), seed);
                // An assertion ends the whole test at the first mismatch. The width and seed in
                // the message are what Compare needs to build the same band again.
                ASSERT_TRUE(r.same) << "width " << width << " seed " << seed;
                ASSERT_EQ(r.got, r.want) << "width " << width << " seed " << seed;
                // The result is 1 when something was stored and 0 otherwise, so the sum counts the
                // bands that were screened.
                screened += r.got;
                ++seed;
            }
        }
        // Both widths are whole numbers of blocks, 5 and 310, so no short block hides an error in
        // the plain loop. These bands are not counted in screened.
        for (int32_t width : {80, 4960}) {
            const Outcome r = Compare(k, width, 4, seed);
            ASSERT_TRUE(r.same) << "width " << width << " seed " << seed;
            ASSERT_EQ(r.got, r.want) << "width " << width << " seed " << seed;
            ++seed;
        }
        // More than 20 of the 99 small bands must have been stored. Without this bound the test
        // would also pass if kernel and model both refused everything.
        EXPECT_GT(screened, 20);  // the cases do screen
    }
}

// A band of four lines for kernel k, with context lines, its screens and
// tables.
struct KernelBand {
    // The order of these members matters: they are built in the order declared, and out, screens
    // and tables read shape, while screens also reads out's width and in's object plane.
    EdgeShape shape;
    EdgeInput in;
    EdgeOutput out;
    EdgeScreens screens;
    EdgeTables tables;
    // Three context lines lie above and below the four own lines. The output has 2 lines for half
    // height and otherwise 4 times the family's down factor, so 8 for the 2 x 2 families.
    KernelBand(const EdgeKernel& k, std::mt19937& rng, int32_t width, int32_t pad)
        : shape(ShapeOf(k.family)),
          in(rng, width, 4, 3, 3, 40),
          out(shape, width * shape.across, shape.down == 0 ? 2 : 4 * shape.down, pad),
          screens(rng, shape.thresholds, out.d.width, k.objects ? in.objects : nullptr),
          tables(rng, shape.bits == 4 ? 4 : 2) {}
};

// A trapping value outside its levels screens the band plainly, as the
// family's screening kernel does.
TEST(ColourEdgeKernels, TrappingOutsideItsLevelsScreensPlainly) {
    uint32_t seed = 700;
    for (const EdgeKernel& k : kEdgeKernels) {
        SCOPED_TRACE(k.name);
        std::mt19937 rng(seed++);
        // 37 pixels make two full blocks and a short one of 5, so the plain path is checked at the
        // right edge too.
        KernelBand b(k, rng, 37, 1);
        // The nearest values on either side of the range 0 to 3.
        for (int32_t trapping : {4, -1}) {
            HalftoneSettings settings;
            // Edge enhancement stays switched on, so that the trapping value is what has to turn
            // it off.
            settings.edgeEnhance = 1;
            settings.trapping = trapping;
            // The cyan and magenta cap step is asked for as well, and the plain path must still
            // run it as the screening kernel does.
            settings.iemParam0 = 1;
            EdgeOutput got(b.out), want(b.out);
            EXPECT_EQ(k.kernel(&got.d, &b.in.d, &b.tables.dither, &settings, &b.screens.set),
                      k.screen(&want.d, &b.in.d, &b.tables.dither, &settings, &b.screens.set));
            EXPECT_EQ(got.bytes, want.bytes);
            // Shows that the band was really written, so that the equality above is not between
            // two untouched buffers.
            EXPECT_NE(got.bytes, b.out.bytes);
        }
    }
}

// With object plane, a block whose object bytes are all of type 0x3F
// (0x3F, 0x7F, 0xBF, 0xFF in any mix) is left as it was in every plane,
// dark levels and all, while its neighbour block is screened.
TEST(ColourEdgeKernels, BlocksOfType0x3FAreLeftUnwritten) {
    // The type is the low six bits. These are the four bytes whose type is 0x3F, one for each
    // setting of the top two bits.
    static const uint8_t kBlank[] = {0x3F, 0x7F, 0xBF, 0xFF};
    uint32_t seed = 1100;
    for (const EdgeKernel& k : kEdgeKernels) {
        if (!k.objects) continue;
        SCOPED_TRACE(k.name);
        std::mt19937 rng(seed++);
        KernelBand b(k, rng, 32, 0);
        const BandDescriptor& in = b.in.d;
        // Bytes from one plane to the next: a plane holds its context lines as well as its own
        // lines.
        const int64_t plane = int64_t{in.bytesPerLine} * (in.lines + in.contextAbove + in.contextBelow);
        uint8_t* objects = const_cast<uint8_t*>(b.in.objects);
        for (int32_t y = -in.contextAbove; y < in.lines + in.contextBelow; ++y) {
            for (int32_t x = 0; x < 32; ++x) {
                // Adding 8 keeps the index from going negative in the context lines: x 0 on line
                // -3 gives 5 % 4 = 1, where -3 % 4 would be -3 in C++. The line number in the sum
                // shifts the mix from line to line.
                objects[y * in.width + x] = x < 16 ? kBlank[(x + y + 8) % 4] : 0x00;
                // A ramp that stays within a byte, from 0 to 31 * 7 = 217. The blank left block
                // gets its dark end, 0 to 105.
                for (int p = 0; p < 4; ++p) in.data[p * plane + y * in.bytesPerLine + x] = static_cast<uint8_t>(x * 7);
            }
        }
        HalftoneSettings settings;
        settings.edgeEnhance = 1;
        settings.iemParam0 = 1;
        EdgeOutput got(b.out);
        // The result is still 1, because the right block of each line is stored.
        EXPECT_EQ(k.kernel(&got.d, &in, &b.tables.dither, &settings, &b.screens.set), 1);
        // Output bytes of the left block in one line: 4 for 2 bits at the input's size, 8 when the
        // same pixels are doubled in width.
        const int32_t blockBytes = 16 * b.shape.across * b.shape.bits / 8;
        for (int p = 0; p < 4; ++p) {
            for (int32_t y = 0; y < got.d.lines; ++y) {
                const uint8_t* line = got.Line(p, y);
                EXPECT_TRUE(std::all_of(line, line + blockBytes, [](uint8_t v) { return v == 0xFF; }))
                    << "plane " << p << " line " << y;
            }
        }
        // The neighbour block must have left its mark somewhere.
        EXPECT_NE(got.bytes, b.out.bytes);
    }
}

// What a kernel refuses: result 0 and not one byte written, guards included.
TEST(ColourEdgeKernels, RefuseWhatTheyCannotScreenWithoutWriting) {
    uint32_t seed = 900;
    for (const EdgeKernel& k : kEdgeKernels) {
        SCOPED_TRACE(k.name);
        std::mt19937 rng(seed++);
        KernelBand b(k, rng, 40, 0);
        HalftoneSettings settings;
        settings.edgeEnhance = 1;
        // One dither object has no tables at all, the other has them all except the third. Every
        // kernel has to refuse both, whichever method it runs.
        CSSE2BiLevelColorDitherExObj noTables;
        CSSE2BiLevelColorDitherExObj noTable3;
        noTable3.PointTo(b.tables.tables);
        noTable3.iemTable3 = nullptr;
        BandDescriptor shortInput = b.in.d;
        // One byte short: of the object plane, or of the four planes.
        const int32_t planes = 4 * b.in.d.bytesPerLine * (b.in.d.lines + 6);
        // The 6 lines added above are the three context lines on each side. A kernel without
        // object rule needs only the four planes, so for it the size must fall below those; for
        // the others one byte off the full buffer is enough.
        shortInput.bufferSize = (k.objects ? b.in.d.bufferSize : planes) - 1;
        BandDescriptor narrowOutput = b.out.d;
        narrowOutput.bufferSize -= 1;
        // Each row spoils one argument and keeps the others valid, so a result of 0 can be put
        // down to that argument.
        struct Refusal {
            const char* what;
            BandDescriptor* output;
            const BandDescriptor* input;
            const CIEMService* dither;
            const HalftoneSettings* settings;
            const ScreenSet* screens;
        };
        // One target serves all the cases. As none may write, it must equal the fresh output after
        // every call.
        EdgeOutput target(b.out);
        const Refusal refusals[] = {
            {"no output", nullptr, &b.in.d, &b.tables.dither, &settings, &b.screens.set},
            {"no input", &target.d, nullptr, &b.tables.dither, &settings, &b.screens.set},
            {"no settings", &target.d, &b.in.d, &b.tables.dither, nullptr, &b.screens.set},
            {"no screens", &target.d, &b.in.d, &b.tables.dither, &settings, nullptr},
            {"no dither", &target.d, &b.in.d, nullptr, &settings, &b.screens.set},
            {"no tables", &target.d, &b.in.d, &noTables, &settings, &b.screens.set},
            {"no table 3", &target.d, &b.in.d, &noTable3, &settings, &b.screens.set},
            {"short input", &target.d, &shortInput, &b.tables.dither, &settings, &b.screens.set},
        };
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.what);
            EXPECT_EQ(k.kernel(r.output, r.input, r.dither, r.settings, r.screens), 0);
            EXPECT_EQ(target.bytes, b.out.bytes);
        }
        // The short descriptor was copied from b.out and still points there. Redirecting it to
        // target makes a stray write land in the buffer that is compared.
        narrowOutput.data = target.d.data;
        narrowOutput.side = target.d.side;
        EXPECT_EQ(k.kernel(&narrowOutput, &b.in.d, &b.tables.dither, &settings, &b.screens.set), 0);
        EXPECT_EQ(target.bytes, b.out.bytes);
    }
}

// Screening a band in two calls, each with the neighbouring lines as
// context and its own first page line, gives the bytes of one call.
TEST(ColourEdgeKernels, ABandSplitInTwoScreensAsOne) {
    uint32_t seed = 500;
    for (const EdgeKernel& k : kEdgeKernels) {
        SCOPED_TRACE(k.name);
        int screened = 0;
        for (int n = 0; n < 6; ++n, ++seed) {
            std::mt19937 rng(seed);
            const EdgeShape shape = ShapeOf(k.family);
            const int32_t width = 20 + static_cast<int32_t>(rng() % 40);
            const int32_t lines = 8;
            // Half height may split only after an even line, 2, 4 or 6, since the two input lines
            // of an output line must stay in one call. The other families split after any line
            // from 1 to 7.
            const int32_t split = shape.down == 0 ? 2 + 2 * static_cast<int32_t>(rng() % 3)
                                                  : 1 + static_cast<int32_t>(rng() % 7);
            const int32_t context = static_cast<int32_t>(rng() % 4);
            const EdgeInput whole(rng, width, lines, context, context, 60);
            const int32_t outPerIn = shape.down == 0 ? 1 : shape.down;
            const auto outLines = [&](int32_t in) { return shape.down == 0 ? in / 2 : in * shape.down; };
            EdgeOutput out(shape, width * shape.across, outLines(lines), 0);
            out.side.bandClass = static_cast<int32_t>(rng() % 3);
            out.side.mEmpty = rng() % 4 == 0;
            // No object plane is given here. It is set before each call, because its pointer has
            // to match the first line of the band or slice.
            EdgeScreens screens(rng, shape.thresholds, out.d.width, nullptr);
            EdgeTables tables(rng, shape.bits == 4 ? 4 : 2);
            HalftoneSettings settings;
            settings.firstLine = static_cast<int32_t>(rng() % 40);
            settings.edgeEnhance = static_cast<int32_t>(1 + rng() % 2);
            settings.trapping = RandomTrapping(rng);
            settings.patternOpt = static_cast<int32_t>(rng() % 2);
            settings.remapEnable = static_cast<int32_t>(rng() % 2);
            settings.iemParam0 = 1;

            screens.set.objectPlane = k.objects ? whole.objects : nullptr;
            EdgeOutput one(out);
            screened += k.kernel(&one.d, &whole.d, &tables.dither, &settings, &screens.set);
            const int32_t parts[2][2] = {{0, split}, {split, lines - split}};
            for (const auto& part : parts) {
                // A slice may use the lines of the other part as context as well as the band's
                // own, up to three. With a split at 2 and a context of 1, the second part gets
                // min(3, 2 + 1) = 3 lines above and min(3, 0 + 1) = 1 below.
                const int32_t above = std::min(3, part[0] + context);
                const int32_t below = std::min(3, lines - part[0] - part[1] + context);
                const EdgeInput slice(whole, part[0], part[1], above, below);
                EdgeOutput piece(shape, out.d.width, outLines(part[1]), 0);
                // The new output has a side record of its own, so the band class and the empty
                // flag must be carried over or the part would be screened under other conditions.
                piece.side = out.side;
                HalftoneSettings s = settings;
                // The screen row follows the page line. Without the shift the second part would
                // start again at the first part's screen row.
                s.firstLine = settings.firstLine + part[0];
                screens.set.objectPlane = k.objects ? slice.objects : nullptr;
                k.kernel(&piece.d, &slice.d, &tables.dither, &s, &screens.set);
                const int32_t firstOut = shape.down == 0 ? part[0] / 2 : part[0] * outPerIn;
                for (int p = 0; p < 4; ++p) {
                    for (int32_t y = 0; y < piece.d.lines; ++y) {
                        // Lines are compared one by one, because a plane starts at a different
                        // offset in a piece than in the whole output, which has more lines per
                        // plane.
                        ASSERT_EQ(std::memcmp(piece.Line(p, y), one.Line(p, firstOut + y), piece.d.bytesPerLine), 0)
                            << "seed " << seed << " plane " << p << " line " << firstOut + y;
                    }
                }
            }
        }
        // At least four of the six bands must have been screened for the comparison to mean
        // something.
        EXPECT_GT(screened, 3);
    }
}

}  // namespace
}  // namespace tvra
