#include "output/filters/filter_pwg.h"

#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "output/filter_output.h"
#include "output/filters/band_sequence_job.h"
#include "output/oracle/stream_oracle.h"
#include "output/page_record.h"
#include "output/print_format_driver.h"
#include "support/temp_dir.h"
#include "tvra.h"

namespace tvra {
namespace {

using testing::PrintFormatDriver;

// Byte x of page line y inside the band area of page `page`.
uint8_t BandByte(int32_t page, int32_t x, int32_t y) {
    return static_cast<uint8_t>((x / 5) + (y / 3) * 17 + page * 40);
}

struct PwgPage {
    cups_page_header2_t header;
    std::vector<std::vector<uint8_t>> lines;
};

// Reads a whole stream back with libcups.
std::vector<PwgPage> ReadWithCups(const std::vector<uint8_t>& stream) {
    testing::TempDir dir;
    const std::string path = dir.Write("job.pwg", std::string(stream.begin(), stream.end()));
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    EXPECT_NE(raster, nullptr);
    std::vector<PwgPage> pages;
    PwgPage page;
    while (raster != nullptr && cupsRasterReadHeader2(raster, &page.header)) {
        page.lines.assign(page.header.cupsHeight, std::vector<uint8_t>(page.header.cupsBytesPerLine));
        for (auto& line : page.lines) {
            EXPECT_EQ(cupsRasterReadPixels(raster, line.data(), page.header.cupsBytesPerLine),
                      page.header.cupsBytesPerLine);
        }
        pages.push_back(page);
    }
    if (raster != nullptr) cupsRasterClose(raster);
    ::close(fd);
    return pages;
}

// Where a page's band area lies and which of its bands were written: the
// page is white but for those bands, byte x of area line y being
// fill(page, x, y).
struct PlacedBands {
    int32_t margin;      // on every side, in pixels
    int32_t areaWidth;   // in pixels
    int32_t areaLines;
    int32_t pixelBytes;
    std::vector<int32_t> bands;  // numbers of the bands written, 128 lines each
    uint8_t (*fill)(int32_t page, int32_t x, int32_t y) = &BandByte;
};

// Lines of the page read back that differ from the bands placed on white.
int CountMismatches(const PwgPage& read, int32_t page, const PlacedBands& placed) {
    int mismatches = 0;
    for (size_t y = 0; y < read.lines.size(); ++y) {
        const int64_t areaLine = int64_t(y) - placed.margin;
        const bool written =
            areaLine >= 0 && areaLine < placed.areaLines &&
            std::find(placed.bands.begin(), placed.bands.end(), areaLine / 128) != placed.bands.end();
        for (size_t x = 0; x < read.lines[y].size(); ++x) {
            const int64_t areaByte = int64_t(x) - int64_t{placed.margin} * placed.pixelBytes;
            const bool inside = written && areaByte >= 0 && areaByte < int64_t{placed.areaWidth} * placed.pixelBytes;
            const uint8_t expected =
                inside ? placed.fill(page, static_cast<int32_t>(areaByte), static_cast<int32_t>(areaLine)) : 0xFF;
            if (read.lines[y][x] != expected) {
                ++mismatches;
                break;
            }
        }
    }
    return mismatches;
}

struct JobShape {
    int32_t format;
    int32_t pixelBytes;
    int32_t colorSpace;
};

class PwgJobTest : public ::testing::TestWithParam<JobShape> {};

// A two-page A4 job at 100 dpi: libcups reads back the header fields and the
// bands inside white margins.
TEST_P(PwgJobTest, LibcupsReadsTheJobBack) {
    const JobShape shape = GetParam();
    PrintFormatDriver driver(30, shape.format, shape.format);
    ASSERT_TRUE(driver.Created());
    ASSERT_EQ(driver.Stage().enabled, 1);
    driver.Options().xDpi = driver.Options().yDpi = 100;

    JobRecord job{};
    ASSERT_EQ(driver.StartJob(job), 1);
    EXPECT_EQ(job.startPageCapacity, 2820);
    const int32_t pages = 2;
    for (int32_t p = 0; p < pages; ++p) {
        PageSetup setup{};
        setup.paperCode = 9;
        setup.xResolution = setup.yResolution = 100;
        setup.copies = 2;
        ASSERT_EQ(driver.StartPage(setup, 2820), 1);
        EXPECT_EQ(driver.Stage().runAlways, 1);
        EXPECT_EQ(driver.Stage().width, 794);
        EXPECT_EQ(driver.Stage().lines, 128);
        for (int32_t band = 0; band < 9; ++band) {
            ASSERT_EQ(driver.WriteBand(band, [&](int32_t x, int32_t y) { return BandByte(p, x, y); }),
                      1);
        }
        EndPageRecord end{};
        ASSERT_EQ(driver.EndPage(end), 1);
    }
    ASSERT_EQ(driver.EndJob(), 1);

    const std::vector<PwgPage> read = ReadWithCups(driver.Stream());
    ASSERT_EQ(read.size(), 2u);
    for (int32_t p = 0; p < pages; ++p) {
        const cups_page_header2_t& h = read[p].header;
        EXPECT_EQ(h.HWResolution[0], 100u);
        EXPECT_EQ(h.HWResolution[1], 100u);
        EXPECT_EQ(h.NumCopies, 2u);
        EXPECT_EQ(h.cupsWidth, 826u);
        EXPECT_EQ(h.cupsHeight, 1169u);
        EXPECT_EQ(h.cupsBitsPerColor, 8u);
        EXPECT_EQ(h.cupsBitsPerPixel, 8u * shape.pixelBytes);
        EXPECT_EQ(h.cupsBytesPerLine, 826u * shape.pixelBytes);
        EXPECT_EQ(static_cast<int>(h.cupsColorSpace), shape.colorSpace);
        EXPECT_EQ(h.cupsNumColors, static_cast<unsigned>(shape.pixelBytes));
        EXPECT_EQ(CountMismatches(read[p], p, {16, 794, 1137, shape.pixelBytes, {0, 1, 2, 3, 4, 5, 6, 7, 8}}),
                  0)
            << "page " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(GrayAndRgb, PwgJobTest,
                         ::testing::Values(JobShape{10, 1, CUPS_CSPACE_SW},
                                           JobShape{20, 3, CUPS_CSPACE_SRGB}));

// Band sequences a driver sends, through the exports with every buffer of
// exactly the capacity the library wrote back: each band lands in its place
// or is refused (0, nothing written), a page whose bands stopped early is
// completed white, and both pages of the job read back whole with libcups (a
// short page made it read the next page's header as pixels).
TEST(PwgBandSequenceTest, EveryBandLandsInItsPlaceOrIsRefused) {
    std::vector<int32_t> all(25);
    for (int32_t n = 0; n < 25; ++n) all[n] = n;
    std::vector<int32_t> gaps = {0, 2, 3};
    for (int32_t n = 5; n < 25; ++n) gaps.push_back(n);
    const std::vector<int32_t> firstHalf(all.begin(), all.begin() + 12);
    const testing::BandSequence sequences[] = {
        {"in order", all, all},
        {"reverse", std::vector<int32_t>(all.rbegin(), all.rend()), {24}},
        {"gaps", gaps, gaps},
        {"first half", firstHalf, firstHalf},
        {"none", {}, {}},
        {"repeated", {0, 0, 1, 1, 2}, {0, 1, 2}},
    };
    PageSetup setup{};
    setup.paperCode = 1;  // Letter: 2550 x 3300, a band area of 2450 x 3200
    setup.xResolution = setup.yResolution = 300;
    setup.copies = 1;
    const JobShape shapes[] = {{10, 1, CUPS_CSPACE_SW}, {20, 3, CUPS_CSPACE_SRGB}};
    for (const JobShape& shape : shapes) {
        for (const testing::BandSequence& c : sequences) {
            SCOPED_TRACE(std::string(c.label) + (shape.pixelBytes == 1 ? ", gray" : ", RGB"));
            testing::ModeFourJob job(30, shape.pixelBytes == 1 ? "GRAY8" : "RGB24", shape.format, 300);
            ASSERT_TRUE(job.Ready());
            const testing::BandSequenceJob run = testing::RunBandSequence(job, setup, 2, c, BandByte);
            if (c.sent.empty()) {
                // The white lines of the whole page: 13 records of 20 groups,
                // for gray the 533 bytes the job record once said were 128.
                for (const int32_t length : run.endPageLengths) {
                    EXPECT_EQ(length, 13 * (1 + 20 * (1 + shape.pixelBytes)));
                }
            }

            const std::vector<PwgPage> read = ReadWithCups(job.Stream());
            ASSERT_EQ(read.size(), 2u);
            for (int32_t p = 0; p < 2; ++p) {
                ASSERT_EQ(read[p].lines.size(), 3300u);
                EXPECT_EQ(CountMismatches(read[p], p, {50, 2450, 3200, shape.pixelBytes, c.written}), 0)
                    << "page " << p;
            }
            const testing::StreamVerdict verdict =
                testing::StreamOracle::Instance().Check(30, job.Stream(), &run.expected);
            EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
        }
    }
}

// What start job and start page write back: a page end's white lines for
// any paper of the table at the job's resolution, colour lines the larger;
// a band's worst-case lines and the white lines around it.
TEST(PwgBandSequenceTest, CapacitiesCoverWhatTheCommandsWrite) {
    struct Case {
        const char* format;
        int32_t formatId;
        int32_t dpi;
        int32_t endPage;
        int32_t band;  // of a Letter page at 300 dpi
    };
    const Case cases[] = {
        // 12 x 18 in turned: 15 records of 43 colour groups; 128 lines of
        // 2550 pixels with a control byte per two pixels, 16 white records.
        {"GRAY8", 10, 300, 2595, 128 * (2 + 1274 + 2550) + 16 * 41},
        {"RGB24", 20, 300, 2595, 128 * (2 + 1274 + 3 * 2550) + 16 * 81},
        // 12.6 x 17.7 in: 42 records of 60 groups.
        {"GRAY8", 10, 600, 10122, 128 * (2 + 1274 + 2550) + 16 * 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " at " + std::to_string(c.dpi));
        testing::ModeFourJob job(30, c.format, c.formatId, c.dpi);
        ASSERT_TRUE(job.Ready());
        JobRecord record{};
        ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record, nullptr, 512), 1);
        EXPECT_EQ(record.startPageCapacity, 2820);
        EXPECT_EQ(record.endPageCapacity, c.endPage);
        PageSetup setup{};
        setup.paperCode = 1;
        setup.xResolution = setup.yResolution = 300;
        BandDescriptor told{};
        ASSERT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told, record.startPageCapacity), 1);
        EXPECT_EQ(setup.bandBufferSize, c.band);
    }
}

// Pixel pairs split by the literal rule, shifted a pixel each line: the
// most bytes a band's lines can take, in gray and in RGB.
uint8_t WorstGrayByte(int32_t, int32_t x, int32_t y) { return (x + 1 + y) / 2 % 2 ? 0x10 : 0x20; }
uint8_t WorstRgbByte(int32_t, int32_t x, int32_t y) { return (x / 3 + 1 + y) / 2 % 2 ? 0x10 : 0x20; }

// Bands of the worst content, the first after the top margin and the last
// after a gap of 23 bands and before the bottom margin, fit the band
// capacity written back.
TEST(PwgBandSequenceTest, WorstBandsFitTheBandCapacity) {
    PageSetup setup{};
    setup.paperCode = 1;
    setup.xResolution = setup.yResolution = 300;
    const testing::BandSequence sequence{"first and last", {0, 24}, {0, 24}};
    for (const JobShape& shape : {JobShape{10, 1, CUPS_CSPACE_SW}, JobShape{20, 3, CUPS_CSPACE_SRGB}}) {
        SCOPED_TRACE(shape.pixelBytes == 1 ? "gray" : "RGB");
        testing::ModeFourJob job(30, shape.pixelBytes == 1 ? "GRAY8" : "RGB24", shape.format, 300);
        ASSERT_TRUE(job.Ready());
        const auto fill = shape.pixelBytes == 1 ? &WorstGrayByte : &WorstRgbByte;
        testing::RunBandSequence(job, setup, 1, sequence, fill);
        const std::vector<PwgPage> read = ReadWithCups(job.Stream());
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(CountMismatches(read[0], 0, {50, 2450, 3200, shape.pixelBytes, {0, 24}, fill}), 0);
    }
}

// A page larger than the papers the job's capacities cover (a custom size):
// should no band come, its page end would write more than the job said a
// page end needs, so the page does not start and writes nothing, though the
// buffer would hold it; the job still ends. PWG raster, bitmaps and packets
// (whose page end codes the lines of its width).
TEST(PwgBandSequenceTest, PageEndBeyondTheCapacityIsRefused) {
    struct Case {
        int32_t emulation;
        const char* input;
        int32_t inputId;
        const char* output;
        int32_t outputId;
        int32_t dpi;
    };
    for (const Case& c : {Case{30, "GRAY8", 10, "GRAY8", 10, 300}, Case{1001, "RGB24", 20, "RGB24", 20, 300},
                          Case{201, "GRAY8", 10, "BLACK1", 0, 600}}) {
        SCOPED_TRACE(c.emulation);
        testing::ModeFourJob job(c.emulation, c.input, c.inputId, c.output, c.outputId, c.dpi);
        ASSERT_TRUE(job.Ready());
        JobRecord record{};
        ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record, nullptr, 512), 1);
        if (c.emulation == 30) {
            ASSERT_EQ(record.endPageCapacity, 2595);
        }
        PageSetup setup{};
        setup.paperCode = 256;
        setup.pageWidth = 12000;  // PWG: 79 records of 94 groups, 14931 bytes
        setup.pageHeight = 20000;
        setup.xResolution = setup.yResolution = c.dpi;
        BandDescriptor told{};
        const size_t before = job.Stream().size();
        EXPECT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told, 1 << 20), 0);
        EndPageRecord end{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end, nullptr, 1 << 20), 0);
        EXPECT_EQ(job.Stream().size(), before);
        EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr, nullptr, record.endJobCapacity), 1);
        const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(c.emulation, job.Stream());
        EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
        if (c.emulation == 30) {
            EXPECT_TRUE(ReadWithCups(job.Stream()).empty());
        }
    }
}

PageRecord SmallPage() {
    PageRecord page;
    page.xDpi = page.yDpi = 300;
    page.pageWidth = 40;
    page.pageHeight = 300;
    page.printableWidth = 30;
    page.printableHeight = 280;
    page.leftMargin = 5;
    page.topMargin = 8;
    page.rightMargin = 5;
    page.bottomMargin = 12;
    page.outputBitsPerPixel = 8;
    page.bandAreaWidth = 30;
    page.bandAreaHeight = 280;
    return page;
}

// Pages hold exactly the header's lines also with unequal margins, when the
// driver sends fewer bands, skips one, or sends one beyond the page or one
// above the lines written (refused: nothing written, the command fails).
TEST(FilterPwgTest, EveryPageHoldsTheHeadersHeight) {
    struct Case {
        const char* label;
        std::vector<int32_t> bands;
        std::vector<int32_t> written;  // of the bands, those taken
        int32_t topMargin;
        int32_t bottomMargin;
    };
    const Case cases[] = {
        {"all bands", {0, 1, 2}, {0, 1, 2}, 8, 12},
        {"equal margins", {0, 1, 2}, {0, 1, 2}, 10, 10},
        {"missing last band", {0, 1}, {0, 1}, 8, 12},
        {"missing middle band", {0, 2}, {0, 2}, 8, 12},
        {"no bands", {}, {}, 8, 12},
        {"extra band", {0, 1, 2, 3}, {0, 1, 2}, 8, 12},
        {"reverse", {2, 1, 0}, {2}, 8, 12},
        {"repeated", {0, 0, 1}, {0, 1}, 8, 12},
    };
    for (const Case& c : cases) {
        FilterPWG filter(kPwgEncoderSelector);
        testing::FilterOutput out(filter);
        PageRecord page = SmallPage();
        page.topMargin = c.topMargin;
        page.bottomMargin = c.bottomMargin;
        page.pageHeight = c.topMargin + 280 + c.bottomMargin;
        filter.GetBandGeometry(&page);
        std::vector<uint8_t> stream;
        auto take = [&] {
            const std::vector<uint8_t> bytes = out.Bytes();
            if (!filter.Failed()) stream.insert(stream.end(), bytes.begin(), bytes.end());
        };
        out.Begin();
        filter.StartJob(300, 300, nullptr);
        take();
        out.Begin();
        ASSERT_TRUE(filter.StartPage(&page));
        take();
        size_t next = 0;
        for (int32_t band : c.bands) {
            std::vector<uint8_t> data(30 * 128, static_cast<uint8_t>(0x40 + band));
            BandBlock block = testing::MakeBandBlock(data, 30, 128, 30, 8, 1);
            block.bandNumber = band;
            const bool taken = next < c.written.size() && c.written[next] == band;
            next += taken ? 1 : 0;
            out.Begin();
            EXPECT_EQ(filter.WriteBand(&page, &block), taken) << c.label << " band " << band;
            EXPECT_EQ(filter.Failed(), !taken) << c.label << " band " << band;
            if (!taken) {
                EXPECT_EQ(filter.BytesWritten(), 0) << c.label;
            }
            take();
        }
        out.Begin();
        EXPECT_TRUE(filter.EndPage(&page)) << c.label;
        take();

        const std::vector<PwgPage> read = ReadWithCups(stream);
        ASSERT_EQ(read.size(), 1u) << c.label;
        ASSERT_EQ(read[0].lines.size(), static_cast<size_t>(page.pageHeight)) << c.label;
        for (size_t y = 0; y < read[0].lines.size(); ++y) {
            const int64_t line = int64_t(y) - c.topMargin;
            const int32_t band = static_cast<int32_t>(line / 128);
            const bool inside = line >= 0 && line < 280 &&
                                std::find(c.written.begin(), c.written.end(), band) != c.written.end();
            EXPECT_EQ(read[0].lines[y][4], 0xFF) << c.label << " line " << y;
            EXPECT_EQ(read[0].lines[y][5], inside ? 0x40 + band : 0xFF) << c.label << " line " << y;
        }
    }
}

TEST(FilterPwgTest, OneBandPageHoldsBothMargins) {
    FilterPWG filter(kPwgEncoderSelector);
    testing::FilterOutput out(filter);
    PageRecord page = SmallPage();
    page.printableHeight = 100;
    page.pageHeight = 8 + 100 + 12;
    filter.GetBandGeometry(&page);
    out.Begin();
    ASSERT_TRUE(filter.StartPage(&page));
    std::vector<uint8_t> data(30 * 128, 0x40);
    BandBlock block = testing::MakeBandBlock(data, 30, 128, 30, 8, 1);
    out.Begin();
    ASSERT_TRUE(filter.WriteBand(&page, &block));
    // Eight white lines, 100 band lines, twelve white lines: three records.
    const std::vector<uint8_t> bytes = out.Bytes();
    const std::vector<uint8_t> expected = {7,  0x27, 0xFF,                          // top margin
                                           99, 0x04, 0xFF, 0x1D, 0x40, 0x04, 0xFF,  // band
                                           11, 0x27, 0xFF};                         // bottom
    EXPECT_EQ(bytes, expected);
}

TEST(FilterPwgTest, LinesOfABandAreCutToTheLineAndTheBuffer) {
    FilterPWG filter(kPwgEncoderSelector);
    testing::FilterOutput out(filter);
    PageRecord page = SmallPage();
    filter.GetBandGeometry(&page);
    out.Begin();
    ASSERT_TRUE(filter.StartPage(&page));
    // Rows longer than the page line, more lines than the buffer, and a
    // buffer shorter than the rows claim.
    std::vector<uint8_t> data(100 * 200, 0x40);
    BandBlock block = testing::MakeBandBlock(data, 100, 400, 100, 8, 1);
    out.Begin();
    EXPECT_TRUE(filter.WriteBand(&page, &block));
    EXPECT_FALSE(filter.Failed());
    EXPECT_GT(filter.BytesWritten(), 0);
}

TEST(FilterPwgTest, BandsWithoutDataWriteNothing) {
    FilterPWG filter(kPwgEncoderSelector);
    testing::FilterOutput out(filter);
    PageRecord page = SmallPage();
    filter.GetBandGeometry(&page);
    out.Begin();
    filter.StartPage(&page);
    BandBlock block;
    out.Begin();
    EXPECT_FALSE(filter.WriteBand(&page, &block));
    EXPECT_EQ(filter.BytesWritten(), 0);

    FilterPWG silent(0);  // another encoder selector writes no band data
    testing::FilterOutput silentOut(silent);
    silentOut.Begin();
    silent.StartPage(&page);
    std::vector<uint8_t> data(30 * 128, 0x40);
    block = testing::MakeBandBlock(data, 30, 128, 30, 8, 1);
    silentOut.Begin();
    EXPECT_TRUE(silent.WriteBand(&page, &block));
    EXPECT_TRUE(silent.EndPage(&page));
    EXPECT_EQ(silent.BytesWritten(), 0);
}

}  // namespace
}  // namespace tvra
