/*
 * Tests how a halftone band gets from a service through its slot to a kernel. A recording kernel
 * takes the place of the real one, stores its arguments in g_seen and returns 7, so the tests can
 * inspect the trimmed input, the settings, the screens and the dither object that the slot's call
 * hands over. Other tests run real kernels, to check that buffers are reused and that the coverage
 * table agrees with what really screens. g_seen is shared, so it is reset in SetUp or before a
 * slot's call is made directly.
 */
#include "halftone/setup/halftone_band_slots.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halftone/screens/screen_preparation.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_kernel_coverage.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/setup/halftoning_service.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// What the recording kernel saw.
struct Seen {
    int calls = 0;
    BandDescriptor input{};
    // After the call this pointer is compared with null and nothing more. Whatever is read through
    // it is read while the kernel runs, so no test depends on how long the dither object lives.
    const CIEMService* dither = nullptr;
    DitherKind kind{};
    bool sse2 = false;
    const uint8_t* table2 = nullptr;
    const EdgeWindowStorage* windows = nullptr;
    // Settings and screens are copied by value, but the copied ScreenSet still holds pointers to
    // the service's screens, which is what the tests compare.
    HalftoneSettings settings;
    ScreenSet screens;
};
Seen g_seen;

// Leaves the output band untouched. The dither pointer may be null, as some slots pass none, so
// its fields are read behind a check and otherwise keep the values of the last reset.
int32_t Recording(BandDescriptor*, const BandDescriptor* input, const CIEMService* dither,
                  const HalftoneSettings* settings, const ScreenSet* screens) {
    ++g_seen.calls;
    g_seen.input = *input;
    g_seen.dither = dither;
    if (dither != nullptr) {
        g_seen.kind = dither->Kind();
        g_seen.sse2 = dither->IsSse2();
        g_seen.table2 = dither->iemTable2;
        g_seen.windows = dither->windowStorage;
    }
    g_seen.settings = *settings;
    g_seen.screens = *screens;
    // 7 differs from the 0 of a refusal and the 1 of a real kernel, so a test that gets 7 knows
    // that the kernel's own result was passed through.
    return 7;
}

// Owns the memory its descriptor points to. A copy gets vectors of its own, but the pointers in
// its descriptor still refer to the source until they are set again.
struct Band {
    Band(int32_t format, int32_t width, int32_t lines, int32_t above = 0, int32_t below = 0) {
        d.format = format;
        d.width = width;
        d.lines = lines;
        d.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(width, format));
        // The size is computed from the stride, so bytesPerLine has to be set first.
        d.bufferSize = static_cast<int32_t>(GetBandBufferSize(lines, d.bytesPerLine, width, format));
        // The extra byte keeps the vector from being empty when the computed size is 0, as a band
        // of width 0 may have. 0xFF is blank output, so whatever a kernel prints shows as a
        // change.
        bytes.assign(static_cast<size_t>(d.bufferSize) + 1, 0xFF);
        tags.assign(static_cast<size_t>(lines), 4);
        d.data = bytes.data();
        d.lineTags = tags.data();
        d.contextAbove = above;
        d.contextBelow = below;
    }
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> tags;
    BandDescriptor d{};
};

class BandSlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen = Seen{};
        // RunBandSlot refuses a screen without thresholds, so the screens have to be built even
        // for tests whose kernel never reads them.
        for (int i = 0; i < kScreenCount; ++i) {
            BuildDefaultScreen(&service.screens[i], kBlack1, service.Layout());
        }
        // These values are nonzero so that a test can tell settings that were handed over from
        // settings that were cleared, as the 5 of iemParam0 shows.
        service.settings.iemMethod = 2;
        service.settings.edgeEnhance = 1;
        service.settings.remapEnable = 1;
        service.settings.iemParam0 = 5;
    }

    // The default first line of 11 is part of the result: a test that calls a kernel directly has
    // to put the same number in its settings to get comparable bytes.
    int32_t Run(const BandSlot& slot, Band& in, Band& out, int32_t firstLine = 11) {
        return RunBandSlot(service, slot, &in.d, &out.d, firstLine);
    }

    CHalftoningService service;
};

// Replaces the kernel entries but keeps the call functions of two real scalar slots, so the dither
// object is still made the real way. A kBlack1 output takes the bi-level half borrowed from
// kSlotGray8, and a kKcmy2x4 output takes the multi-level half borrowed from kSlotCmyk32.
BandSlot RecordingSlot(SlotScreens screens, SlotObjectPlane object, bool gray, bool clear = false) {
    BandSlot slot{screens, object, gray, clear, {}, {}};
    slot.biLevel = {&Recording, ScalarBandSlot(kSlotGray8)->biLevel.call, {}};
    slot.multiLevel = {&Recording, ScalarBandSlot(kSlotCmyk32)->multiLevel.call, {}};
    return slot;
}

TEST_F(BandSlotTest, ContextLinesTheOutputLacksAreTrimmed) {
    Band in(kGray8Pe8, 10, 12, 3, 3);
    Band out(kBlack1, 10, 6);
    const BandSlot slot = RecordingSlot(SlotScreens::kGrayBoth, SlotObjectPlane::kAfterChunkyPlane, true);
    ASSERT_EQ(Run(slot, in, out), 7);
    // Of the 12 lines, 3 above and 3 below are context. The output has none, so 6 lines remain and
    // the data and tag pointers both move down by 3. The context counts stay at 3, since those
    // lines still lie in the buffer around the new start.
    EXPECT_EQ(g_seen.input.lines, 6);
    EXPECT_EQ(g_seen.input.data, in.d.data + 3 * 10);
    EXPECT_EQ(g_seen.input.lineTags, in.d.lineTags + 3);
    EXPECT_EQ(g_seen.input.contextAbove, 3);
    EXPECT_EQ(g_seen.input.contextBelow, 3);
    // The object plane starts after the 12 untrimmed lines, at byte 120, and is then moved by the
    // same 3 lines to byte 150. Taking the trimmed count of 6 for the plane's start would point
    // into the pixels.
    EXPECT_EQ(g_seen.screens.objectPlane, in.d.data + 12 * 10 + 3 * 10);
    EXPECT_EQ(in.d.lines, 12);  // the caller's record is not changed

    // An output with context above keeps the top lines.
    Band outAbove(kBlack1, 10, 6);
    outAbove.d.contextAbove = 3;
    ASSERT_EQ(Run(slot, in, outAbove), 7);
    // Now the 3 lines below alone are cut, 12 - 3 = 9, and the data pointer stays at the start of
    // the buffer.
    EXPECT_EQ(g_seen.input.lines, 9);
    EXPECT_EQ(g_seen.input.data, in.d.data);
    EXPECT_EQ(g_seen.input.contextAbove, 0);  // no line of the buffer lies before them
    EXPECT_EQ(g_seen.input.contextBelow, 3);
    EXPECT_EQ(g_seen.screens.objectPlane, in.d.data + 12 * 10);
}

TEST_F(BandSlotTest, ScreenSetSettingsAndDitherObject) {
    Band in(kCmyk32, 20, 4);
    Band out(kKcmy2x4, 20, 4);
    const BandSlot slot = RecordingSlot(SlotScreens::kColourDefault, SlotObjectPlane::kNone, false);
    ASSERT_EQ(Run(slot, in, out, 33), 7);
    for (int i = 0; i < kScreenCount; ++i) {
        // kColourDefault fills the even entries and leaves the odd ones null. A screen and its
        // column index come as a pair, so both are checked against the same condition.
        const bool used = i % 2 == 0;
        EXPECT_EQ(g_seen.screens.screens[i], used ? &service.screens[i] : nullptr) << i;
        EXPECT_EQ(g_seen.screens.columns[i] != nullptr, used) << i;
    }
    EXPECT_EQ(g_seen.screens.objectPlane, nullptr);
    // The column index is built on demand for the band's width, here 20 pixels.
    EXPECT_EQ(service.columnCaches[0].capacity, 20);
    // The first line comes from the argument of the call, while the other settings come from the
    // service.
    EXPECT_EQ(g_seen.settings.firstLine, 33);
    EXPECT_EQ(g_seen.settings.iemMethod, 2);
    EXPECT_EQ(g_seen.settings.remapEnable, 1);
    EXPECT_EQ(g_seen.settings.iemParam0, 5);
    EXPECT_EQ(g_seen.kind, DitherKind::kMultiLevelColorNoObj);
    // The dither object points at the service's own table, not at a copy of it.
    EXPECT_EQ(g_seen.table2, service.iemTables.table2.data());

    // The SSE2 gray slot with objects hands the remap words as 0.
    Band gray(kGray8Pe8, 20, 4);
    Band black(kBlack1, 20, 4);
    ASSERT_EQ(Run(RecordingSlot(SlotScreens::kGrayBoth, SlotObjectPlane::kAfterChunkyPlane, true,
                                true),
                  gray, black),
              7);
    EXPECT_EQ(g_seen.settings.remapEnable, 0);
    EXPECT_EQ(g_seen.settings.iemParam0, 0);
}

// The edge kernels keep their padded lines in the service: bands of one
// width reuse them, a wider band grows them, and the bytes match a kernel
// that brings storage of its own.
TEST_F(BandSlotTest, EdgeKernelsReuseTheServiceWindowStorage) {
    // Screens one band of the given width through the service and returns its bytes. The fill
    // depends on the index alone, so equal widths get equal input. It covers the object plane too,
    // and as it repeats after 251 bytes, the lines of a 40-pixel band differ: they start with 0,
    // 225 and so on.
    auto screenBand = [&](int32_t width) {
        Band in(kGray8Pe8, width, 12, 3, 3);
        for (size_t i = 0; i < in.bytes.size(); ++i) in.bytes[i] = static_cast<uint8_t>(i * 37 % 251);
        Band out(kBlack1, width, 6);
        EXPECT_EQ(Run(*ScalarBandSlot(kSlotGray8Pe8), in, out), 1);
        return out.bytes;
    };
    const std::vector<uint8_t> first = screenBand(40);
    // The addresses are taken after the first band, as the storage is filled on use. If they are
    // unchanged after a second band of the same width, nothing was allocated again.
    const uint8_t* lines = service.windowStorage.band.Bytes();
    const uint8_t* objects = service.windowStorage.objects.Bytes();
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(screenBand(40), first);
    EXPECT_EQ(service.windowStorage.band.Bytes(), lines);
    EXPECT_EQ(service.windowStorage.objects.Bytes(), objects);
    // The wide band leaves 400-pixel lines in the storage. The next 40-pixel band has to give its
    // first result again in spite of them.
    screenBand(400);
    const uint8_t* grown = service.windowStorage.band.Bytes();
    EXPECT_EQ(screenBand(40), first);  // no line of the wider band is taken for one of its own
    EXPECT_EQ(service.windowStorage.band.Bytes(), grown);  // never shrinks

    // The same band with storage of the kernel's own gives the same bytes.
    Band in(kGray8Pe8, 40, 12, 3, 3);
    for (size_t i = 0; i < in.bytes.size(); ++i) in.bytes[i] = static_cast<uint8_t>(i * 37 % 251);
    Band out(kBlack1, 40, 6);
    // The copied descriptor still points into the memory of in, so data and lineTags are set
    // again. What follows does by hand the trimming that RunBandSlot does: skip 3 lines, keep 6,
    // and leave the context counts at 3.
    Band trimmed = in;
    trimmed.d.data = trimmed.bytes.data() + 3 * 40;
    trimmed.d.lineTags = trimmed.tags.data() + 3;
    trimmed.d.lines = 6;
    ScreenSet screens;
    for (int i = 0; i < 2; ++i) {
        screens.screens[i] = &service.screens[i];
        screens.columns[i] = service.GetColumnIndex(i, 40);
    }
    // Byte 600 of the buffer: 12 lines of 40 pixels make 480, and the 3 context lines of the
    // object plane add 120.
    screens.objectPlane = trimmed.bytes.data() + 12 * 40 + 3 * 40;
    CMonoDitherExObj dither;
    // PointTo supplies the tables and nothing sets a window storage here, so this run does not
    // share the service's padded lines.
    dither.PointTo(service.iemTables);
    HalftoneSettings settings = service.settings;
    // Has to match the default of Run, or the two renderings would be told different page
    // positions.
    settings.firstLine = 11;
    ASSERT_EQ(HalftoneMonoEx(&out.d, &trimmed.d, &dither, &settings, &screens), 1);
    EXPECT_EQ(out.bytes, first);
}

// Each check breaks one condition and expects 0. The call count at the end proves that the
// refusals came before the kernel, since the recording kernel would have counted itself.
TEST_F(BandSlotTest, RefusalsCallNoKernel) {
    const BandSlot gray = RecordingSlot(SlotScreens::kGrayDefault, SlotObjectPlane::kNone, true);
    const BandSlot colour = RecordingSlot(SlotScreens::kColourBoth, SlotObjectPlane::kAfterChunkyPlane, false);
    Band in(kGray8, 8, 2);
    Band wrongOutput(kKcmy1x4, 8, 2);
    EXPECT_EQ(Run(gray, in, wrongOutput), 0);
    Band cmyk(kCmyk32Po8, 8, 2);
    Band black(kBlack1, 8, 2);
    EXPECT_EQ(Run(colour, cmyk, black), 0);
    Band empty(kBlack1, 0, 2);
    EXPECT_EQ(Run(gray, in, empty), 0);  // no column index for width 0
    Band shortBuffer(kGray8, 8, 2);
    shortBuffer.d.bufferSize -= 1;       // claims more than it holds
    Band out(kBlack1, 8, 2);
    EXPECT_EQ(Run(gray, shortBuffer, out), 0);
    // This damages the service for the rest of the test, so it has to stay the last check.
    service.screens[0].Clear();           // a screen without thresholds
    EXPECT_EQ(Run(gray, in, out), 0);
    EXPECT_EQ(g_seen.calls, 0);
}

TEST(BandSlotTable, EachClassSlotReachesItsKernelAndDitherClass) {
    struct Expect {
        int32_t slot;
        HalftoneKernelEntry scalarBi, scalarMulti, sse2Bi, sse2Multi;
    };
    // A null multi-level entry means that the check is left out. A null scalarBi is compared: it
    // stands for a scalar class that has no slot, as with the three planar rows.
    const Expect table[] = {
        {kSlotGray8, &HalftoneMonoNo, nullptr, &SSE2HalftoneMonoNo, nullptr},
        {kSlotGray8Po8, &HalftoneMonoScreen, nullptr, &SSE2HalftoneMonoScreen, nullptr},
        {kSlotGray8Pe8, &HalftoneMonoEx, nullptr, &SSE2HalftoneMonoEx, nullptr},
        {kSlotCmyk32, &HalftoneColorBiNo, &HalftoneColorMultiNo, &HalftoneColorBiNo, &HalftoneColorMultiNo},
        {kSlotCmyk32Po8, &HalftoneColorBiScreen, &HalftoneColorMultiScreen, &HalftoneColorBiScreen,
         &HalftoneColorMultiScreen},
        {kSlotCmyk32Pe8, &HalftoneColorBiEx, &HalftoneColorMultiEx, &HalftoneColorBiEx, &HalftoneColorMultiEx},
        {kSlotKcmy8x4, nullptr, nullptr, &SSE2HalftoneColorBiNo, &SSE2HalftoneColorMultiNo},
        {kSlotKcmy8x4Po8, nullptr, nullptr, &SSE2HalftoneColorBiScreen, &SSE2HalftoneColorMultiScreen},
        {kSlotKcmy8x4Pe8, nullptr, nullptr, &SSE2HalftoneColorBiEx, &SSE2HalftoneColorMultiEx},
    };
    CHalftoningService scalar;
    CSSE2HalftoningService sse2;
    for (const Expect& e : table) {
        const BandSlot* s = scalar.GetBandSlot(e.slot);
        const BandSlot* v = sse2.GetBandSlot(e.slot);
        // A missing slot and a slot with a null entry both read as null here.
        EXPECT_EQ(s != nullptr ? s->biLevel.entry : nullptr, e.scalarBi) << e.slot;
        if (e.scalarMulti != nullptr) {
            EXPECT_EQ(s->multiLevel.entry, e.scalarMulti) << e.slot;
        }
        // The SSE2 class has to resolve all nine slots. For the chunky CMYK rows it is expected to
        // hold the scalar kernels.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->biLevel.entry, e.sse2Bi) << e.slot;
        if (e.sse2Multi != nullptr) {
            EXPECT_EQ(v->multiLevel.entry, e.sse2Multi) << e.slot;
        }
    }
    // Dither classes: run the slot's call with the recording kernel.
    struct DitherExpect {
        const BandSlot* slot;
        bool multi;
        bool hasDither;
        DitherKind kind;
        bool sse2;
    };
    // Rows with hasDither false leave kind and sse2 unchecked. Bi-level and multi-level calls of
    // one slot can differ: scalar kSlotCmyk32Po8 passes no dither object for bi-level output but
    // passes one for multi-level output.
    const DitherExpect dithers[] = {
        {ScalarBandSlot(kSlotGray8), false, true, DitherKind::kMonoNoObj, false},
        {ScalarBandSlot(kSlotGray8Po8), false, false, {}, false},
        {ScalarBandSlot(kSlotGray8Pe8), false, true, DitherKind::kMonoExObj, false},
        {ScalarBandSlot(kSlotCmyk32), false, true, DitherKind::kBiLevelColorNoObj, false},
        {ScalarBandSlot(kSlotCmyk32Po8), false, false, {}, false},
        {ScalarBandSlot(kSlotCmyk32Po8), true, true, DitherKind::kMultiLevelColorFourObj, false},
        {ScalarBandSlot(kSlotCmyk32Pe8), true, true, DitherKind::kMultiLevelColorExObj, false},
        {Sse2BandSlot(kSlotGray8Pe8), false, true, DitherKind::kMonoExObj, true},
        {Sse2BandSlot(kSlotKcmy8x4), true, true, DitherKind::kMultiLevelColorNoObj, true},
        {Sse2BandSlot(kSlotKcmy8x4Po8), true, false, {}, true},
        {Sse2BandSlot(kSlotKcmy8x4Pe8), false, true, DitherKind::kBiLevelColorExObj, true},
    };
    IemTables tables;
    EdgeWindowStorage windows;
    HalftoneSettings settings;
    ScreenSet screens;
    BandDescriptor band{};
    for (const DitherExpect& d : dithers) {
        g_seen = Seen{};
        const SlotKernel& k = d.multi ? d.slot->multiLevel : d.slot->biLevel;
        // The slot's own entry is bypassed: its call gets the recording kernel instead. One empty
        // band can serve as both output and input, because that kernel writes to neither.
        k.call(&Recording, &band, &band, tables, &windows, settings, screens);
        EXPECT_EQ(g_seen.dither != nullptr, d.hasDither);
        if (d.hasDither) {
            EXPECT_EQ(g_seen.kind, d.kind);
            EXPECT_EQ(g_seen.sse2, d.sse2);
            EXPECT_EQ(g_seen.windows, &windows);
        }
    }
}

TEST(HalftoningServiceBands, FormatsWithoutSlotAndTheInheritedScalarSlot) {
    // kSlotKcmy8x4Po8 exists in the slot table, yet the lookup by format gives 0 for its format,
    // so ProcessBand is not the way to reach that slot.
    EXPECT_EQ(BandSlotOfFormat(kKcmy8x4Po8), 0);
    EXPECT_EQ(BandSlotOfFormat(kKcmy8x4Pe8), kSlotKcmy8x4Pe8);
    EXPECT_EQ(BandSlotOfFormat(kRgb24), 0);
    CSSE2HalftoningService sse2;
    // Equal pointers show that the SSE2 class hands out the scalar slot itself, not a slot of its
    // own with the same contents.
    EXPECT_EQ(sse2.GetBandSlot(kSlotCmyk32), ScalarBandSlot(kSlotCmyk32));
    CHalftoningService scalar;
    Band in(kKcmy8x4, 4, 1);
    Band out(kKcmy1x4, 4, 1);
    EXPECT_EQ(scalar.ProcessBand(&in.d, &out.d, 0), 0);  // slot 7 of the scalar class
    EXPECT_EQ(scalar.ProcessBand(nullptr, &out.d, 0), 0);
}

// The coverage table that set-up consults lists exactly the kernels that
// screen: every listed slot and output screens a dark band, every other one
// leaves it (result 0).
TEST(HalftoneKernelCoverage, TheTableListsExactlyTheKernelsThatScreen) {
    // Two classes, six outputs and nine slots make 108 combinations, and 38 of them are expected
    // to be listed.
    const int32_t outputs[] = {kBlack1, kBlack2, kBlack4, kKcmy1x4, kKcmy2x4, kKcmy4x4};
    const int32_t inputs[kBandSlotCount] = {kGray8,   kGray8Po8, kGray8Pe8,   kCmyk32,    kCmyk32Po8,
                                            kCmyk32Pe8, kKcmy8x4, kKcmy8x4Po8, kKcmy8x4Pe8};
    int listed = 0;
    for (bool sse2 : {false, true}) {
        std::unique_ptr<CHalftoningService> service;
        if (sse2) {
            service = std::make_unique<CSSE2HalftoningService>();
        } else {
            service = std::make_unique<CHalftoningService>();
        }
        for (int32_t output : outputs) {
            for (int i = 0; i < kScreenCount; ++i) {
                // Default screens depend on the output format and on the layout of the service, so
                // they are rebuilt for each output before its slots run.
                ASSERT_EQ(BuildDefaultScreen(&service->screens[i], output, service->Layout()), 1);
            }
            for (int32_t slot = 1; slot <= kBandSlotCount; ++slot) {
                // Slots count from 1 and the array from 0.
                Band in(inputs[slot - 1], 16, 4);
                std::fill(in.bytes.begin(), in.bytes.end(), 0);
                Band out(output, 16, 4);
                // Goes by slot number and not by format, as a lookup by format would miss
                // kSlotKcmy8x4Po8. A class without the slot counts as result 0.
                const BandSlot* bandSlot = service->GetBandSlot(slot);
                const int32_t result =
                    bandSlot != nullptr ? RunBandSlot(*service, *bandSlot, &in.d, &out.d, 0) : 0;
                // The SSE2 GRAY8PO8 kernels screen BLACK2 but have no doubled
                // case, so the table leaves that output to the scalar class.
                const bool unlisted = sse2 && slot == kSlotGray8Po8 && output == kBlack2;
                const bool built = HasHalftoneKernel(service->Kernels(), slot, output) || unlisted;
                // The one exception, SSE2 with kSlotGray8Po8 and kBlack2, does screen but is kept
                // out of the count of listed kernels.
                listed += built && !unlisted;
                EXPECT_EQ(result != 0, built) << (sse2 ? "SSE2" : "scalar") << " slot " << slot
                                              << " output " << output;
            }
        }
    }
    EXPECT_EQ(listed, 38);
}

// The input each kernel class asks for; the SSE2 kernels screen planar bands.
TEST(HalftoneKernelCoverage, InputOfEachKernelClass) {
    struct Case {
        bool colour, objects;
        int32_t pipelineInput, scalar, sse2;
    };
    // The two classes differ where the pipeline converts from RGB: kRgb24 becomes chunky kCmyk32
    // for the scalar kernels and planar kKcmy8x4 for SSE2. A pipeline input that is already
    // kCmyk32 stays chunky for both.
    const Case cases[] = {
        {false, false, kRgb24, kGray8, kGray8},
        {false, true, kBgro32, kGray8Po8, kGray8Po8},
        {false, true, kGray8Pe8, kGray8Pe8, kGray8Pe8},
        {true, false, kRgb24, kCmyk32, kKcmy8x4},
        {true, false, kCmyk32, kCmyk32, kCmyk32},
        {true, false, kRgbo32, kCmyk32, kCmyk32},
        {true, true, kRgbe32, kCmyk32Pe8, kKcmy8x4Pe8},
        {true, true, kCmyk32Po8, kCmyk32Po8, kCmyk32Po8},
        {true, true, kObgr32, kCmyk32Po8, kCmyk32Po8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HalftoneInputFormat(HalftoneKernelClass::kScalar, c.colour, c.objects, c.pipelineInput),
                  c.scalar)
            << c.pipelineInput;
        EXPECT_EQ(HalftoneInputFormat(HalftoneKernelClass::kSse2, c.colour, c.objects, c.pipelineInput),
                  c.sse2)
            << c.pipelineInput;
    }
    // Planar colour screening has SSE2 kernels, with the edge methods too.
    for (int32_t output : {kKcmy1x4, kKcmy2x4, kKcmy4x4}) {
        for (bool objects : {false, true}) {
            const int32_t pipelineInput = objects ? kRgbe32 : kRgb24;
            const HalftoneKernelChoice planar =
                ChooseHalftoneKernels(HalftoneKernelClass::kSse2, true, objects, pipelineInput, output);
            EXPECT_TRUE(planar.served);
            EXPECT_EQ(planar.kernels, HalftoneKernelClass::kSse2);
            EXPECT_EQ(planar.inputFormat, objects ? kKcmy8x4Pe8 : kKcmy8x4);
            // The last argument asks for the edge methods. The choice has to come out the same as
            // without them.
            const HalftoneKernelChoice edge =
                ChooseHalftoneKernels(HalftoneKernelClass::kSse2, true, objects, pipelineInput, output, true);
            EXPECT_TRUE(edge.served);
            EXPECT_EQ(edge.kernels, HalftoneKernelClass::kSse2);
            EXPECT_EQ(edge.inputFormat, objects ? kKcmy8x4Pe8 : kKcmy8x4);
        }
    }
    const HalftoneKernelChoice chunky =
        ChooseHalftoneKernels(HalftoneKernelClass::kSse2, true, false, kCmyk32, kKcmy1x4);
    EXPECT_EQ(chunky.kernels, HalftoneKernelClass::kSse2);
    // Multi-level colour: the scalar class, whose screens its kernels read.
    const HalftoneKernelChoice fourBit =
        ChooseHalftoneKernels(HalftoneKernelClass::kSse2, true, false, kCmyk32, kKcmy4x4);
    EXPECT_TRUE(fourBit.served);
    EXPECT_EQ(fourBit.kernels, HalftoneKernelClass::kScalar);
    EXPECT_EQ(fourBit.inputFormat, kCmyk32);
}

}  // namespace
}  // namespace tvra
