/*
 * Checks the job bytes, page records and band geometry of FilterORBX against fixed expected
 * values. OrbxJobRecorder wraps a filter, runs its commands and keeps what they write, so a test
 * can compare the whole stream at once. The geometry and mapping tests need no stream and read the
 * page record or the return value. An OrbxConfig picks the variant under test, and FixedPaperOrbx
 * replaces the paper lookup so that the width rules can be tried with chosen sizes.
 */
#include "output/filters/filter_orbx.h"

#include <gtest/gtest.h>

#include <string>

#include "output/compress/band_fixtures.h"
#include "output/compress/compression_scheme.h"
#include "output/filter_factory.h"
#include "output/filters/orbx_job_support.h"
#include "output/filters/orbx_stream_parser.h"

namespace tvra {
namespace {

using testing::OrbxJobRecorder;
using testing::OrbxTestBand;
using testing::ParseOrbxJob;

// The second value is the geometry mode, the one that BandGeometryByMode varies.
constexpr OrbxConfig kPlainLz{1, 1, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false};

// An ORBX filter with a fixed printable size, for the geometry rules, and
// access to the data-record writer.
class FixedPaperOrbx : public FilterORBX {
public:
    FixedPaperOrbx(const OrbxConfig& config, int32_t width, int32_t height)
        : FilterORBX(config), width_(width), height_(height) {}
    // Either pointer may be null, so a caller can ask for one size only. The page record is not
    // read.
    int32_t GetPaperInfo(PageRecord*, int32_t* width, int32_t* height) override {
        if (width) *width = width_;
        if (height) *height = height_;
        return 2;
    }
    using FilterORBX::WriteOrbxDataRecord;

private:
    int32_t width_;
    int32_t height_;
};

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(FilterOrbxTest, FactoryGivesOrbxToEveryEmulationWithoutALanguageOfItsOwn) {
    // 201 is absent from the list because it gives FilterORBXPacket. The ASSERT stops at the first
    // id that fails and prints it.
    for (const int32_t id : {0, 3, 130, 140, 141, 150, 151, 160, 161, 162, 163, 164, 165, 166, 200, 202, 203, 204, 205, 206, 230, 904}) {
        auto filter = CreateFilter(id);
        ASSERT_NE(dynamic_cast<FilterORBX*>(filter.get()), nullptr) << id;
    }
    // Schemes and layouts this build lacks, and languages of their own.
    for (const int32_t id : {300, 100}) {
        // An id without a filter gives a null pointer, so the result has to be tested before use.
        EXPECT_EQ(CreateFilter(id), nullptr) << id;
    }
    EXPECT_EQ(OrbxConfigFor(203)->scheme, OrbxConfigFor(202)->scheme);
    EXPECT_EQ(OrbxConfigFor(0)->generation, 1);
    EXPECT_EQ(OrbxConfigFor(0)->scheme, kSchemeAutoLZ);
}

TEST(FilterOrbxTest, JobWrapper) {
    FilterORBX filter(kPlainLz);
    OrbxJobRecorder job(filter);
    const std::string block1 = "@PJL SET COPIES=1\r\n";
    const std::string block2 = "@PJL SET X=2\r\n";
    const std::string comments = "@PJL COMMENT CV=x\r\n";
    JobHeaderInfo info;
    // The header info holds bare pointers, so the strings must live until StartJob has run.
    info.pjlBlock1 = reinterpret_cast<const uint8_t*>(block1.data());
    info.pjlBlock1Size = static_cast<int32_t>(block1.size());
    info.pjlBlock2 = reinterpret_cast<const uint8_t*>(block2.data());
    info.pjlBlock2Size = static_cast<int32_t>(block2.size());
    info.comments = reinterpret_cast<const uint8_t*>(comments.data());
    info.commentsLength = static_cast<int32_t>(comments.size());
    job.Run([&] { return filter.StartJob(600, 600, &info); });
    job.Run([&] { return filter.EndJob(nullptr); });
    // The RGBCOLOR line sits between the two PJL blocks, and the comments come last before the
    // language switch. EndJob adds the 0x09 byte and the closing escape sequence.
    EXPECT_EQ(job.stream(), Bytes("\x1b%-12345X" + block1 + "@PJL SET RGBCOLOR=USERDEFINED\r\n" + block2 +
                                  comments + "@PJL ENTER LANGUAGE = ORBX\r\n\x09\x1b%-12345X"));

    // A comment block of 432 bytes or more is left out.
    const std::string longComments(432, 'c');
    JobHeaderInfo onlyComments;
    onlyComments.comments = reinterpret_cast<const uint8_t*>(longComments.data());
    onlyComments.commentsLength = 432;
    OrbxJobRecorder second(filter);
    second.Run([&] { return filter.StartJob(600, 600, &onlyComments); });
    // With no PJL blocks the RGBCOLOR line is missing too, and only the frame remains.
    EXPECT_EQ(second.stream(), Bytes("\x1b%-12345X@PJL ENTER LANGUAGE = ORBX\r\n"));
}

TEST(FilterOrbxTest, PageRecordBytes) {
    struct Case {
        int32_t xDpi, yDpi, copies, orientation, mediaSource, pageWidth, pageHeight;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        // A4 at 600 dpi, two copies: sizes at 300 dpi, media 2 -> 5.
        {600, 600, 2, 0, 2, 4960, 7014,
         {0x00, 6, 0x00, 0x02, 2, 0x09, 0xB0, 0x0D, 0xB3, 5, 0, 7, 8, 9, 3, 1, 6}},
        // 1200 x 600: the width divides by 4 with its remainder rounded up; turned.
        {1200, 600, 1, 1, 9, 9921, 7015,
         {0x05, 0x01, 0x00, 6, 0x00, 0x01, 2, 0x09, 0xB1, 0x0D, 0xB4, 1, 0, 7, 8, 9, 3, 1, 12}},
    };
    // Sizes go out high byte first: 4960 dots at 600 dpi become 2480, 0x09B0. At 1200 dpi 9921 / 4
    // = 2480.25 goes up to 2481, 0x09B1, and 7015 / 2 goes up to 3508, 0x0DB4. Media source 9
    // gives code 1, as 0 and 3 do.
    for (const Case& c : cases) {
        FilterORBX filter({3, 3, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false});
        OrbxJobRecorder job(filter);
        PageRecord page;
        page.xDpi = c.xDpi;
        page.yDpi = c.yDpi;
        page.copies = c.copies;
        page.orientation = c.orientation;
        page.paperCode = 9;  // A4
        page.mediaSource = c.mediaSource;
        page.pageWidth = c.pageWidth;
        page.pageHeight = c.pageHeight;
        // 0x109 is cut to its low byte and comes out as 9.
        page.passThrough = {7, 8, 0x109};
        page.outputBitsPerPixel = 1;
        job.Run([&] { return filter.StartPage(&page); });
        EXPECT_EQ(job.stream(), c.expected) << c.xDpi;
    }
}

TEST(FilterOrbxTest, BandGeometryByMode) {
    struct Case {
        int32_t mode, printableWidth, bitsPerPixel, xDpi, yDpi;
        int32_t bandWidth, bytesPerLine, bandHeight;
    };
    // Mode 3 rounds up to a multiple of 128: 4760 becomes 38 x 128 = 4864. Mode 4 takes the next
    // multiple of 512 above the width, even if the width is one already: 4607 gives 4608, but 4608
    // gives 5120. A line has bandWidth x bitsPerPixel / 8 bytes, so 4960 dots at 2 bits make 1240.
    // Bands have 64 lines at 300 dpi and 128 at 600 and 1200.
    const Case cases[] = {
        {3, 4760, 1, 600, 600, 4864, 608, 128},  {2, 4960, 1, 600, 600, 5056, 632, 128},
        {4, 4608, 1, 600, 600, 5120, 640, 128},  {4, 4607, 1, 600, 600, 4608, 576, 128},
        {1, 4760, 2, 600, 600, 4960, 1240, 128}, {1, 2000, 1, 300, 300, 2464, 308, 64},
        {1, 9000, 1, 1200, 1200, 9920, 1240, 128}, {5, 4761, 1, 600, 600, 4768, 596, 128},
        {3, 2380, 2, 600, 600, 2432, 608, 128},
    };
    for (const Case& c : cases) {
        FixedPaperOrbx filter({1, c.mode, kSchemeAutoLZ, kOrbxRecordPlain, false, false, false},
                              c.printableWidth, 7000);
        PageRecord page;
        page.xDpi = c.xDpi;
        page.yDpi = c.yDpi;
        page.outputBitsPerPixel = c.bitsPerPixel;
        // Starts at 0 so that the 1 checked below must come from GetBandGeometry.
        page.banded = 0;
        filter.GetBandGeometry(&page);
        EXPECT_EQ(page.bandAreaWidth, c.bandWidth) << c.mode << " " << c.printableWidth;
        EXPECT_EQ(page.bytesPerLine, c.bytesPerLine) << c.mode << " " << c.printableWidth;
        EXPECT_EQ(page.bandHeight, c.bandHeight) << c.mode;
        EXPECT_EQ(page.bandAreaHeight, 7000);
        EXPECT_EQ(page.banded, 1);
    }
}

TEST(FilterOrbxTest, DataRecordsAndMediaCodes) {
    FixedPaperOrbx filter(kPlainLz, 100, 100);
    const std::vector<uint8_t> four{1, 2, 3, 4};
    struct Case {
        int32_t id;
        size_t length;
        std::vector<uint8_t> head;
    };
    // The short form has one byte for the id and one for the length. If either needs more, both
    // are widened: id 300, 0x012C, makes even a length of 4 take four bytes. The 0x16 is the 22
    // passed as the second argument. A record without data is its head alone.
    const Case cases[] = {
        {16, 4, {0x14, 0x10, 0x16, 0x04}},
        {300, 4, {0x15, 0x01, 0x2C, 0x16, 0x00, 0x00, 0x00, 0x04}},
        {16, 300, {0x15, 0x00, 0x10, 0x16, 0x00, 0x00, 0x01, 0x2C}},
        {16, 0, {0x14, 0x10, 0x16, 0x00}},
    };
    for (const Case& c : cases) {
        OrbxJobRecorder job(filter);
        const std::vector<uint8_t> data(c.length, 0x5A);
        job.Run([&] {
            filter.WriteOrbxDataRecord(c.id, 22, data);
            return true;
        });
        std::vector<uint8_t> expected = c.head;
        expected.insert(expected.end(), data.begin(), data.end());
        EXPECT_EQ(job.stream(), expected) << c.id << " " << c.length;
    }
    // Sources 3 and 0 share the fallback code 1; the other four have distinct codes.
    const std::pair<int32_t, int32_t> media[] = {{1, 4}, {2, 5}, {4, 2}, {6, 3}, {3, 1}, {0, 1}};
    for (const auto& [source, code] : media) {
        EXPECT_EQ(filter.MapMediaSource(0, source), code) << source;
    }
    // A first argument of 1 turns the mapping off, and the source passes through unchanged.
    EXPECT_EQ(filter.MapMediaSource(1, 3), 3);
}

}  // namespace
}  // namespace tvra
