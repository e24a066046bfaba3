#include "output/filters/filter_raw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "output/filter_output.h"
#include "output/filters/raw_bitmap.h"
#include "output/page_record.h"
#include "support/temp_dir.h"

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

TEST(FilterRawTest, BitmapRowsArePaddedToTheStride) {
    FilterRAW filter(true);
    testing::FilterOutput out(filter);
    PageRecord page;
    page.bandAreaWidth = 3;
    page.bandAreaHeight = 100;
    out.Begin();
    filter.StartPage(&page);
    const std::vector<uint8_t> h = out.Bytes();
    EXPECT_EQ(Little32(h, 34), 12u * 128);  // 9-byte rows padded to 12, 128 lines
    EXPECT_EQ(static_cast<int32_t>(Little32(h, 22)), -128);

    std::vector<uint8_t> data(18, 0x55);
    BandBlock block = testing::MakeBandBlock(data, 3, 2, 9, 24, 1);
    out.Begin();
    filter.WriteBand(&page, &block);
    std::vector<uint8_t> row(9, 0x55);
    row.insert(row.end(), 3, 0);
    std::vector<uint8_t> expected = row;
    expected.insert(expected.end(), row.begin(), row.end());
    EXPECT_EQ(out.Bytes(), expected);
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

}  // namespace
}  // namespace tvra
