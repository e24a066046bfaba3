// The output commands of processing mode 4: the job's filters, the page
// geometry handed down the chain, bands run with context lines into
// per-filter slices, and the checks that keep the print format uncalled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "interface/fake_services.h"
#include "interface/pixel_format.h"

namespace tvra::test {
namespace {

// Sends job, page and band commands to a handle over fake services and checks what each stage and
// the print format were handed. A test sets up the fakes, makes the handle, sets output.format and
// starts job and page before a band can be written. Starting the page works back from the print
// format's device band to the band the driver must send; a written band then runs forward through
// the enabled stages into the print format's records. Job, page and output records are fixture
// members, so their addresses hold across commands, and GoogleTest's fresh fixture per test keeps
// fake settings from carrying over.
class OutputCommandsTest : public ::testing::Test {
protected:
    // The print-format stage takes part and reports a page of bands of
    // `width` x `lines` at the device resolution.
    void PrintFormat(int32_t width, int32_t lines) {
        // Has to run before MakeHandle, because the route is settled there: the tests read
        // GetRouteCode before they send a command.
        FakeStage& print = fakes.Stage(kStagePrintFormat);
        print.enables = true;
        print.pageWidth = width;
        print.pageLines = lines;
    }
    // The halftoning stage takes part, from `input` to `output`.
    FakeStage& Halftoning(int32_t input, int32_t output) {
        FakeStage& halftone = fakes.Stage(kStageHalftone);
        halftone.enables = true;
        halftone.inputFormat = input;
        halftone.outputFormat = output;
        // Handed back by reference so that a test can go on to set extraLines, stageParam or
        // serves on the same fake.
        return halftone;
    }
    BandDescriptor Command(int32_t command, void* record, int32_t format) {
        // Zeroing leaves the geometry at 0. A start page that succeeds fills it in, so lines still
        // being 0 afterwards shows that a failed one told the driver nothing.
        BandDescriptor a{};
        a.format = format;
        a.outputCommand = command;
        a.commandFlag = 1;
        a.commandRecord = record;
        return a;
    }
    // StartJob and StartPage; returns the band the driver is told to send.
    BandDescriptor StartJobAndPage(Handle& handle, int32_t filters, int32_t resolution = 600) {
        // The caller sets output.format first: a page whose output format is not the pipeline's is
        // refused. The input format is taken from the pipeline itself, so that side of the check
        // passes here.
        job.filterCount = filters;
        BandDescriptor start = Command(TVRA_OUTPUT_START_JOB, &job, handle->GetPipeline().inputFormat);
        // EXPECT and not ASSERT, since GoogleTest's fatal assertions return without a value and do
        // not compile in a function that returns one.
        EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &start, &output), 1);
        // This is the driver's resolution. The fakes' device works at 600 dpi, so 600 keeps the
        // band size and 300 halves the width and lines asked of the driver.
        page.xResolution = resolution;
        page.yResolution = resolution;
        page.pageImage = &pageImage;
        // Not const, because Process writes the geometry of the band it wants back into this
        // descriptor.
        BandDescriptor told = Command(TVRA_OUTPUT_START_PAGE, &page, handle->GetPipeline().inputFormat);
        EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &told, &output), 1);
        return told;
    }
    // Changes the caller's descriptor and nothing in its pixels, so one OwnedBand can be written
    // again with another filter. The first line counts lines at the driver's resolution, not
    // device lines.
    int32_t Write(Handle& handle, OwnedBand& band, intptr_t filter, int32_t firstLine = 0) {
        band.band.outputCommand = TVRA_OUTPUT_WRITE_BAND;
        band.band.filterIndex = filter;
        band.band.firstLine = firstLine;
        return handle->Process(TVRA_MODE_OUTPUT_COMMAND, &band.band, &output);
    }

    // Handles are locals of the test bodies and are destroyed before the fixture, so the fakes
    // outlive every handle that uses them.
    FakeServices fakes;
    JobRecord job{};
    PageSetup page{};
    IbcePageImage pageImage{};
    JobOutputBuffer output{};
};

TEST_F(OutputCommandsTest, PrintFormatAloneReceivesTheDriversBand) {
    PrintFormat(16, 8);
    // The fake keeps this many tags from each record, so it has to equal the number of lines whose
    // tags are compared below.
    fakes.Stage(kStagePrintFormat).recordTagCount = 8;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8"));
    ASSERT_EQ(handle->GetRouteCode(), 21);
    output.format = kGray8;
    const BandDescriptor told = StartJobAndPage(handle, 0);
    // A job that asks for 0 filters runs with one.
    EXPECT_EQ(handle->GetPipeline().filterCount, 1);
    EXPECT_EQ(told.width, 16);
    EXPECT_EQ(told.lines, 8);
    EXPECT_EQ(told.bytesPerLine, 16);
    // 16 bytes for each of 8 lines; the band the print format gets is the band the driver sends,
    // with no context lines.
    EXPECT_EQ(told.bufferSize, 128);
    EXPECT_EQ(told.contextAbove, 0);
    EXPECT_EQ(page.bandBufferSize, 128 + 40960);
    // With no stage between driver and print format there is nothing to hold in between, so no
    // buffer is allocated.
    for (int32_t stage = kStageEmpty; stage <= kStageHalftone; ++stage) {
        EXPECT_EQ(handle->GetStageBuffer(stage).data, nullptr) << stage;
    }

    OwnedBand band(kGray8, 16, 8, 3);
    uint8_t driverTags[8] = {4, 4, 0, 4, 1, 4, 4, 0};
    band.band.driverLineTags = driverTags;
    // The side pointer carries a plain number here, not an address; it comes out as the record's
    // bandNumber.
    band.band.side = reinterpret_cast<void*>(intptr_t{9});
    EXPECT_EQ(Write(handle, band, 0, 40), 1);
    const FakeStage& print = fakes.Stage(kStagePrintFormat);
    ASSERT_EQ(print.records.size(), 1u);
    const OutputBandRecord& record = print.records[0];
    // The same pointer, so the driver's pixels are passed on without a copy and must stay valid
    // during the call.
    EXPECT_EQ(record.data, band.band.data);
    EXPECT_EQ(record.lines, 8);
    EXPECT_EQ(record.filterIndex, 0);
    EXPECT_EQ(record.bandNumber, 9);
    EXPECT_EQ(record.firstDeviceLine, 40);
    EXPECT_EQ(print.recordTags[0], std::vector<uint8_t>(driverTags, driverTags + 8));

    // One filter only: index 1 and negative indices are refused.
    EXPECT_EQ(Write(handle, band, 1), 0);
    EXPECT_EQ(Write(handle, band, -1), 0);
    EXPECT_EQ(print.records.size(), 1u);
}

TEST_F(OutputCommandsTest, PageGeometryRunsFromTheDeviceBackToTheDriver) {
    // Colour (no extra lines) and halftoning (1 extra line) at 600 dpi, the
    // driver's bands at 300 dpi, two filters.
    PrintFormat(64, 128);
    FakeStage& colour = fakes.Stage(kStageColour);
    colour.enables = true;
    colour.inputFormat = kRgb24;
    colour.outputFormat = kCmyk32;
    FakeStage& halftone = Halftoning(kCmyk32, kKcmy1x4);
    halftone.extraLines = 1;
    // Set on the halftoning fake but checked on the colour stage's call, where it must turn up as
    // the cell values.
    halftone.stageParam = 0x04030201;
    fakes.Stage(kStagePrintFormat).recordTagCount = 128;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4"));
    ASSERT_EQ(handle->GetRouteCode(), 24);
    // These 2 lines are needed above and again below each driver band, and become its contextAbove
    // and contextBelow.
    ASSERT_EQ(handle->GetPipeline().extraLines, 2);
    output.format = kKcmy1x4;
    const BandDescriptor told = StartJobAndPage(handle, 2, 300);

    const PipelineDescriptor& p = handle->GetPipeline();
    const StageDescriptor& ht = p.Stage(kStageHalftone);
    EXPECT_EQ(ht.width, 64);
    EXPECT_EQ(ht.lines, 128);
    // 64 pixels at 1 bit are 8 bytes, and KCMY1X4 has four such planes, hence 4 * 8 * 128 for the
    // buffer.
    EXPECT_EQ(ht.bytesPerLine, 8);
    EXPECT_EQ(ht.bufferSize, 4 * 8 * 128);
    // Planes and bits describe the CMYK32 the stage reads, while bytesPerLine and bufferSize above
    // describe the KCMY1X4 it writes. Do not derive one pair from the other.
    EXPECT_EQ(ht.planes, 1);
    EXPECT_EQ(ht.bitsPerPixel, 32);
    const StageDescriptor& cc = p.Stage(kStageColour);
    // Going from 600 to 300 dpi halves the device band of 64 x 128 to 32 x 64; 2 context lines
    // above and 2 below make 68 lines.
    EXPECT_EQ(cc.width, 32);
    EXPECT_EQ(cc.lines, 68);
    EXPECT_EQ(cc.bufferSize, 4 * 32 * 68);
    // A stage buffer holds one slice per filter: 4 * 32 * 68 = 8704 bytes each, 17408 for the two
    // filters.
    EXPECT_EQ(handle->GetStageBuffer(kStageColour).size, 2u * 4 * 32 * 68);
    EXPECT_EQ(handle->GetStageBuffer(kStageHalftone).size, 2u * 4 * 8 * 128);
    EXPECT_EQ(told.format, kRgb24);
    EXPECT_EQ(told.width, 32);
    EXPECT_EQ(told.lines, 68);
    EXPECT_EQ(told.contextAbove, 2);
    EXPECT_EQ(told.contextBelow, 2);
    EXPECT_EQ(told.bufferSize, 3 * 32 * 68);
    EXPECT_EQ(p.inputLines, 68);
    // The size reported to the driver counts a single device band, however many filters the job
    // has.
    EXPECT_EQ(page.bandBufferSize, 4 * 8 * 128 + 40960);

    // The page notices: halftoning with its stage only, colour with the
    // page image.
    ASSERT_EQ(halftone.noticeStages.size(), 1u);
    EXPECT_EQ(halftone.noticeArguments[0], nullptr);
    EXPECT_EQ(halftone.noticeStages[0].lines, 128);
    ASSERT_EQ(colour.noticeArguments.size(), 1u);
    EXPECT_EQ(colour.noticeArguments[0], &pageImage);
    EXPECT_EQ(colour.noticeStages[0].lines, 68);

    OwnedBand band(kRgb24, 32, 68);
    EXPECT_EQ(Write(handle, band, 1, 34), 1);
    const BandCall& toColour = colour.calls.at(0);
    EXPECT_EQ(toColour.input.data, band.band.data);
    EXPECT_EQ(toColour.input.lines, 68);
    EXPECT_EQ(toColour.input.contextAbove, 2);
    EXPECT_EQ(toColour.pageLine, 34);
    EXPECT_EQ(toColour.output.lines, 68);
    EXPECT_EQ(toColour.output.contextAbove, 2);
    // One slice past the start of the buffer. Filter 0's slice lies before it and must not be
    // touched by this band.
    EXPECT_EQ(toColour.output.data,
              handle->GetStageBuffer(kStageColour).data + cc.bufferSize);
    EXPECT_EQ(toColour.side.cellValues, 0x04030201);
    const BandCall& toHalftone = halftone.calls.at(0);
    EXPECT_EQ(toHalftone.input.data, toColour.output.data);
    // The first and last of the 68 tags were turned off by the colour stage's band, while those
    // between keep their 4.
    EXPECT_EQ(toHalftone.inputTags.front(), 0);
    EXPECT_EQ(toHalftone.inputTags.back(), 0);
    EXPECT_EQ(toHalftone.inputTags[1], 4);
    // The context lines end here: 68 input lines are 64 of the band's own, which double to 128
    // device lines.
    EXPECT_EQ(toHalftone.output.lines, 128);
    EXPECT_EQ(toHalftone.output.contextAbove, 0);
    // The output's tags are the input's tags entered 2 further on, past the context above, and not
    // an array of their own.
    EXPECT_EQ(toHalftone.output.lineTags - toHalftone.input.lineTags, 2);

    const OutputBandRecord& record = fakes.Stage(kStagePrintFormat).records.at(0);
    EXPECT_EQ(record.format, kKcmy1x4);
    EXPECT_EQ(record.lines, 128);
    EXPECT_EQ(record.data, toHalftone.output.data);
    EXPECT_EQ(record.filterIndex, 1);
    EXPECT_EQ(record.firstDeviceLine, 68);
    // The print format reads a tag for each of the band's 128 lines; they
    // start 2 into the 68 tags of the driver's lines, whose last one the
    // colour stage's band had turned off.
    std::vector<uint8_t> recordTags(128, 4);
    // Tag 67 is the last of the 68, and 67 - 2 = 65. The first tag, also turned off, lies before
    // the start and is not seen.
    recordTags[65] = 0;
    EXPECT_EQ(fakes.Stage(kStagePrintFormat).recordTags.at(0), recordTags);
    // With two filters the valid indices are 0 and 1.
    EXPECT_EQ(Write(handle, band, 2), 0);
}

TEST_F(OutputCommandsTest, HalftoningAloneTakesBandsAtTheDriversResolution) {
    PrintFormat(64, 128);
    FakeStage& halftone = Halftoning(kGray8, kBlack1);
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1"));
    ASSERT_EQ(handle->GetRouteCode(), 22);
    output.format = kBlack1;
    const BandDescriptor told = StartJobAndPage(handle, 1, 300);
    // The device's 64 x 128 halved for 300 dpi. Halftoning has no extra lines here, so no context
    // is added to the 64 lines.
    EXPECT_EQ(told.width, 32);
    EXPECT_EQ(told.lines, 64);
    OwnedBand band(kGray8, 32, 64);
    EXPECT_EQ(Write(handle, band, 0, 64), 1);
    const BandCall& call = halftone.calls.at(0);
    EXPECT_EQ(call.input.width, 32);
    // The stage does the enlarging itself: 32 x 64 pixels go in and 64 x 128 dots come out, at 8
    // bytes a line.
    EXPECT_EQ(call.output.width, 64);
    EXPECT_EQ(call.output.lines, 128);
    EXPECT_EQ(call.output.bytesPerLine, 8);
    EXPECT_EQ(fakes.Stage(kStagePrintFormat).records.at(0).firstDeviceLine, 128);
}

// The halftoning stage is asked, with an inch of raster and of device dots,
// whether it screens the page's resolution before the print format starts
// the page; a page it refuses reaches neither the print format nor a band.
// A page it takes is asked again in the band geometry of the page.
TEST_F(OutputCommandsTest, PageTheHalftoningStageCannotScreenIsNotStarted) {
    PrintFormat(64, 128);
    FakeStage& halftone = Halftoning(kGray8, kBlack1);
    halftone.serves = false;
    FakeStage& print = fakes.Stage(kStagePrintFormat);
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1"));
    output.format = kBlack1;
    job.filterCount = 1;
    BandDescriptor start = Command(TVRA_OUTPUT_START_JOB, &job, kGray8);
    ASSERT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &start, &output), 1);
    page.xResolution = page.yResolution = 150;
    BandDescriptor told = Command(TVRA_OUTPUT_START_PAGE, &page, kGray8);
    EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &told, &output), 0);
    EXPECT_EQ(print.commands[kCommandStartPage], 0);
    EXPECT_TRUE(halftone.noticeStages.empty());
    // Just one question: the refusal ends the start page before the band geometry is asked about.
    ASSERT_EQ(halftone.geometryQuestions.size(), 1u);
    const auto& [inch, dots] = halftone.geometryQuestions[0];
    EXPECT_EQ(inch.format, kGray8);
    EXPECT_EQ(inch.width, 150);
    EXPECT_EQ(inch.lines, 150);
    EXPECT_EQ(dots.format, kBlack1);
    EXPECT_EQ(dots.width, 600);
    EXPECT_EQ(dots.lines, 600);
    // This is the size a page at 150 dpi would ask for, so the band is refused for the missing
    // page and not for its shape.
    OwnedBand band(kGray8, 16, 32);
    EXPECT_EQ(Write(handle, band, 0), 0);
    BandDescriptor end = Command(TVRA_OUTPUT_END_PAGE, &page, kGray8);
    EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &end, &output), 0);
    EXPECT_TRUE(print.records.empty());

    halftone.serves = true;
    told = Command(TVRA_OUTPUT_START_PAGE, &page, kGray8);
    EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &told, &output), 1);
    // One question from the refused page and two from this one: the inch again, then the band.
    ASSERT_EQ(halftone.geometryQuestions.size(), 3u);
    const auto& [own, deviceBand] = halftone.geometryQuestions[2];
    // 64 * 150 / 600 = 16 and 128 * 150 / 600 = 32.
    EXPECT_EQ(own.width, 16);
    EXPECT_EQ(own.lines, 32);
    EXPECT_EQ(deviceBand.width, 64);
    EXPECT_EQ(deviceBand.lines, 128);
}

TEST_F(OutputCommandsTest, ShortDriverBandIsPlacedIntoABlankBand) {
    PrintFormat(8, 6);
    FakeStage& colour = fakes.Stage(kStageColour);
    colour.enables = true;
    colour.extraLines = 1;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8"));
    output.format = kGray8;
    const BandDescriptor told = StartJobAndPage(handle, 1);
    // The print format's 6 lines plus one context line above and one below.
    ASSERT_EQ(told.lines, 8);
    ASSERT_EQ(told.contextAbove, 1);

    OwnedBand band(kGray8, 8, 4, 10);
    uint8_t driverTags[4] = {1, 0, 2, 3};
    band.band.driverLineTags = driverTags;
    EXPECT_EQ(Write(handle, band, 0), 1);
    const BandCall& call = colour.calls.at(0);
    // A band of 4 lines where 8 are expected cannot be used in place, so the stage gets a
    // different buffer.
    EXPECT_NE(call.input.data, band.band.data);
    EXPECT_EQ(call.input.lines, 8);
    const int expected[8] = {0xFF, 10, 11, 12, 13, 0xFF, 0xFF, 0xFF};
    for (int line = 0; line < 8; ++line) {
        EXPECT_EQ(LineValue(call.inputBytes, call.input, 0, line), expected[line]) << line;
    }
    // The tags move by the same one line as the pixels, and lines the driver did not supply get
    // tag 4.
    EXPECT_EQ(call.inputTags, (std::vector<uint8_t>{4, 1, 0, 2, 3, 4, 4, 4}));
}

TEST_F(OutputCommandsTest, CommandsThatFailTheirChecksDoNotReachThePrintFormat) {
    PrintFormat(16, 8);
    fakes.Stage(kStageHalftone).enables = true;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8"));
    ASSERT_EQ(handle->GetRouteCode(), 22);
    const FakeStage& print = fakes.Stage(kStagePrintFormat);
    output.format = kGray8;

    OwnedBand early(kGray8, 16, 8);
    EXPECT_EQ(Write(handle, early, 0), 0);  // no page started

    struct Case {
        const char* name;
        int32_t filters;
        int32_t result;
    };
    // The limit itself is still allowed. Only that last job passes, which is why the print format
    // counts a single start below.
    const Case jobs[] = {{"negative", -1, 0}, {"above the limit", kMaxFilterCount + 1, 0},
                         {"at the limit", kMaxFilterCount, 1}};
    for (const Case& c : jobs) {
        job.filterCount = c.filters;
        BandDescriptor start = Command(TVRA_OUTPUT_START_JOB, &job, kGray8);
        EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &start, &output), c.result) << c.name;
    }
    EXPECT_EQ(print.commands[kCommandStartJob], 1);

    // From here each start page has one thing wrong, and it is put right before the next try:
    // first the resolution, then the flag, then the output format.
    page.xResolution = 0;
    page.yResolution = 600;
    BandDescriptor start = Command(TVRA_OUTPUT_START_PAGE, &page, kGray8);
    EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &start, &output), 0);
    page.xResolution = 600;
    start.commandFlag = 0;
    EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &start, &output), 0);
    start.commandFlag = 1;
    output.format = kBlack1;
    EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &start, &output), 0);
    EXPECT_EQ(print.commands[kCommandStartPage], 0);

    // End job is forwarded whatever the formats; end page is not.
    BandDescriptor end = Command(TVRA_OUTPUT_END_PAGE, &page, kGray8);
    EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &end, &output), 0);
    end.outputCommand = TVRA_OUTPUT_END_JOB;
    // The format no longer matches the pipeline's, and output.format is still BLACK1, yet end job
    // has to get through so that a job can be closed.
    end.format = kRgb24;
    EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &end, &output), 1);
    EXPECT_EQ(print.commands[kCommandEndPage], 0);
    EXPECT_EQ(print.commands[kCommandEndJob], 1);
    end.outputCommand = 6;
    EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &end, &output), 0);
}

TEST_F(OutputCommandsTest, PageSizesOutOfRangeFailTheStartPage) {
    FakeStage& colour = fakes.Stage(kStageColour);
    colour.enables = true;
    colour.inputFormat = kRgb24;
    colour.outputFormat = kCmyk32;
    Halftoning(kCmyk32, kKcmy1x4);
    struct Case {
        const char* name;
        int32_t width, lines, resolution, filters;
    };
    // The fourth case fails on the colour stage's band alone: 40000 * 4 * 16384 = 2621440000
    // passes the 32-bit limit of 2147483647, while the halftoned band, 4 * 5000 * 16384 =
    // 327680000, and the driver's RGB band, 1966080000, would fit. In the third the device band is
    // small, and scaling 4096 by 0x7FFFFFFF / 600 is what goes too far.
    const Case cases[] = {
        {"band wider than a buffer can hold", 0x7FFFFFF0, 128, 600, 1},
        {"band taller than a buffer can hold", 64, 0x40000000, 600, 1},
        {"driver resolution blowing the band up", 4096, 4096, 0x7FFFFFFF, 1},
        {"colour band beyond what a buffer can hold", 40000, 16384, 600, 1},
        {"no band width", 0, 128, 600, 1},
        {"negative band lines", 64, -5, 600, 1},
    };
    for (const Case& c : cases) {
        fakes.Stage(kStagePrintFormat).enables = true;
        fakes.Stage(kStagePrintFormat).pageWidth = c.width;
        fakes.Stage(kStagePrintFormat).pageLines = c.lines;
        // A new handle per case, so that no page or geometry from the case before can let a band
        // through.
        Handle handle;
        ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4")) << c.name;
        output.format = kKcmy1x4;
        job.filterCount = c.filters;
        BandDescriptor start = Command(TVRA_OUTPUT_START_JOB, &job, kRgb24);
        // The job carries no page size, so it must start; the failure belongs to the start page.
        ASSERT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &start, &output), 1) << c.name;
        page.xResolution = c.resolution;
        page.yResolution = c.resolution;
        BandDescriptor told = Command(TVRA_OUTPUT_START_PAGE, &page, kRgb24);
        EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &told, &output), 0) << c.name;
        EXPECT_EQ(told.lines, 0) << c.name;
        OwnedBand band(kRgb24, 8, 8);
        EXPECT_EQ(Write(handle, band, 0), 0) << c.name;
    }
}

TEST_F(OutputCommandsTest, BandsOfTheWrongShapeAreRefused) {
    PrintFormat(16, 8);
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8"));
    output.format = kGray8;
    StartJobAndPage(handle, 1);
    // The width must match the page's 16 pixels exactly; it is not padded as missing lines are in
    // the short-band test.
    OwnedBand narrow(kGray8, 12, 8);
    EXPECT_EQ(Write(handle, narrow, 0), 0);
    OwnedBand shortBuffer(kGray8, 16, 8);
    // 16 * 8 = 128 bytes are needed, so a stated size of 100 is refused even though the memory
    // behind it is large enough.
    shortBuffer.band.bufferSize = 100;
    EXPECT_EQ(Write(handle, shortBuffer, 0), 0);
    OwnedBand rgb(kRgb24, 16, 8);
    EXPECT_EQ(Write(handle, rgb, 0), 0);
    EXPECT_TRUE(fakes.Stage(kStagePrintFormat).records.empty());
}

TEST_F(OutputCommandsTest, StageResultsAndRunAlwaysDecideWhatIsWritten) {
    PrintFormat(8, 4);
    FakeStage& colour = fakes.Stage(kStageColour);
    colour.enables = true;
    // The colour stage reports failure and writes no pixels, which normally stops the band before
    // the print format.
    colour.result = 0;
    colour.copies = false;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8"));
    output.format = kGray8;
    StartJobAndPage(handle, 1);
    OwnedBand band(kGray8, 8, 4);
    EXPECT_EQ(Write(handle, band, 0), 0);
    EXPECT_TRUE(fakes.Stage(kStagePrintFormat).records.empty());

    fakes.Stage(kStagePrintFormat).runAlways = 1;
    // Job and page are started again so that the second write runs wholly under the new setting;
    // no end command is needed in between.
    StartJobAndPage(handle, 1);
    EXPECT_EQ(Write(handle, band, 0), 1);
    ASSERT_EQ(fakes.Stage(kStagePrintFormat).records.size(), 1u);
    // The colour stage wrote nothing: the band handed on is blank.
    const std::vector<uint8_t>& bytes = fakes.Stage(kStagePrintFormat).recordBytes[0];
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST_F(OutputCommandsTest, ColourNoticeIsSentWithoutAHalftoningService) {
    PrintFormat(8, 4);
    fakes.Stage(kStageColour).enables = true;
    // The halftoning service cannot be created at all, which must not keep the colour stage from
    // its page notice.
    fakes.Stage(kStageHalftone).creates = false;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8"));
    output.format = kGray8;
    StartJobAndPage(handle, 1);
    EXPECT_EQ(fakes.Stage(kStageColour).noticeArguments.size(), 1u);
    EXPECT_EQ(fakes.Stage(kStageHalftone).commands[kCommandStartPage], 0);
}

TEST_F(OutputCommandsTest, RasterRoutesTakeNoOutputCommand) {
    fakes.Stage(kStageColour).enables = true;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8"));
    output.format = kGray8;
    // End job is the most lenient command, as it ignores formats elsewhere; without the print
    // format on the route even this one is refused, also when the output pointer is null.
    BandDescriptor end = Command(TVRA_OUTPUT_END_JOB, nullptr, kGray8);
    EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &end, &output), 0);
    EXPECT_EQ(handle->Process(TVRA_MODE_OUTPUT_COMMAND, &end, nullptr), 0);
}

}  // namespace
}  // namespace tvra::test
