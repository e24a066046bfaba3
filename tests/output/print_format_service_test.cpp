/*
 * Checks the command protocol of the print-format service: which commands it takes in which state,
 * how much room each needs and which bytes reach the job stream. Apart from one table that calls
 * the format negotiation directly, each test builds a driver for an emulation number, sends
 * commands and looks at the results, the records written back and the stream. The service object
 * in the driver's slot carries the state from command to command, so order matters: a page needs a
 * started job, and a band needs an open page.
 */
#include "output/print_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "interface/service_entries.h"
#include "output/filters/orbx_stream_parser.h"
#include "output/format_negotiation.h"
#include "output/print_format_driver.h"

namespace tvra {
namespace {

using testing::PrintFormatDriver;

// Fields not set here stay zero. Code 9 is a listed paper, for which ORBX ignores the width and
// height given; a test that needs them to count for ORBX changes the code to 256.
PageSetup SmallPage() {
    PageSetup setup{};
    setup.paperCode = 9;
    setup.xResolution = setup.yResolution = 600;
    setup.pageWidth = 300;
    setup.pageHeight = 500;
    return setup;
}

TEST(PrintFormatServiceTest, CreateNegotiateAndRelease) {
    {
        PrintFormatDriver driver(1000);
        ASSERT_TRUE(driver.Created());
        ASSERT_NE(driver.Slot().state, nullptr);
        EXPECT_EQ(static_cast<CPrintFormat*>(driver.Slot().state)->EmulationId(), 1000);
        EXPECT_EQ(driver.Stage().enabled, 1);
        EXPECT_EQ(driver.Stage().inputFormat, kGray8);
        EXPECT_EQ(driver.Stage().outputFormat, kGray8);
        // Command 2 reports 0 although the stage takes part; command 3 is not taken.
        EXPECT_EQ(driver.Call(kCommandInitializeConversion, nullptr, nullptr, &driver.Stage()), 0);
        EXPECT_EQ(driver.Stage().enabled, 1);
        EXPECT_EQ(driver.Call(kCommandProcessBand, nullptr, nullptr, &driver.Stage()), 0);
        // An unknown command number gives 0, just like a known one that this stage does not take.
        EXPECT_EQ(driver.Call(42, nullptr, nullptr, &driver.Stage()), 0);
        // Releasing by hand clears the slot, and the driver's destructor then sends a second
        // release with no state left.
        EXPECT_EQ(driver.Call(kCommandRelease, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(driver.Slot().state, nullptr);
    }
    // A null context is refused with 0 for both commands.
    EXPECT_EQ(PrintFormatService(kCommandCreate, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(PrintFormatService(kCommandRelease, nullptr, nullptr, nullptr), 0);

    // No raster emulation, and emulations whose filters this build lacks,
    // leave the stage out so that the driver receives raster.
    for (int32_t id : {0, 1, 8, 300, 99999}) {
        PrintFormatDriver driver(id);
        // Creation succeeds for each of these numbers; only the negotiation leaves the stage
        // disabled.
        EXPECT_TRUE(driver.Created());
        EXPECT_EQ(driver.Stage().enabled, 0) << id;
    }
}

TEST(FormatNegotiationTest, FormatsByEmulation) {
    struct Case {
        int32_t emulation, input, requested;
        bool enabled;
        int32_t wanted, produced;
    };
    // The requested output can decide alone: emulation 2 with input 21 refuses 40 but accepts 20.
    // The wanted input may differ from the one offered, as for emulation 40, which is offered 27
    // and wants 20. Zeros in an enabled row, as for 166, are real expectations; in a disabled row
    // they are not compared.
    const Case cases[] = {
        {1000, 20, 44, true, 44, 44},  {30, 20, 20, true, 20, 20},   {2, 21, 40, false, 0, 0},
        {2, 21, 20, true, 20, 20},     {7, 81, 80, false, 0, 0},     {6, 81, 80, true, 80, 80},
        {166, 20, 0, true, 0, 0},      {904, 10, 0, true, 0, 0},     {41, 10, 44, true, 10, 10},
        {40, 27, 0, true, 20, 20},     {42, 81, 0, true, 80, 80},    {43, 86, 0, true, 98, 98},
        {41, 30, 0, false, 0, 0},      {300, 21, 44, true, 95, 92},  {300, 21, 10, false, 0, 0},
        {300, 10, 4, true, 93, 10},    {300, 81, 0, true, 81, 90},   {300, 86, 47, false, 0, 0},
        {300, 24, 40, true, 85, 91},   {300, 25, 47, true, 97, 92},  {0, 20, 20, false, 0, 0},
        {1, 20, 20, false, 0, 0},      {44, 20, 20, false, 0, 0},    {1003, 20, 20, false, 0, 0},
        {300, 85, 44, true, 85, 91},   {300, 88, 40, false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto formats = NegotiateStageFormats(c.emulation, c.input, c.requested);
        ASSERT_EQ(formats.has_value(), c.enabled) << c.emulation << " " << c.input;
        // A refused combination has no formats to compare.
        if (!formats) continue;
        EXPECT_EQ(formats->input, c.wanted) << c.emulation << " " << c.input;
        EXPECT_EQ(formats->output, c.produced) << c.emulation << " " << c.input;
    }
}

TEST(PrintFormatServiceTest, StartJobNeedsRoomForItsBlocks) {
    std::vector<uint8_t> bytes(100, 'x');
    const JobBlock block1{100, bytes.data()};
    const JobBlock overlay{50, bytes.data()};
    // 662 is 512 bytes plus the 100 and 50 of the two blocks, so 661 is the largest capacity that
    // must fail.
    for (const auto& [capacity, result] : {std::pair{662, 1}, std::pair{661, 0}}) {
        PrintFormatDriver driver(1000);
        JobRecord job{};
        job.pjlBlock1 = &block1;
        job.overlay = &overlay;
        EXPECT_EQ(driver.StartJob(job, capacity), result) << capacity;
        // The capacities are written back only on success; after a refusal the record keeps its
        // zeros.
        EXPECT_EQ(job.startPageCapacity, result ? 1024 : 0);
        EXPECT_EQ(job.endPageCapacity, result ? 128 : 0);
        // The job end covers a page left open too.
        EXPECT_EQ(job.endJobCapacity, result ? 256 : 0);
    }

    PrintFormatDriver driver(1000);
    JobRecord job{};
    // A negative block length must be refused even though the data pointer is good.
    const JobBlock negative{-1, bytes.data()};
    job.pjlBlock2 = &negative;
    EXPECT_EQ(driver.StartJob(job), 0);
    // The record is cleared so that the negative filter count is the only reason left to refuse.
    job = JobRecord{};
    job.filterCount = -1;
    EXPECT_EQ(driver.StartJob(job), 0);
    // A valid count again, so the two calls below fail because of their buffer alone.
    job.filterCount = 0;
    EXPECT_EQ(driver.Command(kCommandStartJob, &job, 0, nullptr), 0);  // buffer without room
    EXPECT_EQ(driver.Call(kCommandStartJob, &job, nullptr, nullptr), 0);
}

TEST(PrintFormatServiceTest, StartJobRefusesEmulationZero) {
    PrintFormatDriver driver(0);
    JobRecord job{};
    // Emulation 0 can be created, so the refusal comes from the job start.
    EXPECT_EQ(driver.StartJob(job), 0);
}

TEST(PrintFormatServiceTest, FilterIndexMustBeBelowTheJobsCount) {
    PrintFormatDriver driver(1000);
    JobRecord job{};  // 0 counts as one filter
    ASSERT_EQ(driver.StartJob(job), 1);
    // The pointer is used across three job starts: a new job replaces the filters inside the
    // object, not the object in the slot.
    auto* state = static_cast<CPrintFormat*>(driver.Slot().state);
    EXPECT_EQ(state->FilterCount(), 1);
    PageSetup setup = SmallPage();
    ASSERT_EQ(driver.StartPage(setup), 1);
    auto fill = [](int32_t, int32_t) { return uint8_t{0x33}; };
    EXPECT_EQ(driver.WriteBand(0, fill, 0), 1);
    // Valid indices run from 0 to the count less one: with one filter index 1 is already out of
    // range, with three filters 2 passes and 3 does not.
    EXPECT_EQ(driver.WriteBand(0, fill, 1), 0);
    EXPECT_EQ(driver.WriteBand(0, fill, -1), 0);

    // A second job without an end replaces the filters.
    job.filterCount = 3;
    // The first page is still open here. A new job start drops it, which is why the start page
    // below succeeds.
    ASSERT_EQ(driver.StartJob(job), 1);
    EXPECT_EQ(state->FilterCount(), 3);
    ASSERT_EQ(driver.StartPage(setup), 1);
    EXPECT_EQ(driver.WriteBand(0, fill, 2), 1);
    EXPECT_EQ(driver.WriteBand(0, fill, 3), 0);
    job.filterCount = 1;
    ASSERT_EQ(driver.StartJob(job), 1);
    EXPECT_EQ(state->FilterCount(), 1);
    EXPECT_EQ(driver.WriteBand(0, fill, 2), 0);
}

TEST(PrintFormatServiceTest, PageAndBandCommandsCheckTheirCapacities) {
    PrintFormatDriver driver(1000);
    PageSetup setup = SmallPage();
    EndPageRecord end{};
    auto fill = [](int32_t, int32_t) { return uint8_t{0x33}; };
    // Without a job there are no filters.
    EXPECT_EQ(driver.StartPage(setup), 0);
    EXPECT_EQ(driver.EndPage(end), 0);
    EXPECT_EQ(driver.EndJob(), 0);

    JobRecord job{};
    ASSERT_EQ(driver.StartJob(job), 1);
    // One byte below the minimum of 1024. The refusal opens no page, so the next start page can
    // still succeed.
    EXPECT_EQ(driver.StartPage(setup, 1023), 0);
    EXPECT_EQ(driver.StartPage(setup, 1024), 1);
    EXPECT_EQ(setup.banded, 1);
    // With no table file set these are the default flags.
    EXPECT_EQ(setup.pageFlags[0], 0);
    EXPECT_EQ(setup.pageFlags[1], 1);
    EXPECT_EQ(setup.pageFlags[3], 1);
    // The driver worked out this size when the page started; one byte less is refused, and the
    // page stays open for the next attempt.
    EXPECT_EQ(driver.WriteBand(0, fill, 0, driver.Stage().bufferSize - 1), 0);
    EXPECT_EQ(driver.WriteBand(0, fill, 0, driver.Stage().bufferSize), 1);
    EXPECT_EQ(driver.EndPage(end, 127), 0);
    EXPECT_EQ(driver.EndPage(end, 128), 1);
    EXPECT_EQ(end.endJobCapacity, 0);
    EXPECT_EQ(driver.EndJob(127), 0);
    // 128 bytes are enough because the page has already ended; with a page open the job end needs
    // 256.
    EXPECT_EQ(driver.EndJob(128), 1);
    // The raw job end adds no bytes, yet it sets the length to 0, where a refused command would
    // leave -1.
    EXPECT_EQ(driver.LastBuffer().length, 0);
}

TEST(PrintFormatServiceTest, OutputThatOverflowsTheBufferFailsTheCommand) {
    // The PWG page header (1796 bytes) needs the written-back capacity, not
    // the fixed minimum of a page start.
    PrintFormatDriver driver(30);
    JobRecord job{};
    ASSERT_EQ(driver.StartJob(job), 1);
    // 1796 bytes of page header plus the fixed 1024.
    ASSERT_EQ(job.startPageCapacity, 2820);
    PageSetup setup = SmallPage();
    // This capacity passes the fixed minimum, but the header does not fit, so the command fails
    // while writing. The page does not count as started, or the next line would be refused.
    EXPECT_EQ(driver.StartPage(setup, 1024), 0);
    EXPECT_EQ(driver.StartPage(setup, 2820), 1);
    EXPECT_EQ(driver.LastBuffer().length, 1796);
}

TEST(PrintFormatServiceTest, EndPageTakesTheEndOfPageValues) {
    PrintFormatDriver driver(1000);
    JobRecord job{};
    ASSERT_EQ(driver.StartJob(job), 1);
    PageSetup setup = SmallPage();
    ASSERT_EQ(driver.StartPage(setup), 1);
    EndPageRecord end{};
    end.endOfPageBytes[0] = 1;
    end.endOfPageBytes[1] = 2;
    end.endOfPageBytes[2] = 3;
    // This value must not turn up as the fourth end-of-page byte, which is expected to be 0.
    end.reserved7 = 9;
    end.endOfPageValue = 0x1234;
    // Any value but 0 will do: it shows that the command writes the field.
    end.endJobCapacity = 77;
    ASSERT_EQ(driver.EndPage(end), 1);
    // The page record can still be read after the page has ended.
    const PageRecord& page = static_cast<CPrintFormat*>(driver.Slot().state)->Page();
    EXPECT_EQ(page.endOfPageBytes, (std::array<uint8_t, 4>{1, 2, 3, 0}));
    EXPECT_EQ(page.endOfPageValue, 0x1234);
    EXPECT_EQ(end.endJobCapacity, 0);
}

// Band and page-end commands need a started page, page and job commands a
// started job: outside them they return 0 and write nothing, not even a
// length, and the stream holds only the one page that was started.
TEST(PrintFormatServiceTest, CommandsOutsideTheirPageOrJobWriteNothing) {
    PrintFormatDriver driver(1000);
    PageSetup setup = SmallPage();
    EndPageRecord end{};
    auto fill = [](int32_t, int32_t) { return uint8_t{0x33}; };
    // The driver presets the length to -1 before each command, so -1 afterwards means the service
    // did not touch it.
    auto refused = [&](int32_t result, const char* what) {
        EXPECT_EQ(result, 0) << what;
        EXPECT_EQ(driver.LastBuffer().length, -1) << what;
    };
    refused(driver.EndJob(), "end job before any job");

    JobRecord job{};
    ASSERT_EQ(driver.StartJob(job), 1);
    refused(driver.WriteBand(0, fill), "band before any page");
    refused(driver.EndPage(end), "end page before any page");
    refused(driver.StartPage(setup, 1023), "start page without room");
    refused(driver.WriteBand(0, fill), "band after a failed start page");
    refused(driver.EndPage(end), "end page after a failed start page");

    ASSERT_EQ(driver.StartPage(setup), 1);
    ASSERT_EQ(driver.WriteBand(0, fill), 1);
    // Taken after the only band that is accepted before the job ends; the stream must not grow
    // past it.
    const size_t bandBytes = driver.Stream().size();
    // This refusal must leave the open page alone, or the end page below would fail.
    refused(driver.StartPage(setup), "start page while a page is open");
    ASSERT_EQ(driver.EndPage(end), 1);
    refused(driver.WriteBand(1, fill), "band after the page ended");
    refused(driver.EndPage(end), "second end page");

    ASSERT_EQ(driver.EndJob(), 1);
    refused(driver.EndJob(), "second end job");
    refused(driver.StartPage(setup), "start page after the job ended");
    refused(driver.WriteBand(0, fill), "band after the job ended");
    // Equal sizes show that the refused commands added nothing, and that the raw page and job ends
    // write no bytes of their own.
    EXPECT_EQ(driver.Stream().size(), bandBytes);

    // A new job starts afresh.
    ASSERT_EQ(driver.StartJob(job), 1);
    ASSERT_EQ(driver.StartPage(setup), 1);
    EXPECT_EQ(driver.WriteBand(0, fill), 1);
}

// The small page, as a custom size, has a band area of 300 lines, its bands 128: band 2 crosses the
// end and band 3 lies past it, for every filter that numbers bands. The raw
// filters' area is whole bands (their bitmap header declares whole bands);
// ORBX and PWG raster cut band 2 to 44 lines.
TEST(PrintFormatServiceTest, BandsPastTheBandAreaAreRefused) {
    struct Case {
        int32_t emulation;
        // Compared only for 160, where the parsed stream tells how many lines the band has.
        int32_t lastBandLines;
    };
    // Bands 0 and 1 cover 256 of the 300 lines, which leaves 44 for band 2. Rounded up to whole
    // bands the area is 3 x 128 = 384 lines.
    for (const Case c : {Case{1000, 128}, Case{160, 44}, Case{30, 44}}) {
        PrintFormatDriver driver(c.emulation);
        JobRecord job{};
        ASSERT_EQ(driver.StartJob(job), 1) << c.emulation;
        PageSetup setup = SmallPage();
        setup.paperCode = 256;  // ORBX takes a listed paper's size from its table
        // The job may ask for more than the driver's default of 4096 bytes, so the larger of the
        // two is used.
        ASSERT_EQ(driver.StartPage(setup, std::max(job.startPageCapacity, 4096)), 1) << c.emulation;
        ASSERT_EQ(driver.Stage().lines, 128) << c.emulation;
        EXPECT_EQ(setup.bandAreaLines, c.emulation == 1000 ? 384 : 300) << c.emulation;
        auto fill = [](int32_t x, int32_t y) { return static_cast<uint8_t>(x + y); };
        for (const int32_t band : {0, 1}) ASSERT_EQ(driver.WriteBand(band, fill), 1) << c.emulation;
        size_t before = driver.Stream().size();
        ASSERT_EQ(driver.WriteBand(2, fill), 1) << c.emulation;
        const size_t lastBandBytes = driver.Stream().size() - before;
        if (c.emulation == 1000) {
            EXPECT_EQ(lastBandBytes, static_cast<size_t>(128) * driver.Stage().bytesPerLine);
        }
        before = driver.Stream().size();
        // Both sides of the valid range: the first number past the last band, and a negative one.
        for (const int32_t band : {3, -1}) {
            EXPECT_EQ(driver.WriteBand(band, fill), 0) << c.emulation << " band " << band;
            EXPECT_EQ(driver.LastBuffer().length, -1) << c.emulation;
        }
        EXPECT_EQ(driver.Stream().size(), before) << c.emulation;
        EndPageRecord end{};
        // The refused bands must not have closed or spoiled the page, so it still ends normally.
        EXPECT_EQ(driver.EndPage(end), 1) << c.emulation;
        EXPECT_EQ(driver.EndJob(), 1) << c.emulation;
        if (c.emulation == 160) {
            const auto parsed = testing::ParseOrbxJob(driver.Stream(), 0, 3);
            ASSERT_TRUE(parsed.has_value());
            ASSERT_EQ(parsed->pages.size(), 1u);
            ASSERT_FALSE(parsed->pages[0].bands.empty());
            // The last band in the stream is number 2, so neither refused band left a trace.
            EXPECT_EQ(parsed->pages[0].bands.back().bandNumber, 2);
            EXPECT_EQ(parsed->pages[0].bands.back().lines, c.lastBandLines);
        }
    }
}

TEST(PrintFormatServiceTest, RawJobCarriesExactlyTheBands) {
    PrintFormatDriver driver(1000);
    JobRecord job{};
    ASSERT_EQ(driver.StartJob(job), 1);
    std::vector<uint8_t> expected;
    for (int32_t p = 0; p < 2; ++p) {
        PageSetup setup = SmallPage();
        ASSERT_EQ(driver.StartPage(setup), 1);
        for (int32_t band = 0; band < 3; ++band) {
            // Adding the page number makes the two pages differ, so a page that is repeated or
            // swapped would show.
            auto fill = [&](int32_t x, int32_t y) { return static_cast<uint8_t>(x * 3 + y + p); };
            ASSERT_EQ(driver.WriteBand(band, fill), 1);
            for (int32_t y = 0; y < driver.Stage().lines; ++y) {
                for (int32_t x = 0; x < driver.Stage().bytesPerLine; ++x) {
                    // The same fill and page line as in WriteBand, with all lines of band 2,
                    // because the raw filter does not cut it.
                    expected.push_back(fill(x, band * driver.Stage().lines + y));
                }
            }
        }
        EndPageRecord end{};
        ASSERT_EQ(driver.EndPage(end), 1);
    }
    ASSERT_EQ(driver.EndJob(), 1);
    // The whole stream is compared, so a single extra byte from a job or page command would fail
    // the test.
    EXPECT_EQ(driver.Stream(), expected);
}

// A job ended while a page is open ends that page first, with the end-of-page
// values an end page without them gives, and needs room for both ends: a
// buffer of the written-back end-job capacity takes them, a smaller one
// writes nothing and leaves the page open.
TEST(PrintFormatServiceTest, EndJobEndsAnOpenPageFirst) {
    // Runs one job in two ways, ending the page either by an explicit command or through the job
    // end, and returns the stream.
    auto run = [](bool endPageFirst) {
        PrintFormatDriver driver(160);
        JobRecord job{};
        EXPECT_EQ(driver.StartJob(job), 1);
        PageSetup setup = SmallPage();
        EXPECT_EQ(driver.StartPage(setup), 1);
        auto fill = [](int32_t x, int32_t y) { return static_cast<uint8_t>(x ^ y); };
        EXPECT_EQ(driver.WriteBand(0, fill), 1);
        if (endPageFirst) {
            EndPageRecord end{};
            // Three bytes of 0xFF and the value 0xFFFF are what the job end must use for a page it
            // closes itself; with other values the two streams could differ.
            std::fill_n(end.endOfPageBytes, 3, uint8_t{0xFF});
            end.endOfPageValue = 0xFFFF;
            EXPECT_EQ(driver.EndPage(end, job.endPageCapacity), 1);
        } else {
            // One byte short: nothing is written and the page stays open, so the job end below can
            // be sent again and still has that page to close.
            EXPECT_EQ(driver.EndJob(job.endJobCapacity - 1), 0);
            EXPECT_EQ(driver.LastBuffer().length, -1);
        }
        EXPECT_EQ(driver.EndJob(job.endJobCapacity), 1);
        return driver.Stream();
    };
    const std::vector<uint8_t> leftOpen = run(false);
    // Both ways must give the same bytes, not just the same number of pages.
    EXPECT_EQ(leftOpen, run(true));
    std::string error;
    const auto parsed = testing::ParseOrbxJob(leftOpen, 0, 3, &error);
    ASSERT_TRUE(parsed.has_value()) << error;
    // Parsing shows that the stream is also a complete job, with the open page counted once.
    EXPECT_EQ(parsed->pages.size(), 1u);
}

}  // namespace
}  // namespace tvra
