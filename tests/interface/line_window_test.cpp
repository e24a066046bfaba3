// The windowed band engine: bands held one call late, completed with the
// next band's first lines, context carried between bands and blank at the
// edges of the page, and the page's last two bands joined.
#include <gtest/gtest.h>

#include "interface/fake_services.h"
#include "interface/pixel_format.h"

namespace tvra::test {
namespace {

constexpr int kBlank = 0xFF;

// Plane-0 values of consecutive lines: `count` lines of a band whose line 0
// holds `first`, starting at its line `from`; or blank lines.
std::vector<int> Lines(int first, int from, int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(first + from + i);
    return values;
}
std::vector<int> Blank(int count) { return std::vector<int>(count, kBlank); }
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const std::vector<int>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every plane of the band held `expected` (plane p: the value + kPlaneStep x p).
void ExpectPlanes(const std::vector<uint8_t>& bytes, const BandDescriptor& band,
                  const std::vector<int>& expected) {
    ASSERT_EQ(band.lines, static_cast<int32_t>(expected.size()));
    const int planes = GetPlaneCount(band.format);
    for (int plane = 0; plane < planes; ++plane) {
        for (int line = 0; line < band.lines; ++line) {
            const int want = expected[line] == kBlank ? kBlank : expected[line] + kPlaneStep * plane;
            EXPECT_EQ(LineValue(bytes, band, plane, line), want) << "plane " << plane << " line " << line;
        }
    }
}

class LineWindowTest : public ::testing::Test {
protected:
    // Only the halftoning stage, copying its own lines: extra lines 1 make
    // the chain's context 2 and set the halftoning-lines flag.
    void HalftoneOnly(int32_t format, int32_t extraLines = 1) {
        FakeStage& halftone = fakes.Stage(kStageHalftone);
        halftone.enables = true;
        halftone.inputFormat = format;
        halftone.outputFormat = format;
        halftone.extraLines = extraLines;
    }
    // Sends a band of `lines` lines (line 0 holding `first`) with an output
    // band of the same lines; returns the result and leaves b in `out`.
    int32_t Send(Handle& handle, int32_t format, int32_t width, int32_t lines, uint8_t first,
                 BandDescriptor& out) {
        OwnedBand band(format, width, lines, first);
        out = OutputBand(format, width, lines);
        return handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out);
    }
    FakeServices fakes;
};

TEST_F(LineWindowTest, BandsComeOutOneCallLateAndTheLastCallReturnsBoth) {
    HalftoneOnly(kGray8);
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_SOURCEHEIGHT=300"));
    ASSERT_EQ(handle->GetPipeline().extraLines, 2);
    ASSERT_EQ(handle->GetRouteCode(), 14);
    const std::vector<BandCall>& calls = fakes.Stage(kStageHalftone).calls;

    BandDescriptor out{};
    EXPECT_EQ(Send(handle, kGray8, 8, 100, 0, out), 0);
    EXPECT_EQ(out.lines, 0);
    EXPECT_EQ(out.data, nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(handle->GetPageLine(), 100);

    EXPECT_EQ(Send(handle, kGray8, 8, 100, 100, out), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].pageLine, 0);
    EXPECT_EQ(calls[0].input.contextAbove, 2);
    EXPECT_EQ(calls[0].input.contextBelow, 2);
    EXPECT_EQ(calls[0].output.lineTags - calls[0].input.lineTags, 2);
    EXPECT_EQ(calls[0].inputTags, std::vector<uint8_t>(104, 4));
    ExpectPlanes(calls[0].inputBytes, calls[0].input,
                 Join({Blank(2), Lines(0, 0, 100), Lines(100, 0, 2)}));
    EXPECT_EQ(out.lines, 100);
    EXPECT_EQ(out.data, handle->GetStageBuffer(kStageHalftone).data);
    ExpectPlanes(std::vector<uint8_t>(out.data, out.data + out.bufferSize), out, Lines(0, 0, 100));

    EXPECT_EQ(Send(handle, kGray8, 8, 100, 20, out), 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].pageLine, 100);
    ExpectPlanes(calls[1].inputBytes, calls[1].input,
                 Join({Lines(0, 98, 2), Lines(100, 0, 100), Lines(20, 0, 100), Blank(2)}));
    EXPECT_EQ(out.lines, 200);
    EXPECT_EQ(out.bufferSize, 1600);
    ExpectPlanes(std::vector<uint8_t>(out.data, out.data + out.bufferSize), out,
                 Join({Lines(100, 0, 100), Lines(20, 0, 100)}));
    EXPECT_EQ(handle->GetPageLine(), 0);

    // The next page starts afresh: nothing comes out, then blank context.
    EXPECT_EQ(Send(handle, kGray8, 8, 100, 50, out), 0);
    EXPECT_EQ(out.lines, 0);
    EXPECT_EQ(Send(handle, kGray8, 8, 100, 150, out), 1);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].pageLine, 0);
    ExpectPlanes(calls[2].inputBytes, calls[2].input,
                 Join({Blank(2), Lines(50, 0, 100), Lines(150, 0, 2)}));
}

TEST_F(LineWindowTest, PlanesAreCarriedWhetherTheWindowGrowsShrinksOrStays) {
    // Four colour planes and the object plane; bands of changing height.
    HalftoneOnly(kKcmy8x4Po8);
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle,
                           "N_INPUTFORMAT=70,N_OUTPUTFORMAT=70,N_SOURCEHEIGHT=40"));
    const std::vector<BandCall>& calls = fakes.Stage(kStageHalftone).calls;
    const int heights[] = {10, 6, 12, 12};
    const int firsts[] = {0, 20, 30, 50};
    BandDescriptor out{};
    for (int i = 0; i < 4; ++i) Send(handle, kKcmy8x4Po8, 5, heights[i], firsts[i], out);
    ASSERT_EQ(calls.size(), 3u);
    ExpectPlanes(calls[0].inputBytes, calls[0].input,
                 Join({Blank(2), Lines(0, 0, 10), Lines(20, 0, 2)}));
    ExpectPlanes(calls[1].inputBytes, calls[1].input,
                 Join({Lines(0, 8, 2), Lines(20, 0, 6), Lines(30, 0, 2)}));
    ExpectPlanes(calls[2].inputBytes, calls[2].input,
                 Join({Lines(20, 4, 2), Lines(30, 0, 12), Lines(50, 0, 12), Blank(2)}));
    EXPECT_EQ(out.lines, 24);
}

TEST_F(LineWindowTest, OneBandPageIsProcessedWithOrWithoutItsContextLines) {
    HalftoneOnly(kGray8);
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_SOURCEHEIGHT=100"));
    const std::vector<BandCall>& calls = fakes.Stage(kStageHalftone).calls;

    OwnedBand page(kGray8, 8, 104);
    page.band.contextAbove = 2;
    page.band.contextBelow = 2;
    BandDescriptor out = OutputBand(kGray8, 8, 100);
    EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &page.band, &out), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].input.data, page.band.data);
    EXPECT_EQ(calls[0].pageLine, 0);
    EXPECT_EQ(out.lines, 100);
    EXPECT_EQ(page.band.lineTags, nullptr);  // the driver's record is left alone

    // Without context lines the page's edges are blank, as for a page of
    // several bands.
    OwnedBand bare(kGray8, 8, 100, 10);
    out = OutputBand(kGray8, 8, 100);
    EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &bare.band, &out), 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].pageLine, 0);
    EXPECT_EQ(calls[1].inputTags, std::vector<uint8_t>(104, 4));
    ExpectPlanes(calls[1].inputBytes, calls[1].input, Join({Blank(2), Lines(10, 0, 100), Blank(2)}));
    EXPECT_EQ(out.lines, 100);
    ExpectPlanes(std::vector<uint8_t>(out.data, out.data + out.bufferSize), out, Lines(10, 0, 100));
    EXPECT_EQ(handle->GetPageLine(), 0);

    // Context lines other than the chain's are not processed.
    OwnedBand odd(kGray8, 8, 102);
    odd.band.contextAbove = 1;
    odd.band.contextBelow = 1;
    out = OutputBand(kGray8, 8, 100);
    EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &odd.band, &out), 0);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(out.lines, 0);
    EXPECT_EQ(out.data, nullptr);
    EXPECT_EQ(handle->GetPageLine(), 0);

    // The next page of several bands starts afresh.
    EXPECT_EQ(Send(handle, kGray8, 8, 50, 30, out), 0);
    EXPECT_EQ(Send(handle, kGray8, 8, 50, 80, out), 1);
    ASSERT_EQ(calls.size(), 3u);
    ExpectPlanes(calls[2].inputBytes, calls[2].input,
                 Join({Blank(2), Lines(30, 0, 50), Lines(80, 0, 50), Blank(2)}));
    EXPECT_EQ(calls[2].pageLine, 0);
}

TEST_F(LineWindowTest, FineEdgeBeforeHalftoningShrinksContextAndTagsEdges) {
    HalftoneOnly(kGray8);
    FakeStage& fineEdge = fakes.Stage(kStageFineEdge);
    fineEdge.enables = true;
    fineEdge.inputFormat = kGray8;
    fineEdge.outputFormat = kGray8;
    fineEdge.extraLines = 1;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_SOURCEHEIGHT=100"));
    ASSERT_EQ(handle->GetPipeline().extraLines, 3);
    ASSERT_EQ(handle->GetRouteCode(), 17);
    BandDescriptor out{};
    Send(handle, kGray8, 8, 20, 0, out);
    EXPECT_EQ(Send(handle, kGray8, 8, 20, 100, out), 1);

    const BandCall& edge = fakes.Stage(kStageFineEdge).calls.at(0);
    EXPECT_EQ(edge.input.lines, 26);
    EXPECT_EQ(edge.output.lines, 24);
    EXPECT_EQ(edge.output.contextAbove, 2);
    EXPECT_EQ(edge.output.contextBelow, 2);
    EXPECT_EQ(edge.output.lineTags - edge.input.lineTags, 1);
    EXPECT_EQ(edge.output.data, handle->GetStageBuffer(kStageFineEdge).data);

    const BandCall& halftone = fakes.Stage(kStageHalftone).calls.at(0);
    EXPECT_EQ(halftone.input.data, edge.output.data);
    ASSERT_EQ(halftone.inputTags.size(), 24u);
    EXPECT_EQ(halftone.inputTags.front(), 0);
    EXPECT_EQ(halftone.inputTags.back(), 0);
    EXPECT_EQ(halftone.inputTags[1], 4);
    EXPECT_EQ(halftone.output.lineTags - halftone.input.lineTags, 2);
    EXPECT_EQ(out.lines, 20);
    ExpectPlanes(std::vector<uint8_t>(out.data, out.data + out.bufferSize), out, Lines(0, 0, 20));
}

TEST_F(LineWindowTest, BandTooShortToCompleteTheHeldBandIsRefused) {
    HalftoneOnly(kGray8, 2);  // context 3
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_SOURCEHEIGHT=100"));
    BandDescriptor out{};
    Send(handle, kGray8, 8, 20, 0, out);
    EXPECT_EQ(Send(handle, kGray8, 8, 2, 50, out), 0);
    EXPECT_EQ(handle->GetPageLine(), 20);
    EXPECT_TRUE(fakes.Stage(kStageHalftone).calls.empty());
    EXPECT_EQ(Send(handle, kGray8, 8, 80, 60, out), 1);
    EXPECT_EQ(out.lines, 100);
    // A page's last band needs no lines beyond its own.
    Send(handle, kGray8, 8, 98, 0, out);
    EXPECT_EQ(Send(handle, kGray8, 8, 2, 100, out), 1);
    EXPECT_EQ(handle->GetPageLine(), 0);
    EXPECT_EQ(out.lines, 100);
}

TEST_F(LineWindowTest, WidthChangeWithinAPageRestartsTheWindow) {
    HalftoneOnly(kGray8);
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_SOURCEHEIGHT=100"));
    const std::vector<BandCall>& calls = fakes.Stage(kStageHalftone).calls;
    BandDescriptor out{};
    Send(handle, kGray8, 8, 20, 0, out);
    EXPECT_EQ(Send(handle, kGray8, 12, 20, 100, out), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].input.width, 8);
    ExpectPlanes(calls[0].inputBytes, calls[0].input, Join({Blank(2), Lines(0, 0, 20), Blank(2)}));
    EXPECT_EQ(Send(handle, kGray8, 12, 20, 50, out), 1);
    ASSERT_EQ(calls.size(), 2u);
    ExpectPlanes(calls[1].inputBytes, calls[1].input,
                 Join({Blank(2), Lines(100, 0, 20), Lines(50, 0, 2)}));
    // A last band laid out unlike the held one is not joined to it.
    EXPECT_EQ(Send(handle, kGray8, 8, 40, 0, out), 0);
    EXPECT_EQ(out.lines, 0);
    EXPECT_EQ(handle->GetPageLine(), 0);
}

TEST_F(LineWindowTest, FormatMismatchChangesNothing) {
    HalftoneOnly(kGray8);
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_SOURCEHEIGHT=100"));
    BandDescriptor out{};
    Send(handle, kGray8, 8, 20, 0, out);
    OwnedBand band(kRgb24, 8, 20);
    out = OutputBand(kGray8, 8, 20);
    out.lines = 77;
    EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 0);
    EXPECT_EQ(out.lines, 77);
    EXPECT_EQ(handle->GetPageLine(), 20);
    // An output band too small for its lines is refused before anything is held.
    OwnedBand gray(kGray8, 8, 20);
    out = OutputBand(kGray8, 8, 20);
    out.bufferSize = 100;
    EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &gray.band, &out), 0);
    EXPECT_EQ(handle->GetPageLine(), 20);
}

}  // namespace
}  // namespace tvra::test
