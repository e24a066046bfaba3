// Whole jobs through the exported functions in processing mode 4: the
// driver's bands come out as the emulation's printer stream.
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dump_folder.h"
#include "output/mode_four_job.h"
#include "support/temp_dir.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

// A job of A4 pages at 100 dpi: bands enough for the page's 1137 printable
// lines, byte x of page line y of page p being fill(p, x, y).
class ModeFourJob : public testing::ModeFourJob {
public:
    ModeFourJob(int32_t emulation, const std::string& format)
        : testing::ModeFourJob(emulation, format, format == "GRAY8" ? 10 : 20, 100) {}

    template <typename Fill>
    bool Run(int32_t pages, Fill fill, const JobBlock* pjl = nullptr) {
        auto bandCount = [](const BandDescriptor& told) { return (1137 + told.lines - 1) / told.lines; };
        auto makeBand = [&](int32_t p, int32_t n, const BandDescriptor& told) {
            Bytes data(static_cast<size_t>(told.bufferSize));
            for (int32_t y = 0; y < told.lines; ++y) {
                for (int32_t x = 0; x < told.bytesPerLine; ++x) {
                    data[static_cast<size_t>(y) * told.bytesPerLine + x] = fill(p, x, n * told.lines + y);
                }
            }
            return data;
        };
        return testing::ModeFourJob::Run(pages, bandCount, makeBand, pjl);
    }
};

uint8_t Pattern(int32_t page, int32_t x, int32_t y) {
    return static_cast<uint8_t>(x / 3 + (y / 5) * 11 + page * 29);
}

TEST(PrintJobTest, PwgJobReadsBackWithLibcups) {
    for (const auto& [format, pixelBytes] : {std::pair{"GRAY8", 1}, std::pair{"RGB24", 3}}) {
        ModeFourJob job(30, format);
        ASSERT_TRUE(job.Ready()) << format;
        ASSERT_TRUE(job.Run(3, Pattern)) << format;

        testing::TempDir dir;
        const std::string path =
            dir.Write("job.pwg", std::string(job.Stream().begin(), job.Stream().end()));
        const int fd = ::open(path.c_str(), O_RDONLY);
        cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
        ASSERT_NE(raster, nullptr);
        cups_page_header2_t header;
        int32_t pages = 0;
        while (cupsRasterReadHeader2(raster, &header)) {
            EXPECT_EQ(header.cupsWidth, 826u);
            EXPECT_EQ(header.cupsHeight, 1169u);
            EXPECT_EQ(header.cupsBitsPerPixel, 8u * pixelBytes);
            Bytes line(header.cupsBytesPerLine);
            int mismatches = 0;
            for (int32_t y = 0; y < 1169; ++y) {
                ASSERT_EQ(cupsRasterReadPixels(raster, line.data(), header.cupsBytesPerLine),
                          header.cupsBytesPerLine);
                for (int32_t x = 0; x < 826 * pixelBytes; ++x) {
                    const bool inside = y >= 16 && y < 16 + 1137 && x >= 16 * pixelBytes &&
                                        x < (16 + 794) * pixelBytes;
                    const uint8_t expected =
                        inside ? Pattern(pages, x - 16 * pixelBytes, y - 16) : 0xFF;
                    mismatches += line[x] != expected;
                }
            }
            EXPECT_EQ(mismatches, 0) << format << " page " << pages;
            ++pages;
        }
        EXPECT_EQ(pages, 3) << format;
        cupsRasterClose(raster);
        ::close(fd);
    }
}

// Starts a job and a page of `setup` on `job`, sized for its bands.
bool StartJobAndPage(testing::ModeFourJob& job, PageSetup& setup, BandDescriptor& told) {
    JobRecord record{};
    if (job.Command(TVRA_OUTPUT_START_JOB, &record) != 1) return false;
    job.GrowBuffer(record.startPageCapacity);
    if (job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told) != 1) return false;
    job.GrowBuffer(setup.bandBufferSize);
    return true;
}

// Letter at a raster of 300 dpi under a conversion at 600: the page header
// gives the resolution of the pixels the page carries.
TEST(PrintJobTest, PwgHeaderStatesTheRasterResolution) {
    testing::ModeFourJob job(30, "GRAY8", 10, 600);
    ASSERT_TRUE(job.Ready());
    PageSetup setup{};
    setup.paperCode = 1;
    setup.xResolution = setup.yResolution = 300;
    setup.copies = 1;
    BandDescriptor told{};
    ASSERT_TRUE(StartJobAndPage(job, setup, told));
    EXPECT_EQ(told.width, 2450);  // the printable width in raster pixels
    Bytes data(static_cast<size_t>(told.bufferSize), 0x40);
    ASSERT_EQ(job.WriteBand(told, 0, data), 1);
    EndPageRecord end{};
    ASSERT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end), 1);
    ASSERT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1);

    testing::TempDir dir;
    const std::string path = dir.Write("job.pwg", std::string(job.Stream().begin(), job.Stream().end()));
    const int fd = ::open(path.c_str(), O_RDONLY);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    ASSERT_NE(raster, nullptr);
    cups_page_header2_t header;
    ASSERT_TRUE(cupsRasterReadHeader2(raster, &header));
    EXPECT_EQ(header.cupsWidth, 2550u);
    EXPECT_EQ(header.cupsHeight, 3300u);
    EXPECT_EQ(header.HWResolution[0], 300u);
    EXPECT_EQ(header.HWResolution[1], 300u);
    Bytes line(header.cupsBytesPerLine);
    int32_t gray = 0;
    for (uint32_t y = 0; y < header.cupsHeight; ++y) {
        ASSERT_EQ(cupsRasterReadPixels(raster, line.data(), header.cupsBytesPerLine),
                  header.cupsBytesPerLine);
        gray += line[1000] == 0x40;
    }
    EXPECT_EQ(gray, 128);  // the band, below the top margin
    EXPECT_FALSE(cupsRasterReadHeader2(raster, &header));
    cupsRasterClose(raster);
    ::close(fd);
}

// Raw bands halftoned from 300 to 600 dpi: a printable width of 64 dots
// reaches the driver as 32 pixels and comes back as 64 dots (8-byte rows),
// the band area being scaled to the driver's resolution once.
TEST(PrintJobTest, RawBandAreaIsScaledOnce) {
    testing::ModeFourJob job(1000, "GRAY8", 10, "BLACK1", 0, 600);
    ASSERT_TRUE(job.Ready());
    PageSetup setup{};
    setup.paperCode = 256;  // custom: margins of 100 dots at 600 dpi
    setup.pageWidth = 264;
    setup.pageHeight = 456;
    setup.xResolution = setup.yResolution = 300;
    BandDescriptor told{};
    ASSERT_TRUE(StartJobAndPage(job, setup, told));
    EXPECT_EQ(told.width, 32);
    EXPECT_EQ(told.lines - told.contextAbove - told.contextBelow, 64);
    EXPECT_EQ(setup.bandAreaLines, 128);
    for (const int32_t n : {0, 1, 2}) {
        Bytes data(static_cast<size_t>(told.bufferSize), 0x00);
        EXPECT_EQ(job.WriteBand(told, n, data), n < 2 ? 1 : 0) << n;
    }
    EndPageRecord end{};
    ASSERT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end), 1);
    ASSERT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1);
    EXPECT_EQ(job.Stream().size(), 2u * 128 * 8);
}

TEST(PrintJobTest, RawJobsCarryTheBands) {
    ModeFourJob raw(1000, "GRAY8");
    ASSERT_TRUE(raw.Ready());
    ASSERT_TRUE(raw.Run(2, Pattern));
    EXPECT_EQ(raw.Stream(), raw.BandBytes());

    ModeFourJob bitmap(1001, "RGB24");
    ASSERT_TRUE(bitmap.Ready());
    bitmap.exactBuffers = true;  // the page end's buffer is for the page end only
    ASSERT_TRUE(bitmap.Run(2, Pattern));
    // Per page a bitmap header and every row it declares (the bitmap is in
    // device dots: rows past the bands sent come out white), padded to 4
    // bytes.
    const size_t stride = (static_cast<size_t>(bitmap.Width()) * 3 + 3) / 4 * 4;
    const size_t rows = static_cast<size_t>(bitmap.bandAreaLines);
    EXPECT_EQ(bitmap.Stream().size(), 2 * (54 + stride * rows));
    EXPECT_EQ(bitmap.Stream()[0], 'B');
    EXPECT_EQ(bitmap.Stream()[54 + stride * rows], 'B');
}

TEST(PrintJobTest, DumpJobWritesOnlyTheDumpFiles) {
    testing::TempDir dir;
    platform::SetDumpFolderForTesting(dir.File("GDIRAW"));
    ModeFourJob job(1002, "GRAY8");
    ASSERT_TRUE(job.Ready());
    const std::string pjl = "@PJL COMMENT DOCNAME=\"job\"\r\n";
    const JobBlock block{static_cast<int32_t>(pjl.size()),
                         reinterpret_cast<const uint8_t*>(pjl.data())};
    ASSERT_TRUE(job.Run(2, Pattern, &block));
    platform::SetDumpFolderForTesting({});
    EXPECT_TRUE(job.Stream().empty());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("GDIRAW"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("job.000", 0) == 0) << name;
        ++files;
    }
    EXPECT_EQ(files, 4);
}

}  // namespace
}  // namespace tvra
