#include "output/filters/filter_pwg.h"

#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "output/filter_output.h"
#include "output/page_record.h"
#include "output/print_format_driver.h"
#include "support/temp_dir.h"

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
        int mismatches = 0;
        for (int32_t y = 0; y < 1169; ++y) {
            for (int32_t x = 0; x < 826 * shape.pixelBytes; ++x) {
                const bool inside = y >= 16 && y < 16 + 1137 && x >= 16 * shape.pixelBytes &&
                                    x < (16 + 794) * shape.pixelBytes;
                const uint8_t expected =
                    inside ? BandByte(p, x - 16 * shape.pixelBytes, y - 16) : 0xFF;
                if (read[p].lines[y][x] != expected && ++mismatches < 5) {
                    ADD_FAILURE() << "page " << p << " line " << y << " byte " << x;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(GrayAndRgb, PwgJobTest,
                         ::testing::Values(JobShape{10, 1, CUPS_CSPACE_SW},
                                           JobShape{20, 3, CUPS_CSPACE_SRGB}));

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
// driver sends fewer bands or a band beyond the page.
TEST(FilterPwgTest, EveryPageHoldsTheHeadersHeight) {
    struct Case {
        const char* label;
        std::vector<int32_t> bands;
        int32_t topMargin;
        int32_t bottomMargin;
    };
    const Case cases[] = {
        {"all bands", {0, 1, 2}, 8, 12},
        {"equal margins", {0, 1, 2}, 10, 10},
        {"missing last band", {0, 1}, 8, 12},
        {"no bands", {}, 8, 12},
        {"extra band", {0, 1, 2, 3}, 8, 12},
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
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        };
        out.Begin();
        filter.StartJob(300, 300, nullptr);
        take();
        out.Begin();
        ASSERT_TRUE(filter.StartPage(&page));
        take();
        std::vector<uint8_t> data(30 * 128, 0x40);
        for (int32_t band : c.bands) {
            BandBlock block = testing::MakeBandBlock(data, 30, 128, 30, 8, 1);
            block.bandNumber = band;
            out.Begin();
            EXPECT_TRUE(filter.WriteBand(&page, &block));
            take();
            EXPECT_FALSE(filter.Failed());
        }
        out.Begin();
        filter.EndPage(&page);
        take();

        const std::vector<PwgPage> read = ReadWithCups(stream);
        ASSERT_EQ(read.size(), 1u) << c.label;
        ASSERT_EQ(read[0].lines.size(), static_cast<size_t>(page.pageHeight)) << c.label;
        const size_t sent = c.bands.size() >= 3 ? 280 : c.bands.size() * 128;
        for (size_t y = 0; y < read[0].lines.size(); ++y) {
            const bool inside = y >= size_t(c.topMargin) && y < c.topMargin + sent;
            EXPECT_EQ(read[0].lines[y][4], 0xFF) << c.label << " line " << y;
            EXPECT_EQ(read[0].lines[y][5], inside ? 0x40 : 0xFF) << c.label << " line " << y;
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
