/*
 * Drives FilterPCL6 through jobs and checks its PCL XL output in two ways: short pieces against
 * literal bytes, and whole jobs by reading the stream back and comparing its images with the
 * source bands. The order of calls is StartJob, StartPage, bands, EndPage, EndJob, and a band
 * outside a page is refused. MakePage must come before MakeBandData and MakeBlock, which take
 * their sizes from the page record. Pcl6Job then runs the commands and gathers their bytes in one
 * stream. Run-length and delta-row images must match exactly, while JPEG ones need only come
 * close.
 */
#include "output/filters/filter_pcl6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/compress/jpeg/jpeg_judge.h"
#include "output/filter_output.h"
#include "output/oracle/pclxl_stream_reader.h"
#include "output/page_record.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::FilterOutput;

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// An empty needle is found in any output that is not empty, so a case that expects no particular
// bytes still checks that something was written.
bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// A page of `width` x `height` dots at 600 dpi in `format` (10 gray, 20 RGB
// and their object-plane forms 80 and 98), its geometry from the filter.
PageRecord MakePage(FilterPCL6& filter, int32_t width, int32_t height, int32_t format) {
    PageRecord page;
    ResetPageRecord(page);
    page.outputFormat = format;
    page.outputBitsPerPixel = (format == 10 || format == 80) ? 8 : 24;
    page.bandAreaWidth = width;
    page.printableWidth = width;
    page.bandAreaHeight = height;
    page.printableHeight = height;
    page.paperCode = 9;
    // The call needs the size and depth set above and may widen the page: 203 RGB pixels are 609
    // bytes, padded to 612, so the width becomes 204. Later code must use the record's width, not
    // the argument.
    filter.GetBandGeometry(&page);
    return page;
}

// Drives one filter through a job, command by command, and keeps the stream.
class Pcl6Job {
public:
    // out_ is built from filter, which works because filter is declared first: members are
    // initialised in the order of their declaration.
    Pcl6Job(bool pageBitmap, Pcl6Compression compression) : filter(pageBitmap, compression), out_(filter) {}

    template <typename Command>
    Bytes Do(Command command) {
        // Begin starts a fresh output, so the returned bytes are those of this command alone,
        // while stream grows over the whole job.
        out_.Begin();
        last = command();
        const Bytes bytes = out_.Bytes();
        // Kept apart from the return value because the two can differ: a band without data returns
        // false yet sets no failure mark.
        failed = filter.Failed();
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        return bytes;
    }
    void Start(PageRecord& page) {
        Do([&] { return filter.StartJob(600, 600, nullptr); });
        Do([&] { return filter.StartPage(&page); });
    }
    void Finish(PageRecord& page) {
        Do([&] { return filter.EndPage(&page); });
        Do([&] { return filter.EndJob(&page); });
    }
    Bytes Band(PageRecord& page, BandBlock& block) {
        return Do([&] { return filter.WriteBand(&page, &block); });
    }

    FilterPCL6 filter;
    Bytes stream;
    bool last = false;
    bool failed = false;

private:
    FilterOutput out_;
};

// A band of `lines` rows of the page's line, each pixel byte from `value`.
Bytes MakeBandData(const PageRecord& page, int32_t lines, int32_t planeLines, uint8_t (*value)(int32_t, int32_t)) {
    const int32_t rowBytes = page.bytesPerLine;
    // The object plane follows the pixel rows without a gap, one byte a pixel and bandAreaWidth
    // bytes a line. Bytes that neither loop writes stay 0xFF, which is white.
    Bytes data(static_cast<size_t>(rowBytes) * lines + static_cast<size_t>(page.bandAreaWidth) * planeLines, 0xFF);
    const int32_t pixelBytes = page.outputBitsPerPixel / 8;
    for (int32_t y = 0; y < lines; ++y) {
        // x counts bytes, not pixels, so a pattern takes three steps for each RGB pixel.
        for (int32_t x = 0; x < page.bandAreaWidth * pixelBytes; ++x) {
            data[static_cast<size_t>(y) * rowBytes + x] = value(x, y);
        }
    }
    for (int32_t y = 0; y < planeLines; ++y) {
        for (int32_t x = 0; x < page.bandAreaWidth; ++x) {
            data[static_cast<size_t>(rowBytes) * lines + static_cast<size_t>(y) * page.bandAreaWidth + x] =
                static_cast<uint8_t>((x / 7 + y) % 3);
        }
    }
    return data;
}

BandBlock MakeBlock(const PageRecord& page, Bytes& data, int32_t lines, int32_t format, int32_t number) {
    BandBlock block = testing::MakeBandBlock(data, page.bandAreaWidth, lines, page.bytesPerLine,
                                             page.outputBitsPerPixel, 1);
    block.format = format;
    block.bandNumber = number;
    block.firstDeviceLine = number * page.bandHeight;
    return block;
}

// Runs of five equal bytes over three equal lines, with hard edges between 0 and 255.
uint8_t TextLike(int32_t x, int32_t y) { return ((x / 5 + y / 3) % 4 == 0) ? 0 : 255; }
// Values past 255 wrap to 0 on wide RGB lines, an edge that a lossless method has to keep.
uint8_t Ramp(int32_t x, int32_t y) { return static_cast<uint8_t>((x + 2 * y) / 3); }
// For the bands used here the value is at most 40 + 82 + 40 = 162, so it does not wrap. A wrap
// would put a hard edge in the picture and lower the quality that the JPEG comparison measures.
uint8_t Smooth(int32_t x, int32_t y) { return static_cast<uint8_t>(40 + (x / 3 + y) / 4 + x % 3 * 20); }
// The factors are unsigned, so the products wrap instead of overflowing a signed integer.
uint8_t Noise(int32_t x, int32_t y) { return static_cast<uint8_t>((x * 2654435761u + y * 40503u) >> 13); }

testing::PclXlJob ReadJob(const Bytes& stream) {
    std::string why;
    std::optional<testing::PclXlJob> job = testing::ReadPclXlJob(stream, why);
    EXPECT_TRUE(job.has_value()) << why;
    // After a parse failure the callers get an empty job, so they meet a missing page and not an
    // empty optional.
    return job.value_or(testing::PclXlJob{});
}

// The band's pixel rows as the image holds them (padded to 4).
void ExpectImageIsBand(const testing::PclXlImage& image, const Bytes& data, const PageRecord& page,
                       int32_t lines) {
    // Padding counts in the size check only; the rows are compared up to their last pixel byte.
    const size_t pixels = static_cast<size_t>(page.bandAreaWidth) * image.pixelBytes;
    ASSERT_EQ(image.rows.size(), static_cast<size_t>(page.bytesPerLine) * lines);
    for (int32_t y = 0; y < lines; ++y) {
        const auto row = data.begin() + static_cast<long>(y) * page.bytesPerLine;
        ASSERT_TRUE(std::equal(row, row + static_cast<long>(pixels),
                               image.rows.begin() + static_cast<long>(y) * page.bytesPerLine))
            << "line " << y;
    }
}

TEST(FilterPcl6JobTest, JobWithoutHeaderInfoHasOnlyTheFrame) {
    for (const bool pageBitmap : {false, true}) {
        FilterPCL6 filter(pageBitmap, Pcl6Compression::kDeltaRow);
        FilterOutput out(filter);
        out.Begin();
        ASSERT_TRUE(filter.StartJob(600, 300, nullptr));
        std::string expected = "\x1b%-12345X";
        if (pageBitmap) expected += "@PJL SET PAGEBITMAP = ON\r\n";
        expected += "@PJL ENTER LANGUAGE = PCLXL\r\n) HP-PCL XL;2;1;Comment ";
        expected += kPcl6Notice;
        expected += "  \n";
        // The two resolutions differ so that their order shows: 600 is 0x0258 and 300 is 0x012C,
        // low byte first, as the ')' that opens the stream header announces.
        const Bytes session = {0xD1, 0x58, 0x02, 0x2C, 0x01, 0xF8, 0x89, 0xC0, 0, 0xF8, 0x86, 0xC0, 2,
                               0xF8, 0x8F, 0x41, 0xC0, 0, 0xF8, 0x88, 0xC0, 1, 0xF8, 0x82, 0x48};
        expected.append(session.begin(), session.end());
        EXPECT_EQ(Text(out.Bytes()), expected);
    }
}

TEST(FilterPcl6JobTest, CommentBlockGoesOnlyWhenTheStartFits) {
    const std::string pjl1 = "@PJL SET RESOLUTION=600\r\n";
    const std::string pjl2(600, 'b');
    struct Case {
        int32_t commentLength;
        bool written;
    };
    // With both PJL blocks, the page-bitmap line and the overlay's framing
    // 256 bytes are left of the 512.
    for (const Case c : {Case{100, true}, Case{256, true}, Case{257, false}, Case{341, false},
                         Case{342, false}}) {
        FilterPCL6 filter(true, Pcl6Compression::kJpeg);
        // The capacity is the two PJL blocks, the 100 bytes of overlay data and 512 bytes for
        // everything else.
        FilterOutput out(filter, 512 + static_cast<int32_t>(pjl1.size() + pjl2.size()) + 100);
        const std::string comments(static_cast<size_t>(c.commentLength), 'c');
        JobHeaderInfo info;
        info.pjlBlock1 = reinterpret_cast<const uint8_t*>(pjl1.data());
        info.pjlBlock1Size = static_cast<int32_t>(pjl1.size());
        info.pjlBlock2 = reinterpret_cast<const uint8_t*>(pjl2.data());
        info.pjlBlock2Size = static_cast<int32_t>(pjl2.size());
        info.comments = reinterpret_cast<const uint8_t*>(comments.data());
        info.commentsLength = c.commentLength;
        const Bytes overlay(100, 0x33);
        // One Begin covers both calls, so they share a buffer. A comment that took too much of it
        // would leave no room for the overlay.
        out.Begin();
        ASSERT_TRUE(filter.StartJob(600, 600, &info));
        ASSERT_TRUE(filter.WriteOverlay(overlay.data(), static_cast<int32_t>(overlay.size())));
        // Leaving the comment out is no failure; the job goes on without it.
        EXPECT_FALSE(filter.Failed()) << c.commentLength;
        const std::string text = Text(out.Bytes());
        EXPECT_NE(text.find(pjl1 + "@PJL SET RGBCOLOR=USERDEFINED\r\n" + pjl2), std::string::npos);
        EXPECT_EQ(text.find(comments) != std::string::npos, c.written) << c.commentLength;
    }
}

TEST(FilterPcl6JobTest, OverlayIsAStreamThatPagesExecute) {
    FilterPCL6 filter(false, Pcl6Compression::kByFormat);
    FilterOutput out(filter);
    out.Begin();
    // Null data and a length of zero are both refused, and nothing is written for them.
    EXPECT_FALSE(filter.WriteOverlay(nullptr, 4));
    const uint8_t one = 1;
    EXPECT_FALSE(filter.WriteOverlay(&one, 0));
    EXPECT_TRUE(out.Bytes().empty());

    Bytes stream;
    // Moves the bytes written so far to stream and starts a fresh output, so the next check sees
    // the following command only.
    auto take = [&] {
        const Bytes b = out.Bytes();
        stream.insert(stream.end(), b.begin(), b.end());
        out.Begin();
    };
    ASSERT_TRUE(filter.StartJob(600, 600, nullptr));
    const Bytes overlay(40, 0x42);
    ASSERT_TRUE(filter.WriteOverlay(overlay.data(), 40));
    EXPECT_TRUE(Contains(out.Bytes(), overlay));
    take();
    PageRecord page = MakePage(filter, 64, 64, 10);
    // Must be set before StartPage, which writes the call to the overlay by its name. In the bytes
    // below, 7 and 0 are the length of that name, low byte first.
    page.useOverlay = 1;
    ASSERT_TRUE(filter.StartPage(&page));
    EXPECT_TRUE(Contains(out.Bytes(), {0x61, 0xC8, 0xC1, 7, 0, 'O', 'v', 'e', 'r', 'l', 'a', 'y', 0xF8, 0x8B, 0x5E, 0x60}));
    take();
    filter.EndPage(&page);
    take();
    filter.EndJob(&page);
    take();
    const testing::PclXlJob job = ReadJob(stream);
    EXPECT_TRUE(job.overlay);
    EXPECT_EQ(job.pages.size(), 1u);
}

// Each case changes one page record and looks at what StartPage writes for it. With duplexMode 1
// the side attribute 0x35 is written when passThrough[0] is 1 but not when it is 2. Mode 2 takes
// its value from passThrough[1], and mode 255 writes no simplex attribute.
TEST(FilterPcl6JobTest, PageMediaAndDuplex) {
    struct Case {
        const char* name;
        void (*set)(PageRecord&);
        Bytes present;
        Bytes absent;
    };
    // A value stands before the attribute it belongs to. Paper code 9 is mapped to 2 and source 1
    // to 4. The custom size is cut down, not rounded: 4960 x 254 / 600 = 2099.7 gives 2099,
    // 0x0833, and 7016 gives 2970, 0x0B9A. With the index flag, source 263 goes out as its low
    // byte, 7.
    const Case cases[] = {
        {"A4 by its paper code, tray 1", [](PageRecord& p) { p.paperCode = 9; p.mediaSource = 1; },
         {0xC0, 0, 0xF8, 0x28, 0xC0, 2, 0xF8, 0x25, 0xC0, 4, 0xF8, 0x26, 0x43}, {0xF8, 0x2F}},
        {"unknown code: custom size in tenths of a millimetre",
         [](PageRecord& p) { p.paperCode = 999; p.pageWidth = 4960; p.pageHeight = 7016; },
         {0xD1, 0x33, 0x08, 0x9A, 0x0B, 0xF8, 0x2F, 0xC0, 2, 0xF8, 0x30, 0xC0, 0, 0xF8, 0x28}, {}},
        {"index flag: code and source unchanged",
         [](PageRecord& p) { p.paperCodeIsIndex = 1; p.paperCode = 77; p.mediaSource = 263; },
         {0xC0, 77, 0xF8, 0x25, 0xC0, 7, 0xF8, 0x26}, {}},
        {"media names as arrays",
         [](PageRecord& p) {
             // Five letters are copied without a terminator, so the length of 5 depends on what
             // ResetPageRecord left behind them.
             std::copy_n("Plain", 5, p.mediaTypeName.begin());
             // This name fills its field and leaves no terminator, so its length of 32 must come
             // from a limit and not from a search for the end.
             std::fill(p.mediaSizeName.begin(), p.mediaSizeName.end(), 'Z');
         },
         {0xC8, 0xC1, 5, 0, 'P', 'l', 'a', 'i', 'n', 0xF8, 0x27, 0xC8, 0xC1, 32, 0}, {}},
        {"simplex", [](PageRecord& p) { p.duplexMode = 0; }, {0xC0, 0, 0xF8, 0x34}, {0xF8, 0x35}},
        {"duplex long edge", [](PageRecord& p) { p.duplexMode = 1; p.passThrough[0] = 1; },
         {0xC0, 1, 0xF8, 0x35}, {0xF8, 0x34}},
        {"duplex with side 2 writes none",
         [](PageRecord& p) { p.duplexMode = 1; p.passThrough[0] = 2; }, {}, {0xF8, 0x35}},
        {"duplex side", [](PageRecord& p) { p.duplexMode = 2; p.passThrough[1] = 0; },
         {0xC0, 0, 0xF8, 0x36}, {}},
        {"no geometry", [](PageRecord& p) { p.duplexMode = 255; }, {}, {0xF8, 0x34}},
    };
    for (const Case& c : cases) {
        FilterPCL6 filter(false, Pcl6Compression::kByFormat);
        FilterOutput out(filter);
        PageRecord page = MakePage(filter, 64, 64, 20);
        // The changes go in after GetBandGeometry and before StartPage, the command that reads
        // them.
        c.set(page);
        out.Begin();
        ASSERT_TRUE(filter.StartPage(&page)) << c.name;
        EXPECT_TRUE(Contains(out.Bytes(), c.present)) << c.name;
        // An empty needle would be found in the output and fail the check, so cases without absent
        // bytes skip it.
        if (!c.absent.empty()) {
            EXPECT_FALSE(Contains(out.Bytes(), c.absent)) << c.name;
        }
        // Colour space 2 for RGB pages, just before the end of the start.
        EXPECT_TRUE(Contains(out.Bytes(), {0xC0, 2, 0xF8, 0x03, 0x6A})) << c.name;
    }
}

TEST(FilterPcl6JobTest, MapsPaperCodesAndSources) {
    int32_t code = 9;
    EXPECT_TRUE(FilterPCL6::MapPaperCode(0, &code));
    EXPECT_EQ(code, 2);
    code = 70;
    EXPECT_TRUE(FilterPCL6::MapPaperCode(0, &code));
    EXPECT_EQ(code, 17);
    code = 2;
    // 2 is what code 9 maps to, yet it has no mapping itself: a code must not be put through the
    // mapping twice.
    EXPECT_FALSE(FilterPCL6::MapPaperCode(0, &code));
    // With the first argument 1 nothing is mapped, and the null pointer must not be followed.
    EXPECT_FALSE(FilterPCL6::MapPaperCode(1, nullptr));
    EXPECT_EQ(FilterPCL6::MapMediaSource(0, 4), 2);
    EXPECT_EQ(FilterPCL6::MapMediaSource(0, 261), 3);
    EXPECT_EQ(FilterPCL6::MapMediaSource(0, 269), 9);
    // Source 3 has no code of its own and falls back to 1, but it passes unchanged when the first
    // argument is 1.
    EXPECT_EQ(FilterPCL6::MapMediaSource(0, 3), 1);
    EXPECT_EQ(FilterPCL6::MapMediaSource(1, 3), 3);
}

TEST(FilterPcl6JobTest, GeometryPadsLinesTo32Bits) {
    FilterPCL6 filter(false, Pcl6Compression::kByFormat);
    PageRecord page = MakePage(filter, 4959, 7016, 20);
    EXPECT_EQ(page.bytesPerLine, 14880);  // 4959 x 3 = 14877, padded
    // The width follows the padding: 14880 / 3 = 4960, one pixel more than asked for, so the
    // padding bytes count as a pixel.
    EXPECT_EQ(page.bandAreaWidth, 4960);
    EXPECT_EQ(page.printableWidth, 4960);
    EXPECT_EQ(page.bandHeight, 128);
    EXPECT_EQ(page.banded, 1);
}

struct BandCase {
    const char* name;
    bool pageBitmap;
    Pcl6Compression compression;
    int32_t format;
    // Matters in the kJpegByHint cases, where 0 gives delta row while 1 and 4 give JPEG.
    int32_t hint;
    // 1 is run-length, 2 is JPEG and 3 is delta row.
    uint32_t method;
};

TEST(FilterPcl6BandTest, BandsBecomeImagesThatDecodeToThem) {
    const BandCase cases[] = {
        {"2 gray: run-length", false, Pcl6Compression::kByFormat, 10, 0, 1},
        {"2 RGB: delta row", false, Pcl6Compression::kByFormat, 20, 0, 3},
        {"6 gray: delta row", false, Pcl6Compression::kDeltaRow, 10, 0, 3},
        {"40 gray with object plane", true, Pcl6Compression::kDeltaRow, 80, 0, 3},
        {"40 RGB with object plane", true, Pcl6Compression::kDeltaRow, 98, 0, 3},
        {"41 hint 0: delta row", true, Pcl6Compression::kJpegByHint, 20, 0, 3},
        {"41 hint 1: JPEG", true, Pcl6Compression::kJpegByHint, 20, 1, 2},
        {"41 hint 4: JPEG", true, Pcl6Compression::kJpegByHint, 98, 4, 2},
        {"42 gray: JPEG", true, Pcl6Compression::kJpeg, 10, 2, 2},
    };
    for (const BandCase& c : cases) {
        Pcl6Job job(c.pageBitmap, c.compression);
        // 3 bands, the last one white; 203 pixels make RGB lines padded.
        PageRecord page = MakePage(job.filter, 203, 128 * 2 + 40, c.format);
        job.Start(page);
        const bool objectPlane = c.format == 80 || c.format == 98;
        std::vector<Bytes> bands;
        for (int32_t n = 0; n < 3; ++n) {
            const int32_t lines = n == 2 ? 40 : 128;
            // The white band's buffer has no object plane even for formats 80 and 98, yet the band
            // must succeed. It therefore has to be found white before the plane is looked for.
            // JPEG cases get the smooth pattern, the others one band with hard edges and one ramp.
            Bytes data = n == 2 ? Bytes(static_cast<size_t>(page.bytesPerLine) * lines, 0xFF)
                                : MakeBandData(page, lines, objectPlane ? lines : 0,
                                               c.method == 2 ? &Smooth : (n == 0 ? &TextLike : &Ramp));
            BandBlock block = MakeBlock(page, data, lines, c.format, n);
            block.contentHint = c.hint;
            const Bytes written = job.Band(page, block);
            EXPECT_TRUE(job.last && !job.failed) << c.name << " band " << n;
            if (n == 2) {
                EXPECT_TRUE(written.empty()) << c.name << ": a white band writes nothing";
            }
            bands.push_back(data);
        }
        job.Finish(page);
        const testing::PclXlJob read = ReadJob(job.stream);
        ASSERT_EQ(read.pages.size(), 1u) << c.name;
        const auto& images = read.pages[0].images;
        // The white third band leaves no image, so two remain.
        ASSERT_EQ(images.size(), 2u) << c.name;
        for (int32_t n = 0; n < 2; ++n) {
            const testing::PclXlImage& image = images[n];
            EXPECT_EQ(image.method, c.method) << c.name;
            EXPECT_EQ(image.cursorY, n * 128) << c.name;
            EXPECT_EQ(image.sourceWidth, 204u) << c.name;
            EXPECT_EQ(image.destWidth, static_cast<uint32_t>(page.printableWidth)) << c.name;
            EXPECT_EQ(image.sourceHeight, 128u) << c.name;
            if (c.method == 2) {
                const auto decoded = testing::DecodeWithLibjpeg(image.data);
                ASSERT_TRUE(decoded.has_value()) << c.name;
                EXPECT_EQ(decoded->warnings, 0) << c.name;
                EXPECT_EQ(decoded->width, 204);
                Bytes source;
                // The decoded rows carry no padding, so the source is gathered at the decoded
                // width, row by row, before the two are compared.
                const size_t pixels = static_cast<size_t>(decoded->width) * decoded->components;
                for (int32_t y = 0; y < 128; ++y) {
                    const auto row = bands[n].begin() + static_cast<long>(y) * page.bytesPerLine;
                    source.insert(source.end(), row, row + static_cast<long>(pixels));
                }
                // JPEG loses detail, so the test asks for a signal-to-noise ratio of at least 35
                // dB and not for equal bytes.
                EXPECT_GE(testing::Psnr(source, decoded->pixels), 35.0) << c.name;
            } else {
                ExpectImageIsBand(image, bands[n], page, 128);
            }
            if (objectPlane && c.pageBitmap) {
                // The plane begins right after the 128 pixel rows. It must come back byte for byte
                // even beside a JPEG image, since the loss is allowed for the picture only.
                const Bytes plane(bands[n].begin() + static_cast<long>(page.bytesPerLine) * 128, bands[n].end());
                EXPECT_EQ(image.objectPlane, plane) << c.name;
            } else {
                EXPECT_TRUE(image.objectPlane.empty()) << c.name;
            }
        }
    }
}

TEST(FilterPcl6BandTest, LastBandIsCutAtTheBandArea) {
    Pcl6Job job(false, Pcl6Compression::kByFormat);
    PageRecord page = MakePage(job.filter, 64, 192, 10);
    job.Start(page);
    Bytes data = MakeBandData(page, 128, 0, &Noise);
    // Band 0 is not sent: the block alone tells where the band lies. Of its 128 lines, 192 - 128 =
    // 64 are inside the area.
    BandBlock block = MakeBlock(page, data, 128, 10, 1);  // lines 128 to 255 of 192
    job.Band(page, block);
    EXPECT_TRUE(job.last);
    job.Finish(page);
    const testing::PclXlJob read = ReadJob(job.stream);
    ASSERT_EQ(read.pages.at(0).images.size(), 1u);
    EXPECT_EQ(read.pages[0].images[0].sourceHeight, 64u);
    EXPECT_EQ(read.pages[0].images[0].destHeight, 64u);
    ExpectImageIsBand(read.pages[0].images[0], data, page, 64);
}

TEST(FilterPcl6BandTest, ScaledPagesPlaceImagesInDeviceLines) {
    // 300-dpi raster on a 600-dpi device: two device lines a raster line.
    Pcl6Job job(false, Pcl6Compression::kByFormat);
    PageRecord page = MakePage(job.filter, 64, 200, 10);
    page.printableHeight = 400;
    job.Start(page);
    Bytes data = MakeBandData(page, 128, 0, &Ramp);
    BandBlock block = MakeBlock(page, data, 128, 10, 1);
    job.Band(page, block);
    job.Finish(page);
    const testing::PclXlJob read = ReadJob(job.stream);
    const testing::PclXlImage& image = read.pages.at(0).images.at(0);
    EXPECT_EQ(image.cursorY, 256);
    EXPECT_EQ(image.sourceHeight, 72u);
    EXPECT_EQ(image.destHeight, 144u);
}

TEST(FilterPcl6BandTest, LongObjectPlanesSplitIntoRecordsOfWholeLines) {
    Pcl6Job job(true, Pcl6Compression::kDeltaRow);
    // Noise lines of 3000 bytes code to about 3400 bytes: 19 lines a record.
    PageRecord page = MakePage(job.filter, 3000, 128, 80);
    job.Start(page);
    Bytes data = MakeBandData(page, 128, 0, &Ramp);
    // The regular plane that MakeBandData can add would code too short to need several records.
    // None is asked for there, and room for 3000 bytes on each of 128 lines is appended here.
    data.resize(data.size() + 3000 * 128);
    for (size_t i = static_cast<size_t>(page.bytesPerLine) * 128; i < data.size(); ++i) {
        // One index runs through the whole buffer, so a line does not repeat the one above it. The
        // | 1 keeps zero bytes out.
        data[i] = static_cast<uint8_t>(Noise(static_cast<int32_t>(i), 0) | 1);
    }
    const Bytes plane(data.begin() + static_cast<long>(page.bytesPerLine) * 128, data.end());
    BandBlock block = MakeBlock(page, data, 128, 80, 0);
    job.Band(page, block);
    ASSERT_TRUE(job.last && !job.failed);
    job.Finish(page);
    const testing::PclXlJob read = ReadJob(job.stream);
    const testing::PclXlImage& image = read.pages.at(0).images.at(0);
    EXPECT_EQ(image.objectPlane, plane);
    // At 19 lines a record, 128 lines take 7 records; asking for more than 3 leaves room for other
    // coded lengths.
    ASSERT_GT(image.objectRecordSizes.size(), 3u);
    // 65535 is the largest length that fits in 16 bits, so a longer plane has to be split.
    for (const size_t size : image.objectRecordSizes) EXPECT_LE(size, 65535u);
}

TEST(FilterPcl6BandTest, BandsThatCannotBeCodedWriteNothing) {
    struct Case {
        const char* name;
        Pcl6Compression compression;
        int32_t format;
        void (*spoil)(PageRecord&, BandBlock&);
        // False for a band with nothing to code, which is turned down without failing the filter;
        // true where the band or page does not fit together and the filter must be marked as
        // failed.
        bool failureMark;
    };
    // Each fault is small or plain: one byte missing from the buffer, rows of 60 bytes for 64 gray
    // pixels, 10 printable lines for 256 raster lines. Format 80 needs an object plane after the
    // pixel rows, and this buffer ends with the rows.
    const Case cases[] = {
        {"no data", Pcl6Compression::kByFormat, 10, [](PageRecord&, BandBlock& b) { b.data = nullptr; }, false},
        {"no lines", Pcl6Compression::kByFormat, 10, [](PageRecord&, BandBlock& b) { b.lines = 0; }, false},
        {"format mode 0 cannot code", Pcl6Compression::kByFormat, 80, [](PageRecord&, BandBlock&) {}, true},
        {"1-bit band", Pcl6Compression::kDeltaRow, 0, [](PageRecord&, BandBlock&) {}, true},
        {"short buffer", Pcl6Compression::kDeltaRow, 10, [](PageRecord&, BandBlock& b) { b.dataSize -= 1; }, true},
        {"starts past the band area", Pcl6Compression::kDeltaRow, 10,
         [](PageRecord& p, BandBlock& b) { b.firstDeviceLine = p.bandAreaHeight; }, true},
        {"no band area", Pcl6Compression::kDeltaRow, 10, [](PageRecord& p, BandBlock&) { p.bandAreaHeight = 0; }, true},
        {"scale below 1", Pcl6Compression::kDeltaRow, 10, [](PageRecord& p, BandBlock&) { p.printableHeight = 10; }, true},
        {"object plane beyond the buffer", Pcl6Compression::kDeltaRow, 80, [](PageRecord&, BandBlock&) {}, true},
        {"rows shorter than their pixels", Pcl6Compression::kDeltaRow, 10,
         [](PageRecord&, BandBlock& b) { b.rowBytes -= 4; }, true},
    };
    for (const Case& c : cases) {
        Pcl6Job job(true, c.compression);
        // The page stays gray in each case; only the block takes the case's format.
        PageRecord page = MakePage(job.filter, 64, 256, 10);
        job.Start(page);
        // The pattern has ink, so the band cannot be passed over as white before its fault is
        // seen.
        Bytes data = MakeBandData(page, 128, 0, &TextLike);
        BandBlock block = MakeBlock(page, data, 128, c.format, 0);
        // Spoiled after StartPage, so the page starts normally and the fault first shows in
        // WriteBand.
        c.spoil(page, block);
        const Bytes written = job.Band(page, block);
        EXPECT_FALSE(job.last) << c.name;
        EXPECT_EQ(job.failed, c.failureMark) << c.name;
        // The band must be refused before any of its bytes go out, or the stream would hold part
        // of an image.
        EXPECT_TRUE(written.empty()) << c.name;
    }
}

TEST(FilterPcl6BandTest, NoSeedRowOutsideAPage) {
    FilterPCL6 filter(false, Pcl6Compression::kByFormat);
    FilterOutput out(filter);
    PageRecord page = MakePage(filter, 64, 128, 10);
    Bytes data = MakeBandData(page, 128, 0, &TextLike);
    BandBlock block = MakeBlock(page, data, 128, 10, 0);
    out.Begin();
    // Neither StartJob nor StartPage has run. The block itself is one that could be coded, so the
    // refusal comes from the missing page start, and it applies to gray bands with run-length
    // coding too.
    EXPECT_FALSE(filter.WriteBand(&page, &block));
    EXPECT_TRUE(out.Bytes().empty());
}

}  // namespace
}  // namespace tvra
