// The straight band engine: bands through the enabled stages into the
// library's stage buffers, page lines, buffer reuse, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "interface/fake_services.h"
#include "interface/pixel_format.h"
#include "interface/stage_buffer.h"
#include "platform/memory_poisoning.h"

namespace tvra::test {
namespace {

// The source height is larger than the number of lines any test sends through one handle with this
// string, so the page line counts up without wrapping.
constexpr const char* kGrayToGray = "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_SOURCEHEIGHT=1000";

// An empty range passes, so callers pass a size above zero when the bytes themselves are to be
// checked.
bool AllBytesAre(const uint8_t* data, size_t size, uint8_t value) {
    return std::all_of(data, data + size, [value](uint8_t b) { return b == value; });
}

class BandEngineTest : public ::testing::Test {
protected:
    // One 13 x 7 gray band through the colour and halftoning stages, whose
    // buffers then hold 91 bytes: not a whole number of 16-byte blocks.
    void RunOddSizedBand(Handle& handle) {
        fakes.Stage(kStageColour).enables = true;
        fakes.Stage(kStageHalftone).enables = true;
        // A failed ASSERT only returns from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well. The handle belongs to the caller because the
        // stage buffers are inspected after the band and its descriptor are gone.
        ASSERT_TRUE(MakeHandle(handle, kGrayToGray));
        OwnedBand band(kGray8, 13, 7);
        BandDescriptor out = OutputBand(kGray8, 13, 7);
        ASSERT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 1);
    }

    // GoogleTest builds a new fixture for each test, so stage settings and recorded calls never
    // carry over. Handles are locals of the test bodies and are destroyed before this member.
    FakeServices fakes;
};

TEST_F(BandEngineTest, ColourStageAloneWritesIntoItsStageBuffer) {
    fakes.Stage(kStageColour).enables = true;
    // Adding one to each byte tells the stage's output apart from a plain copy of the input.
    fakes.Stage(kStageColour).addToBytes = 1;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, kGrayToGray));
    ASSERT_EQ(handle->GetRouteCode(), 2);

    OwnedBand band(kGray8, 16, 64, 10);
    BandDescriptor out = OutputBand(kGray8, 16, 64);
    EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 1);
    EXPECT_EQ(out.data, handle->GetStageBuffer(kStageColour).data);
    // The page line moves on by the band's 64 lines after the stage has run; the recorded call
    // below still sees 0, the position at which the band starts.
    EXPECT_EQ(handle->GetPageLine(), 64);
    for (int line = 0; line < 64; ++line) {
        ASSERT_TRUE(AllBytesAre(out.data + line * 16, 16, static_cast<uint8_t>(11 + line))) << line;
    }

    const std::vector<BandCall>& calls = fakes.Stage(kStageColour).calls;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].pageLine, 0);
    EXPECT_EQ(calls[0].input.data, band.band.data);
    EXPECT_EQ(calls[0].input.contextAbove, 0);
    // The stage gets one tag per input line, each set to 4. Input and output have the same number
    // of lines here, so both descriptors point at the same tags and the same side data.
    EXPECT_EQ(calls[0].inputTags, std::vector<uint8_t>(64, 4));
    EXPECT_EQ(calls[0].output.lineTags, calls[0].input.lineTags);
    EXPECT_EQ(calls[0].output.side, calls[0].input.side);
    EXPECT_EQ(calls[0].side.bandClass, 0);
}

TEST_F(BandEngineTest, PageLineWrapsAtTheSourceHeight) {
    fakes.Stage(kStageColour).enables = true;
    struct Case {
        const char* conversion;
        std::vector<int32_t> pageLines;
    };
    // Reaching the height restarts the page at 0 and drops the remainder. With height 100 the
    // second band ends at 64 + 64 = 128, so the third starts at 0, not at 28. With height 0 the
    // end of each band is already past the page, so every band starts at 0.
    const Case cases[] = {
        {"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_SOURCEHEIGHT=100", {0, 64, 0, 64}},
        {"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_SOURCEHEIGHT=0", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The fakes outlive each handle in this loop, so the calls of the previous case must go
        // before the next one is counted.
        fakes.Stage(kStageColour).calls.clear();
        Handle handle;
        ASSERT_TRUE(MakeHandle(handle, c.conversion));
        OwnedBand band(kGray8, 4, 64);
        for (size_t i = 0; i < c.pageLines.size(); ++i) {
            BandDescriptor out = OutputBand(kGray8, 4, 64);
            handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out);
        }
        std::vector<int32_t> seen;
        for (const BandCall& call : fakes.Stage(kStageColour).calls) seen.push_back(call.pageLine);
        EXPECT_EQ(seen, c.pageLines) << c.conversion;
    }
}

TEST_F(BandEngineTest, StageBuffersGrowAndAreReusedWithOnlyTheBandBlanked) {
    fakes.Stage(kStageColour).enables = true;
    fakes.Stage(kStageHalftone).enables = true;
    fakes.Stage(kStageHalftone).inputFormat = kGray8;
    fakes.Stage(kStageHalftone).outputFormat = kGray8;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, kGrayToGray));
    ASSERT_EQ(handle->GetRouteCode(), 9);

    // Line n of the input holds 0x20 + n. The returned descriptor stays usable after the band is
    // gone because its data points into a stage buffer that the handle owns.
    auto run = [&](int32_t lines) {
        OwnedBand band(kGray8, 8, lines, 0x20);
        BandDescriptor out = OutputBand(kGray8, 8, lines);
        EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 1);
        return out;
    };
    run(16);
    // Bound by reference, so the later checks see the buffer's new size and address after it
    // grows.
    const StageBuffer& between = handle->GetStageBuffer(kStageColour);
    EXPECT_EQ(between.size, 8u * 16);
    run(32);
    EXPECT_EQ(between.size, 8u * 32);
    const uint8_t* grown = between.data;
    EXPECT_EQ(handle->GetStageBuffer(kStageHalftone).size, 8u * 32);

    // A smaller band reuses the buffer; what lies past it keeps the bigger
    // band's lines.
    fakes.Stage(kStageColour).copies = false;
    // The colour stage now leaves its output alone, so whatever the buffer holds afterwards comes
    // from the blanking or from the earlier band.
    const BandDescriptor out = run(8);
    EXPECT_EQ(between.data, grown);
    // The size stays at the 256 bytes of the largest band and does not shrink to the 64 now in
    // use.
    EXPECT_EQ(between.size, 8u * 32);
    EXPECT_TRUE(AllBytesAre(between.data, 8 * 8, 0xFF));
    EXPECT_EQ(between.data[8 * 8], 0x20 + 8);
    EXPECT_TRUE(AllBytesAre(out.data, 8 * 8, 0xFF));
}

TEST_F(BandEngineTest, StageThatWritesNothingEndsTheChain) {
    fakes.Stage(kStageColour).enables = true;
    fakes.Stage(kStageColour).result = 0;
    // With neither a result nor a copy, the output buffer keeps the 0xFF it was blanked with.
    fakes.Stage(kStageColour).copies = false;
    fakes.Stage(kStageHalftone).enables = true;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, kGrayToGray));
    OwnedBand band(kGray8, 8, 4);
    BandDescriptor out = OutputBand(kGray8, 8, 4);
    // The 0 comes from the stage and is not a refusal: the driver still gets a blank buffer and
    // the page line still moves on by 4, whereas a refused band leaves both untouched.
    EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 0);
    EXPECT_TRUE(fakes.Stage(kStageHalftone).calls.empty());
    EXPECT_TRUE(AllBytesAre(out.data, 32, 0xFF));
    EXPECT_EQ(handle->GetPageLine(), 4);
}

TEST_F(BandEngineTest, OutputWithMoreLinesThanTheInputHasATagForEachLine) {
    fakes.Stage(kStageHalftone).enables = true;
    fakes.Stage(kStageHalftone).inputFormat = kGray8;
    fakes.Stage(kStageHalftone).outputFormat = kBlack1;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1"));
    OwnedBand band(kGray8, 16, 4);
    BandDescriptor out = OutputBand(kBlack1, 32, 8);  // doubled both ways
    ASSERT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 1);
    const BandCall& call = fakes.Stage(kStageHalftone).calls.at(0);
    EXPECT_EQ(call.inputTags, std::vector<uint8_t>(4, 4));
    // The output has 8 lines against 4 in the input, so it cannot share the input's tags and needs
    // a longer run of its own, filled with the same value.
    EXPECT_EQ(call.outputTags, std::vector<uint8_t>(8, 4));
    // At one bit per pixel, 32 pixels take 4 bytes, and 8 such lines take 32 bytes.
    EXPECT_EQ(call.output.bufferSize, 32);
}

TEST_F(BandEngineTest, StageBuffersCarryBlankGuards) {
    Handle handle;
    ASSERT_NO_FATAL_FAILURE(RunOddSizedBand(handle));
    for (int32_t stage : {kStageColour, kStageHalftone}) {
        const StageBuffer& buffer = handle->GetStageBuffer(stage);
        // The data itself is aligned to 16 bytes, even though a guard lies in front of it.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data) % 16, 0u);
        // In the sanitizer build reading a guard aborts the program, so the poison is lifted for
        // these two checks and put back before the handle uses the buffer again.
        UnpoisonBandGuards(buffer.data, buffer.size);
        EXPECT_TRUE(AllBytesAre(buffer.data - kBandGuardBytes, kBandGuardBytes, 0xFF));
        // The blank bytes begin directly at byte 91, the end of the data, and not at the next
        // multiple of 16.
        EXPECT_TRUE(AllBytesAre(buffer.data + buffer.size, kBandGuardBytes, 0xFF));
        PoisonBandGuards(buffer.data, buffer.size);
    }
}

TEST_F(BandEngineTest, SanitizerReportsAReadIntoAGuard) {
    // Without poisoning the reads below would not end the process, and EXPECT_DEATH would fail.
    if (!platform::kAddressSanitizer) {
        GTEST_SKIP() << "the guards are poisoned in the sanitizer build only";
    }
    Handle handle;
    ASSERT_NO_FATAL_FAILURE(RunOddSizedBand(handle));
    const StageBuffer& buffer = handle->GetStageBuffer(kStageColour);
    // The values read are thrown away, so volatile is what keeps the compiler from removing the
    // reads. The data is 91 bytes, which rounds up to 96: byte 91 lies in the rounding and byte
    // 107 beyond it.
    const volatile uint8_t* data = buffer.data;
    const size_t size = buffer.size;
    // One byte past the end, in the rounding and in the guard, and one before.
    EXPECT_DEATH((void)data[size], "use-after-poison");
    EXPECT_DEATH((void)data[size + 16], "use-after-poison");
    EXPECT_DEATH((void)data[-1], "use-after-poison");
}

TEST_F(BandEngineTest, RefusesBandsThatDoNotFitTheChain) {
    fakes.Stage(kStageColour).enables = true;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, kGrayToGray));
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one spoils
        // a single property of a pair that is otherwise accepted: 8 x 4 gray, 8 bytes per line, 32
        // bytes in all.
        void (*spoil)(BandDescriptor& in, BandDescriptor& out);
    };
    const Case cases[] = {
        {"input format", [](BandDescriptor& in, BandDescriptor&) { in.format = kRgb24; }},
        {"output format", [](BandDescriptor&, BandDescriptor& out) { out.format = kBlack1; }},
        {"input size short", [](BandDescriptor& in, BandDescriptor&) { in.bufferSize -= 1; }},
        {"input line short", [](BandDescriptor& in, BandDescriptor&) { in.bytesPerLine = 7; }},
        {"input without data", [](BandDescriptor& in, BandDescriptor&) { in.data = nullptr; }},
        {"input without lines", [](BandDescriptor& in, BandDescriptor&) { in.lines = 0; }},
        {"input width negative", [](BandDescriptor& in, BandDescriptor&) { in.width = -8; }},
        {"output size short", [](BandDescriptor&, BandDescriptor& out) { out.bufferSize -= 1; }},
        {"output line short", [](BandDescriptor&, BandDescriptor& out) { out.bytesPerLine = 7; }},
        {"output lines huge",
         [](BandDescriptor&, BandDescriptor& out) { out.lines = 0x7FFFFFFF; }},
    };
    for (const Case& c : cases) {
        OwnedBand band(kGray8, 8, 4);
        BandDescriptor out = OutputBand(kGray8, 8, 4);
        c.spoil(band.band, out);
        // One handle serves all the cases, so a page line still at 0 also shows that no earlier
        // refusal moved it.
        EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 0) << c.name;
        EXPECT_EQ(out.data, nullptr) << c.name;
        EXPECT_EQ(handle->GetPageLine(), 0) << c.name;
    }
    EXPECT_TRUE(fakes.Stage(kStageColour).calls.empty());
}

TEST_F(BandEngineTest, LastStageBufferIsSizedFromTheFormatNotTheDriversClaim) {
    fakes.Stage(kStageColour).enables = true;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, kGrayToGray));
    OwnedBand band(kGray8, 8, 4);
    BandDescriptor out = OutputBand(kGray8, 8, 4);
    // A claim larger than needed is accepted, unlike one that is too short, but the buffer still
    // gets 8 x 4 = 32 bytes.
    out.bufferSize = 1 << 20;
    ASSERT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 1);
    EXPECT_EQ(handle->GetStageBuffer(kStageColour).size, 32u);
    EXPECT_EQ(fakes.Stage(kStageColour).calls[0].output.bufferSize, 32);
    // The driver is told the size of the buffer it got, not its own claim.
    EXPECT_EQ(out.data, handle->GetStageBuffer(kStageColour).data);
    EXPECT_EQ(out.bufferSize, 32);
}

TEST_F(BandEngineTest, NoConversionOrPrintRouteProcessesNoRasterBand) {
    fakes.Stage(kStagePrintFormat).enables = true;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, kGrayToGray));
    OwnedBand band(kGray8, 8, 4);
    BandDescriptor out = OutputBand(kGray8, 8, 4);
    EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 0);
    EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, nullptr, &out), 0);

    HandleInfo info{};
    // This manager has had no conversion set up, so it refuses both modes. Create hands over a raw
    // pointer, which the test must delete itself.
    CInterfaceManager* fresh = CInterfaceManager::Create("", &info);
    EXPECT_EQ(fresh->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 0);
    EXPECT_EQ(fresh->Process(TVRA_MODE_OUTPUT_COMMAND, &band.band, &out), 0);
    delete fresh;
}

TEST_F(BandEngineTest, SlicesLieWithinTheirBuffers) {
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, kGrayToGray));
    // Both buffers hold 30 bytes, so a slice is found only if its size is positive, its index is
    // not negative and size * (index + 1) is at most 30.
    ASSERT_NE(handle->AllocateLineTags(30), nullptr);
    ASSERT_NE(handle->AllocateStageBuffer(kStageColour, 30), nullptr);
    struct Case {
        int64_t size, index;
        bool found;
    };
    // Size 10 at index 2 ends exactly at 30 and fits. For -10 and -1 the product is a
    // harmless-looking 10, so each sign has to be checked by itself. In the INT64_MAX / 2 case the
    // end of the slice overflows 64 bits, so the bound cannot be tested by plain multiplication.
    const Case cases[] = {
        {10, 0, true}, {10, 2, true}, {10, 3, false}, {10, -1, false},
        {0, 0, false}, {-10, -1, false}, {31, 0, false}, {INT64_MAX / 2, 2, false},
    };
    for (const Case& c : cases) {
        uint8_t* tags = handle->GetLineTagSlice(c.size, c.index);
        uint8_t* slice = handle->GetStageBufferSlice(kStageColour, c.size, c.index);
        EXPECT_EQ(tags != nullptr, c.found) << c.size << " " << c.index;
        EXPECT_EQ(slice != nullptr, c.found) << c.size << " " << c.index;
        if (!c.found) continue;
        EXPECT_EQ(tags, handle->GetLineTagBuffer().data + c.size * c.index);
        // New tags start as 4 and new stage bytes as 0xFF.
        EXPECT_TRUE(AllBytesAre(tags, c.size, 4));
        EXPECT_TRUE(AllBytesAre(slice, c.size, 0xFF));
    }
    // The test allocated a buffer for the colour stage alone, so even a slice that would fit is
    // null for these two.
    EXPECT_EQ(handle->GetStageBufferSlice(1, 10, 0), nullptr);
    EXPECT_EQ(handle->GetStageBufferSlice(kStagePrintFormat, 10, 0), nullptr);
    EXPECT_EQ(handle->AllocateLineTags(0), nullptr);
}

}  // namespace
}  // namespace tvra::test
