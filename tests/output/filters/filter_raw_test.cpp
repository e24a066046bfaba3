#include "output/filters/filter_raw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "output/filter_output.h"
#include "output/filters/band_sequence_job.h"
#include "output/filters/raw_bitmap.h"
#include "output/oracle/stream_oracle.h"
#include "output/page_record.h"
#include "support/temp_dir.h"
#include "tvra.h"

namespace tvra {
namespace {

uint32_t Little32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

TEST(FilterRawTest, WritesExactlyThePlanesAndNothingAtPageOrJobBoundaries) {
    FilterRAW filter(false);
    testing::FilterOutput out(filter);
    PageRecord page;
    page.outputBitsPerPixel = 1;

    out.Begin();
    EXPECT_TRUE(filter.StartJob(600, 600, nullptr));
    EXPECT_TRUE(filter.StartPage(&page));
    EXPECT_TRUE(out.Bytes().empty());

    std::vector<uint8_t> data(3 * 2 * 5 + 7);  // three planes, trailing bytes not written
    std::iota(data.begin(), data.end(), 0);
    BandBlock block = testing::MakeBandBlock(data, 40, 2, 5, 1, 3);
    out.Begin();
    EXPECT_TRUE(filter.WriteBand(&page, &block));
    EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(data.begin(), data.begin() + 30));

    out.Begin();
    EXPECT_TRUE(filter.EndPage(&page));
    EXPECT_TRUE(filter.EndJob(&page));
    EXPECT_TRUE(out.Bytes().empty());
}

TEST(FilterRawTest, PlanesBeyondTheBufferAreCut) {
    FilterRAW filter(false);
    testing::FilterOutput out(filter);
    PageRecord page;
    std::vector<uint8_t> data(25, 0x11);
    BandBlock block = testing::MakeBandBlock(data, 80, 2, 10, 8, 4);
    out.Begin();
    filter.WriteBand(&page, &block);
    EXPECT_EQ(out.Bytes().size(), 25u);
}

TEST(FilterRawTest, BandGeometryHasFourByteRows) {
    FilterRAW filter(false);
    PageRecord page;
    page.printableWidth = 4901;
    page.printableHeight = 300;
    page.outputBitsPerPixel = 24;
    page.banded = 0;
    filter.GetBandGeometry(&page);
    // The band area is the printable area in device dots.
    EXPECT_EQ(page.bandAreaWidth, 4901);
    EXPECT_EQ(page.bandAreaHeight, 300);
    EXPECT_EQ(page.bytesPerLine, 14704);  // 14703 rounded up to 4 bytes
    EXPECT_EQ(page.banded, 1);
    EXPECT_EQ(page.bandHeight, 128);
}

TEST(FilterRawTest, BitmapHeaderOfAPage) {
    FilterRAW filter(true);
    testing::FilterOutput out(filter);
    PageRecord page;  // 4900 x 6400 at 600 dpi, 128-line bands
    out.Begin();
    filter.StartPage(&page);
    const std::vector<uint8_t> h = out.Bytes();
    ASSERT_EQ(h.size(), 54u);
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    EXPECT_EQ(Little32(h, 2), 94080000u + 54);
    EXPECT_EQ(Little32(h, 10), 54u);
    EXPECT_EQ(Little32(h, 14), 40u);
    EXPECT_EQ(Little32(h, 18), 4900u);
    EXPECT_EQ(static_cast<int32_t>(Little32(h, 22)), -6400);
    EXPECT_EQ(h[26] | h[27] << 8, 1);
    EXPECT_EQ(h[28] | h[29] << 8, 24);
    EXPECT_EQ(Little32(h, 30), 0u);
    EXPECT_EQ(Little32(h, 34), 94080000u);
    EXPECT_EQ(Little32(h, 38), 23623u);
    EXPECT_EQ(Little32(h, 42), 23623u);
    EXPECT_EQ(Little32(h, 46), 0u);
    EXPECT_EQ(Little32(h, 50), 0u);
    EXPECT_EQ(page.outputBitsPerPixel, 24);
}

// A bitmap row is the header's stride whatever the band's rows: longer rows
// are cut to the row's pixels, shorter ones end white, then the padding.
TEST(FilterRawTest, BitmapRowsHoldTheHeadersStride) {
    struct Case {
        int32_t rowBytes;
        std::vector<uint8_t> row;  // of the bitmap: 3 pixels, padded to 12 bytes
    };
    const Case cases[] = {
        {9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}},
        {12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}},        // four bytes a pixel
        {3, {1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}},  // one byte a pixel
    };
    for (const Case& c : cases) {
        FilterRAW filter(true);
        testing::FilterOutput out(filter);
        PageRecord page;
        page.bandAreaWidth = 3;
        page.bandAreaHeight = 100;
        out.Begin();
        filter.StartPage(&page);
        const std::vector<uint8_t> h = out.Bytes();
        EXPECT_EQ(Little32(h, 34), 12u * 128);  // 9-byte rows padded to 12, whole bands
        EXPECT_EQ(static_cast<int32_t>(Little32(h, 22)), -128);
        std::vector<uint8_t> data(static_cast<size_t>(c.rowBytes) * 128);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % c.rowBytes + 1);
        BandBlock block = testing::MakeBandBlock(data, 3, 128, c.rowBytes, 8 * c.rowBytes / 3, 1);
        out.Begin();
        ASSERT_TRUE(filter.WriteBand(&page, &block)) << c.rowBytes;
        const std::vector<uint8_t> bytes = out.Bytes();
        ASSERT_EQ(bytes.size(), 12u * 128) << c.rowBytes;
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 12, bytes.end()), c.row) << c.rowBytes;
    }
}

TEST(FilterRawTest, NetpbmReadsARawBitmapPage) {
    FilterRAW filter(true);
    testing::FilterOutput out(filter);
    PageRecord page;
    page.bandAreaWidth = 3;
    page.bandAreaHeight = 200;
    std::vector<uint8_t> file;
    out.Begin();
    filter.StartPage(&page);
    file = out.Bytes();
    std::vector<uint8_t> data(9 * 128);
    std::iota(data.begin(), data.end(), 0);
    for (int32_t band = 0; band < 2; ++band) {
        BandBlock block = testing::MakeBandBlock(data, 3, 128, 9, 24, 1);
        block.bandNumber = band;
        out.Begin();
        filter.WriteBand(&page, &block);
        const std::vector<uint8_t> bytes = out.Bytes();
        file.insert(file.end(), bytes.begin(), bytes.end());
    }

    testing::TempDir dir;
    const std::string bmp = dir.Write("page.bmp", std::string(file.begin(), file.end()));
    const std::string pnm = dir.File("page.pnm");
    ASSERT_EQ(std::system(("bmptopnm '" + bmp + "' > '" + pnm + "' 2>/dev/null").c_str()), 0);
    std::ifstream in(pnm, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(image.substr(0, 13), "P6\n3 256\n255\n");
    // The first pixel: bytes 0, 1, 2 in blue, green, red order.
    EXPECT_EQ(image.substr(13, 3), std::string("\x02\x01\x00", 3));
}

// A page end that would write more rows than the job said a page end needs
// (a page larger than the papers covered) is refused up front and writes
// nothing; one within it is completed.
TEST(FilterRawTest, BitmapPageEndBeyondTheCapacityIsRefused) {
    const int64_t limit = BitmapEndPageCapacity(300, 300);
    struct Case {
        int32_t width;
        int32_t height;
        bool ended;
    };
    const int32_t within = static_cast<int32_t>(limit / 1000 / 128 * 128);  // rows of 1000 bytes
    for (const Case& c : {Case{333, within, true}, Case{333, within + 128, false}}) {
        FilterRAW filter(true);
        testing::FilterOutput out(filter, 64 << 20);
        out.Begin();
        filter.StartJob(300, 300, nullptr);
        PageRecord page;
        page.bandAreaWidth = c.width;  // 999 bytes, a stride of 1000
        page.bandAreaHeight = c.height;
        out.Begin();
        ASSERT_TRUE(filter.StartPage(&page));
        out.Begin();
        EXPECT_EQ(filter.EndPage(&page), c.ended) << c.height;
        EXPECT_EQ(filter.BytesWritten(), c.ended ? int64_t{1000} * c.height : 0) << c.height;
    }
}

// One page of a bitmap job decoded by bmptopnm: its P6 image, empty when
// bmptopnm fails or warns.
std::string DecodeBitmapPage(const std::vector<uint8_t>& file) {
    testing::TempDir dir;
    const std::string bmp = dir.Write("page.bmp", std::string(file.begin(), file.end()));
    const std::string pnm = dir.File("page.pnm");
    const std::string log = dir.File("log");
    if (std::system(("bmptopnm -quiet '" + bmp + "' > '" + pnm + "' 2> '" + log + "'").c_str()) != 0) return {};
    std::ifstream warnings(log);
    if (warnings.peek() != std::ifstream::traits_type::eof()) return {};
    std::ifstream in(pnm, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Byte x of bitmap line y of page `page` as the driver's bands carry it.
uint8_t BitmapByte(int32_t page, int32_t x, int32_t y) {
    return static_cast<uint8_t>(x * 7 + y * 3 + page * 101);
}

// Band sequences a driver sends to the bitmap emulation, through the exports
// with every buffer of exactly the capacity the library wrote back: each
// band lands in its rows or is refused (0, nothing written), a band may
// follow one skipped band, a page whose bands stopped early is completed
// white, and each page holds the rows its header declares, so bmptopnm
// reads both pages whole and the second page's header follows the first.
TEST(RawBitmapBandSequenceTest, EveryBandLandsInItsRowsOrIsRefused) {
    const testing::BandSequence sequences[] = {
        {"in order", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {"reverse", {4, 3, 2, 1, 0}, {1}},
        {"one skipped", {0, 2, 3, 4}, {0, 2, 3, 4}},
        {"two skipped, then filled", {0, 3, 1, 2, 4}, {0, 1, 2, 4}},
        {"first half", {0, 1}, {0, 1}},
        {"none", {}, {}},
        {"repeated", {0, 0, 1}, {0, 1}},
    };
    PageSetup setup{};
    setup.paperCode = 256;  // a band area of 301 x 640 dots: five bands
    setup.pageWidth = 401;
    setup.pageHeight = 740;
    setup.xResolution = setup.yResolution = 300;
    struct Format {
        const char* name;
        int32_t id;
        int32_t pixelBytes;
    };
    for (const Format& format : {Format{"RGB24", 20, 3}, Format{"GRAY8", 10, 1}}) {
        for (const testing::BandSequence& c : sequences) {
            SCOPED_TRACE(std::string(c.label) + ", " + format.name);
            testing::ModeFourJob job(1001, format.name, format.id, 300);
            ASSERT_TRUE(job.Ready());
            const testing::BandSequenceJob run = testing::RunBandSequence(job, setup, 2, c, BitmapByte);
            ASSERT_EQ(run.pageStarts.size(), 3u);

            const size_t stride = 904;  // 301 pixels of 3 bytes, padded
            for (int32_t p = 0; p < 2; ++p) {
                ASSERT_EQ(run.pageStarts[p + 1] - run.pageStarts[p], 54 + stride * 640) << "page " << p;
                const std::vector<uint8_t> file(job.Stream().begin() + static_cast<long>(run.pageStarts[p]),
                                                job.Stream().begin() + static_cast<long>(run.pageStarts[p + 1]));
                const std::string image = DecodeBitmapPage(file);
                ASSERT_EQ(image.substr(0, 15), "P6\n301 640\n255\n") << "page " << p;
                int mismatches = 0;
                for (int32_t y = 0; y < 640; ++y) {
                    const bool written =
                        std::find(c.written.begin(), c.written.end(), y / 128) != c.written.end();
                    for (int32_t x = 0; x < 3 * 301; ++x) {
                        // The file's bytes are blue, green, red: P6 turns each pixel round.
                        const int32_t fileByte = x / 3 * 3 + 2 - x % 3;
                        const uint8_t want = written && fileByte < 301 * format.pixelBytes
                                                 ? BitmapByte(p, fileByte, y)
                                                 : 0xFF;
                        mismatches += static_cast<uint8_t>(image[15 + static_cast<size_t>(y) * 903 + x]) != want;
                    }
                }
                EXPECT_EQ(mismatches, 0) << "page " << p;
            }
            const testing::StreamVerdict verdict =
                testing::StreamOracle::Instance().Check(1001, job.Stream(), &run.expected);
            EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
        }
    }
}

// What start job and start page write back: a page end's white rows for any
// paper of the table at the job's resolution, counted either way up as for
// every capacity written back before the page is known (12.6 x 17.7 in
// turned: rows of 5315 pixels in 30 bands at 300 dpi, of 10630 in 60 at
// 600); two bands of rows for a band command, so that a band may follow one
// the driver skipped.
TEST(RawBitmapBandSequenceTest, CapacitiesCoverWhatTheCommandsWrite) {
    struct Case {
        int32_t dpi;
        int32_t endPage;
    };
    for (const Case& c : {Case{300, 15948 * 30 * 128}, Case{600, 31892 * 60 * 128}}) {
        testing::ModeFourJob job(1001, "RGB24", 20, c.dpi);
        ASSERT_TRUE(job.Ready());
        JobRecord record{};
        ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record, nullptr, 512), 1);
        EXPECT_EQ(record.endPageCapacity, c.endPage) << c.dpi;
        PageSetup setup{};
        setup.paperCode = 9;  // A4: 4760 dots at 600 dpi, 2380 at 300
        setup.xResolution = setup.yResolution = c.dpi;
        BandDescriptor told{};
        ASSERT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told, record.startPageCapacity), 1);
        EXPECT_EQ(setup.bandBufferSize, 2 * 128 * 3 * (c.dpi == 300 ? 2380 : 4760)) << c.dpi;
    }
}

}  // namespace
}  // namespace tvra
