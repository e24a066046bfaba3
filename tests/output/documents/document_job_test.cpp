// PDF and PCLm jobs through the exports, judged by qpdf, poppler, mupdf and
// djpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <sstream>

#include "output/documents/document_judges.h"
#include "output/mode_four_job.h"
#include "output/oracle/stream_oracle.h"
#include "platform/clock.h"

namespace tvra {
namespace {

using testing::Bytes;
using testing::TestImage;

constexpr int32_t kPdf = 10;
constexpr int32_t kPclm = 20;
constexpr int32_t kSmallPaper = 191;  // 825 x 1800 in 1/300 inch

// One job to run. The component count picks both the pixel format handed to the library and the
// layout of the test images, so the two cannot disagree within a case.
struct JobCase {
    int32_t emulation;
    int32_t components;  // 1 GRAY8, 3 RGB24
    int32_t dpi;
    int32_t pages;
    int32_t paperCode;
    // Zero is a real value, a page with no bands at all, which is why the code asks for >= 0 and
    // not > 0.
    int32_t bandsSent = -1;  // the first bands of every page; -1: all
};

// Builds the test name from the case. Googletest wants names that are unique in a suite and made
// of letters, digits and underscores, so a field that tells two cases apart has to appear here.
// PDF, RGB, 300 dpi, 2 pages, paper 9 and no bands gives pdf_rgb_300dpi_2p_paper9_0bands.
std::string Name(const JobCase& c) {
    return std::string(c.emulation == kPdf ? "pdf" : "pclm") + (c.components == 1 ? "_gray_" : "_rgb_") +
           std::to_string(c.dpi) + "dpi_" + std::to_string(c.pages) + "p_paper" + std::to_string(c.paperCode) +
           (c.bandsSent >= 0 ? "_" + std::to_string(c.bandsSent) + "bands" : "");
}

// When the job never becomes ready, ran stays false and the rest stays empty, so tests assert ran
// before they index pages.
struct JobResult {
    bool ran = false;
    Bytes stream;
    std::vector<TestImage> pages;  // the band area of every page as sent
    int32_t lastEndJobCapacity = 0;
    int32_t endPageCapacity = 0;
};

// Runs a job whose bands cut a test image of the page's band area.
JobResult RunJob(const JobCase& c, bool exactBuffers) {
    const bool gray = c.components == 1;
    testing::ModeFourJob job(c.emulation, gray ? "GRAY8" : "RGB24", gray ? 10 : 20, c.dpi);
    JobResult result;
    if (!job.Ready()) return result;
    job.copies = 1;
    job.paperCode = c.paperCode;
    job.exactBuffers = exactBuffers;
    // Has to run once a page, before that page's bands: it adds the page's image, and makeBand
    // cuts from the newest image without looking at the page number it is given.
    auto bandCount = [&](const BandDescriptor& told) {
        const int32_t lines = job.bandAreaLines;
        result.pages.push_back(testing::MakeTestImage(told.width, lines, c.components,
                                                      static_cast<int32_t>(result.pages.size())));
        // Rounds up, so a short last band counts: 1000 lines in bands of 128 are 8 bands, the last
        // with 104 lines of image. A descriptor with no lines gives 0 bands instead of a division
        // by zero.
        const int32_t bands = told.lines > 0 ? (lines + told.lines - 1) / told.lines : 0;
        return c.bandsSent >= 0 ? std::min(bands, c.bandsSent) : bands;
    };
    auto makeBand = [&](int32_t, int32_t n, const BandDescriptor& told) {
        const TestImage& page = result.pages.back();
        const size_t row = static_cast<size_t>(page.width) * c.components;
        // Starting from white covers what the copy leaves alone: the padding between the image row
        // and bytesPerLine, and the lines of the last band below the page's end.
        Bytes data(static_cast<size_t>(told.bytesPerLine) * told.lines, 0xFF);
        for (int32_t line = 0; line < told.lines; ++line) {
            const int32_t y = n * told.lines + line;
            if (y >= page.height) break;
            std::copy_n(page.pixels.begin() + static_cast<ptrdiff_t>(row * y), row,
                        data.begin() + static_cast<ptrdiff_t>(told.bytesPerLine) * line);
        }
        return data;
    };
    result.ran = job.Run(c.pages, bandCount, makeBand);
    result.stream = job.Stream();
    result.lastEndJobCapacity = job.lastEndJobCapacity;
    result.endPageCapacity = job.endPageCapacity;
    return result;
}

// Top-left pixel of the band area on the rendered page.
std::pair<int32_t, int32_t> ImagePlace(const JobCase& c, const TestImage& rendered, const TestImage& image) {
    // Both documents place the image by its margins (equal on the paper
    // table's pages) in whole points; the jobs here use resolutions at
    // which the margins are whole points.
    const int32_t dx = (rendered.width - image.width) / 2 * 72 / c.dpi;
    // PDF measures from the bottom, so dy is the bottom margin and the top is what remains. With
    // 51 rows over at 150 dpi, 51 / 2 = 25 rows are 12 points, which are 25 rows again, and the
    // image starts at row 26. Dividing the margin in half from the top would be one row off.
    const int32_t dy = (rendered.height - image.height) / 2 * 72 / c.dpi;
    return {dx * c.dpi / 72, rendered.height - image.height - dy * c.dpi / 72};
}

// Objects holding the JPEG images of the first page.
std::vector<int32_t> FirstPageImages(const JobCase& c, const TestImage& page) {
    // A PDF page has a single image, object 6. A PCLm page is cut into strips of 128 lines whose
    // images are every second object from 5 on; the first and last are checked. 1600 lines are 13
    // strips, so objects 5 and 29. A page of one strip lists object 5 twice, which does no harm.
    if (c.emulation == kPdf) return {6};
    const int32_t strips = (page.height + 127) / 128;
    return {5, 5 + 2 * (strips - 1)};
}

class DocumentJobTest : public ::testing::TestWithParam<JobCase> {
protected:
    // Holds the clock still for the whole job, so nothing taken from the time changes between
    // runs. TearDown gives the real clock back even when an assertion ended the test early.
    void SetUp() override { platform::SetClockForTesting(1781518830, 19800); }
    void TearDown() override { platform::ResetClock(); }
};

TEST_P(DocumentJobTest, ReadersShowThePagesSent) {
    const JobCase& c = GetParam();
    const JobResult job = RunJob(c, false);
    ASSERT_TRUE(job.ran);
    const auto folder = testing::DocumentFolder();
    const auto pdf = testing::WriteFile(folder / "job.pdf", job.stream);
    EXPECT_EQ(testing::QpdfFault(pdf), "");
    std::string fault;
    // Zero fails here too, so a table in which nothing was checked does not pass as correct.
    EXPECT_GT(testing::CheckXrefOffsets(job.stream, fault), 0) << fault;
    const testing::CommandResult info = testing::RunCommand("pdfinfo '" + pdf.string() + "'");
    // The line break in the pattern matters: without it, a count of 1 would also match 10 or 13.
    EXPECT_NE(info.output.find("Pages:           " + std::to_string(c.pages) + "\n"), std::string::npos)
        << info.output;
    const std::string text(job.stream.begin(), job.stream.end());
    if (c.emulation == kPclm) {
        int32_t opened = 0, closed = 0;
        // Counts the operators in the raw bytes, so it relies on page contents that are stored
        // uncompressed. An opening without its end would leave marked content open across strips.
        for (size_t at = text.find(" BDC "); at != std::string::npos; at = text.find(" BDC ", at + 1)) ++opened;
        for (size_t at = text.find("\nEMC\n"); at != std::string::npos; at = text.find("\nEMC\n", at + 1)) ++closed;
        EXPECT_EQ(opened, closed);
        EXPECT_GT(opened, 0);
    }
    for (const int32_t object : FirstPageImages(c, job.pages[0])) {
        const auto jpeg = folder / ("object-" + std::to_string(object) + ".jpg");
        // Raw stream data is the JPEG as stored, not pixels qpdf decoded, so djpeg judges the
        // library's own bytes.
        ASSERT_EQ(testing::RunCommand("qpdf --show-object=" + std::to_string(object) + " --raw-stream-data '" +
                                      pdf.string() + "' > '" + jpeg.string() + "'")
                      .exitCode,
                  0);
        const testing::CommandResult decoded = testing::RunCommand("djpeg '" + jpeg.string() + "' > /dev/null");
        EXPECT_EQ(decoded.exitCode, 0);
        // The picture goes to /dev/null, so what is left in the output is djpeg's messages; a
        // warning about damaged data fails the test as well.
        EXPECT_EQ(decoded.output, "") << "object " << object;
    }
    const bool gray = c.components == 1;
    for (int32_t page = 0; page < c.pages; ++page) {
        const TestImage& image = job.pages[static_cast<size_t>(page)];
        for (const bool poppler : {true, false}) {
            // Rendering at the job's own resolution makes one rendered pixel one sent pixel, so
            // the two can be compared without scaling. Both renderers count pages from 1.
            const TestImage rendered = poppler ? testing::RenderWithPoppler(pdf, page + 1, c.dpi, gray)
                                               : testing::RenderWithMupdf(pdf, page + 1, c.dpi, gray);
            ASSERT_GT(rendered.width, 0);
            const auto [left, top] = ImagePlace(c, rendered, image);
            // JPEG loses a little, so the pixels are compared by signal-to-noise ratio and not for
            // equality. An image a few pixels out of place would also fall short.
            EXPECT_GE(testing::RegionPsnr(rendered, image, left, top), 35.0)
                << (poppler ? "poppler" : "mupdf") << " page " << page;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, DocumentJobTest,
                         ::testing::Values(JobCase{kPdf, 1, 150, 1, 9}, JobCase{kPdf, 3, 150, 3, 9},
                                           JobCase{kPclm, 1, 150, 3, 9}, JobCase{kPclm, 3, 150, 1, 9},
                                           JobCase{kPclm, 3, 300, 1, kSmallPaper}),
                         [](const auto& info) { return Name(info.param); });

// Buffers of exactly the written-back sizes take every command.
class DocumentBufferTest : public ::testing::TestWithParam<JobCase> {};

TEST_P(DocumentBufferTest, WrittenBackCapacitiesSuffice) {
    const JobCase& c = GetParam();
    // With exact buffers, a written-back size that is too small makes its command fail, which
    // shows up as ran being false. The checks below then make sure that what was written in those
    // buffers is a whole document.
    const JobResult job = RunJob(c, true);
    ASSERT_TRUE(job.ran) << Name(c);
    const auto pdf = testing::WriteFile(testing::DocumentFolder() / "job.pdf", job.stream);
    EXPECT_EQ(testing::QpdfFault(pdf), "");
    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(c.emulation, job.stream);
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
}

// The first six cases send all their bands. The last four stop after 0 or 3, which moves the work
// of coding the remaining lines into the end page and so tests that command's capacity.
INSTANTIATE_TEST_SUITE_P(Resolutions, DocumentBufferTest,
                         ::testing::Values(JobCase{kPdf, 1, 300, 2, kSmallPaper}, JobCase{kPdf, 3, 600, 1, kSmallPaper},
                                           JobCase{kPdf, 1, 1200, 1, kSmallPaper},
                                           JobCase{kPclm, 1, 300, 2, kSmallPaper},
                                           JobCase{kPclm, 3, 600, 1, kSmallPaper},
                                           JobCase{kPclm, 1, 1200, 2, kSmallPaper},
                                           // Pages ended early: the end page codes the rest white.
                                           JobCase{kPdf, 3, 300, 2, 9, 0}, JobCase{kPclm, 3, 300, 2, 9, 0},
                                           JobCase{kPdf, 1, 1200, 1, kSmallPaper, 3},
                                           JobCase{kPclm, 1, 1200, 1, kSmallPaper, 3}),
                         [](const auto& info) { return Name(info.param); });

TEST(DocumentJobReserveTest, PdfEndJobReserveGrowsByPage) {
    const JobResult job = RunJob(JobCase{kPdf, 1, 100, 3, kSmallPaper}, false);
    ASSERT_TRUE(job.ran);
    // 512 and 110 a page ended, and room for a page started after it and
    // left open for the job's end to close: its page end and its 110.
    EXPECT_EQ(job.lastEndJobCapacity, 842 + job.endPageCapacity + 110);
}

TEST(DocumentJobLocaleTest, CommaDecimalLocaleChangesNoByte) {
    // The two jobs are compared byte for byte, so both must see the same time.
    platform::SetClockForTesting(1781518830, 0);
    const JobCase c{kPdf, 3, 100, 1, kSmallPaper};
    const JobResult plain = RunJob(c, false);
    // Copied into a string because setlocale may reuse its storage, and the pointer would not
    // survive the call that changes the locale.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        // The skip leaves the test at once, so the clock is reset first. The locale needs nothing,
        // as a failed setlocale changes nothing.
        platform::ResetClock();
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    const JobResult comma = RunJob(c, false);
    // Locale and clock are process-wide and are restored before the assertions, because a failed
    // ASSERT returns and would leave them set for later tests.
    std::setlocale(LC_ALL, previous.c_str());
    platform::ResetClock();
    ASSERT_TRUE(plain.ran);
    // PDF numbers take a point. A number formatted through the C locale would come out as 0,24
    // instead of 0.24 and show up here.
    EXPECT_EQ(comma.stream, plain.stream);
}

// A job driven command by command: one page of `bands` bands, each band
// handed to filter `filterOf(n)` of `filters`.
struct ManualJob {
    // Brings the job to the point where bands can be sent. The start job writes the capacity the
    // start page needs into the record, and the start page writes the band buffer size into setup
    // and the band layout into told, so the buffer is grown between the steps and the order cannot
    // change.
    ManualJob(int32_t emulation, int32_t filters) : job(emulation, "GRAY8", 10, 150) {
        job.copies = 1;
        JobRecord record{};
        record.filterCount = filters;
        started = job.Ready() && job.Command(TVRA_OUTPUT_START_JOB, &record) == 1;
        job.GrowBuffer(record.startPageCapacity);
        setup.paperCode = kSmallPaper;
        setup.xResolution = setup.yResolution = 150;
        setup.copies = 1;
        started = started && job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told) == 1;
        job.GrowBuffer(setup.bandBufferSize);
        // The image can be made only now, since its width and height come from what the start page
        // wrote back.
        page = testing::MakeTestImage(told.width, setup.bandAreaLines, 1);
    }
    // Needs a started page: told.lines is 0 until then and would be a divisor. The tests assert
    // started first.
    int32_t Bands() const { return (setup.bandAreaLines + told.lines - 1) / told.lines; }
    // Sends one band and returns the command's result, 1 when taken and 0 when refused. Any n is
    // allowed, so that bands outside the page can be tried. One past the end copies no line and
    // goes out white, and a capacity other than 0 is handed on as the size of the output buffer.
    int32_t Band(int32_t n, int32_t filter = 0, int32_t capacity = 0) {
        Bytes data(static_cast<size_t>(told.bufferSize), 0xFF);
        for (int32_t line = 0; line < told.lines && n * told.lines + line < page.height; ++line) {
            // A negative band would give a negative offset into the pixels, so nothing is copied
            // and the band is sent white.
            if (n < 0) break;
            std::copy_n(page.pixels.begin() + static_cast<ptrdiff_t>(page.width) * (n * told.lines + line),
                        page.width, data.begin() + static_cast<ptrdiff_t>(told.bytesPerLine) * line);
        }
        BandDescriptor band = told;
        band.data = data.data();
        band.filterIndex = filter;
        band.bandNumber = n;
        band.firstLine = n * told.lines;
        band.driverLineTags = nullptr;
        return job.Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band, capacity);
    }
    // Closes the page and then the job; if the page does not end, the job's end is not sent. Call
    // it once, after the last band.
    bool End() {
        EndPageRecord end{};
        job.GrowBuffer(4096);
        return job.Command(TVRA_OUTPUT_END_PAGE, &end) == 1 && job.Command(TVRA_OUTPUT_END_JOB, nullptr) == 1;
    }

    testing::ModeFourJob job;
    // True only when both the job and the page have started; told, setup and page mean nothing
    // otherwise.
    bool started = false;
    PageSetup setup{};
    BandDescriptor told{};
    TestImage page;
};

// The parameter is the emulation, so these tests run for PDF and for PCLm.
class DocumentFilterCountTest : public ::testing::TestWithParam<int32_t> {};

// Two filters sharing the page, bands alternating between them, give the
// document one filter writes.
TEST_P(DocumentFilterCountTest, TwoFiltersWriteTheSameDocument) {
    platform::SetClockForTesting(1781518830, 0);
    std::vector<Bytes> streams;
    for (const int32_t filters : {1, 2}) {
        ManualJob job(GetParam(), filters);
        ASSERT_TRUE(job.started);
        // With one filter n % 1 is always 0; with two, even bands go to filter 0 and odd ones to
        // filter 1. The bands still arrive in page order, which is what makes equal documents
        // possible.
        for (int32_t n = 0; n < job.Bands(); ++n) ASSERT_EQ(job.Band(n, n % filters), 1) << n;
        ASSERT_TRUE(job.End());
        streams.push_back(job.job.Stream());
    }
    platform::ResetClock();
    EXPECT_EQ(streams[1], streams[0]);
    const auto pdf = testing::WriteFile(testing::DocumentFolder() / "two.pdf", streams[1]);
    EXPECT_EQ(testing::QpdfFault(pdf), "");
}

// Bands out of their places are refused and write nothing; the document
// stays whole.
TEST_P(DocumentFilterCountTest, BandsOutOfPlaceAreRefused) {
    ManualJob job(GetParam(), 1);
    ASSERT_TRUE(job.started);
    const int32_t bands = job.Bands();
    ASSERT_GE(bands, 3);
    ASSERT_EQ(job.Band(0), 1);
    EXPECT_EQ(job.Band(0), 0) << "again";
    // A refusal must leave no bytes, because anything written here would end up in the middle of
    // the document.
    EXPECT_EQ(job.job.lastLength, 0);
    EXPECT_EQ(job.Band(-1), 0) << "before the page";
    EXPECT_EQ(job.Band(bands), 0) << "past the page";
    // The band is in its right place and only the buffer is too small. Since band 1 is taken on
    // the next line, a refusal for lack of room must not use up the place.
    EXPECT_EQ(job.Band(1, 0, 64), 0) << "small buffer";
    ASSERT_EQ(job.Band(1), 1);
    ASSERT_EQ(job.Band(2), 1);
    // Bands 0 to 2 are written, so band 1 lies above the last one and there is no going back to
    // it.
    EXPECT_EQ(job.Band(1), 0) << "above the last band";
    for (int32_t n = 3; n < bands; ++n) ASSERT_EQ(job.Band(n), 1);
    ASSERT_TRUE(job.End());
    const auto pdf = testing::WriteFile(testing::DocumentFolder() / "job.pdf", job.job.Stream());
    EXPECT_EQ(testing::QpdfFault(pdf), "");
    const TestImage rendered = testing::RenderWithMupdf(pdf, 1, 150, true);
    const JobCase c{GetParam(), 1, 150, 1, kSmallPaper};
    const auto [left, top] = ImagePlace(c, rendered, job.page);
    // After all the refusals the page must still match the full image, which shows that no refused
    // band moved or replaced one that was taken.
    EXPECT_GE(testing::RegionPsnr(rendered, job.page, left, top), 35.0);
}

// The place of a band is the page's, not one filter's: a band below one
// that another filter of the page wrote is refused, and the document stays
// whole.
TEST_P(DocumentFilterCountTest, FiltersSharingAPageKeepTheBandOrder) {
    ManualJob job(GetParam(), 2);
    ASSERT_TRUE(job.started);
    const int32_t bands = job.Bands();
    ASSERT_GE(bands, 3);
    ASSERT_EQ(job.Band(1, 0), 1);
    // Filter 1 has written nothing yet, so by its own count band 0 would be fine. It is refused
    // because filter 0 has already taken the page past it.
    EXPECT_EQ(job.Band(0, 1), 0) << "below the other filter's band";
    EXPECT_EQ(job.job.lastLength, 0);
    // Starts at 2, since band 1 is written and band 0 can no longer be. The page keeps a gap at
    // its top, which is why only the structure is checked and not the picture.
    for (int32_t n = 2; n < bands; ++n) ASSERT_EQ(job.Band(n, n % 2), 1) << n;
    ASSERT_TRUE(job.End());
    const auto pdf = testing::WriteFile(testing::DocumentFolder() / "shared.pdf", job.job.Stream());
    EXPECT_EQ(testing::QpdfFault(pdf), "");
    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(GetParam(), job.job.Stream());
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
}

// Formats the JPEG images cannot take leave the stage out; 32-bit B, G, R, x
// bands give an RGB document.
TEST(DocumentFormatTest, OnlyGrayRgbAndBgrxAreTaken) {
    for (const int32_t emulation : {kPdf, kPclm}) {
        for (const auto& [name, id] : {std::pair{"KCMY1X4", 40}, {"BGR24", 21}, {"CMYK32", 30}}) {
            testing::ModeFourJob refused(emulation, name, id, 150);
            JobRecord record{};
            // The format is refused at the start job, so no page or band of a kind the JPEG coder
            // cannot take ever reaches it.
            EXPECT_EQ(refused.Command(TVRA_OUTPUT_START_JOB, &record), 0) << emulation << " " << name;
        }
        testing::ModeFourJob job(emulation, "BGRO32", 22, 150);
        ASSERT_TRUE(job.Ready()) << emulation;
        job.copies = 1;
        job.paperCode = kSmallPaper;
        std::vector<TestImage> pages;
        auto bandCount = [&](const BandDescriptor& told) {
            pages.push_back(testing::MakeTestImage(told.width, job.bandAreaLines, 3));
            return (job.bandAreaLines + told.lines - 1) / told.lines;
        };
        auto makeBand = [&](int32_t, int32_t n, const BandDescriptor& told) {
            const TestImage& page = pages.back();
            Bytes data(static_cast<size_t>(told.bytesPerLine) * told.lines, 0xFF);
            for (int32_t line = 0; line < told.lines && n * told.lines + line < page.height; ++line) {
                for (int32_t x = 0; x < page.width; ++x) {
                    // The source is packed at 3 bytes a pixel with no padding between rows; the
                    // band uses 4 bytes a pixel and its own bytesPerLine. Mixing up the two
                    // strides would slant the picture.
                    const uint8_t* rgb = &page.pixels[(static_cast<size_t>(n * told.lines + line) * page.width + x) * 3];
                    uint8_t* bgrx = &data[static_cast<size_t>(told.bytesPerLine) * line + 4 * static_cast<size_t>(x)];
                    // Red and blue change places, and the fourth byte keeps the 0xFF it was filled
                    // with. If the library read the bands as RGB, the comparison with the RGB
                    // image would fail.
                    bgrx[0] = rgb[2];
                    bgrx[1] = rgb[1];
                    bgrx[2] = rgb[0];
                }
            }
            return data;
        };
        ASSERT_TRUE(job.Run(1, bandCount, makeBand)) << emulation;
        const auto pdf = testing::WriteFile(testing::DocumentFolder() / (std::to_string(emulation) + ".pdf"),
                                            job.Stream());
        EXPECT_EQ(testing::QpdfFault(pdf), "");
        const TestImage rendered = testing::RenderWithMupdf(pdf, 1, 150, false);
        // ImagePlace uses only the resolution of this case; the other fields just fill it in.
        const JobCase c{emulation, 3, 150, 1, kSmallPaper};
        const auto [left, top] = ImagePlace(c, rendered, pages[0]);
        EXPECT_GE(testing::RegionPsnr(rendered, pages[0], left, top), 35.0) << emulation;
    }
}

// A one-page job whose every buffer is exactly the capacity the library
// wrote back for its command.
struct ExactJob {
    // Starts the job only; StartPage, Band, EndPage and EndJob follow in that order. No command
    // has written a capacity back before the first one, so it gets a fixed 512 bytes. From then on
    // the sizes come from record, setup and the end page's record.
    ExactJob(int32_t emulation, int32_t components)
        : components(components),
          job(emulation, components == 1 ? "GRAY8" : "RGB24", components == 1 ? 10 : 20, 150) {
        job.copies = 1;
        job.exactBuffers = true;
        started = job.Ready() && job.Command(TVRA_OUTPUT_START_JOB, &record, nullptr, 512) == 1;
        // What the job's end needs when no page has ended, also used when the only page is still
        // open.
        endJobCapacity = record.endJobCapacity;
    }
    // Sets a page on the small paper and overwrites those fields of setup, so a test that wants
    // another page size has to send the command itself.
    bool StartPage() {
        setup.paperCode = kSmallPaper;
        setup.xResolution = setup.yResolution = 150;
        setup.copies = 1;
        if (job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told, record.startPageCapacity) != 1) return false;
        page = testing::MakeTestImage(told.width, setup.bandAreaLines, components);
        return true;
    }
    int32_t Bands() const { return (setup.bandAreaLines + told.lines - 1) / told.lines; }
    // Copies the band's lines from the page image and sends them with a buffer of exactly
    // bandBufferSize. Unlike ManualJob's, it has no guard for negative numbers, so n must be 0 or
    // more.
    int32_t Band(int32_t n) {
        Bytes data(static_cast<size_t>(told.bufferSize), 0xFF);
        const size_t row = static_cast<size_t>(page.width) * components;
        for (int32_t line = 0; line < told.lines && n * told.lines + line < page.height; ++line) {
            std::copy_n(page.pixels.begin() + static_cast<ptrdiff_t>(row) * (n * told.lines + line), row,
                        data.begin() + static_cast<ptrdiff_t>(told.bytesPerLine) * line);
        }
        // Set again for each band, because other commands size the buffer to their own capacity.
        job.Size(setup.bandBufferSize);
        return job.WriteBand(told, n, data);
    }
    bool EndPage() {
        EndPageRecord end{};
        if (job.Command(TVRA_OUTPUT_END_PAGE, &end, nullptr, record.endPageCapacity) != 1) return false;
        // The reserve grows with each page ended, so the value from the start job is replaced;
        // EndJob uses the latest one.
        endJobCapacity = end.endJobCapacity;
        return true;
    }
    bool EndJob() { return job.Command(TVRA_OUTPUT_END_JOB, nullptr, nullptr, endJobCapacity) == 1; }

    int32_t components;
    testing::ModeFourJob job;
    bool started = false;
    // Written by the start job and read by the later commands for their capacities, so it lives as
    // long as the job.
    JobRecord record{};
    PageSetup setup{};
    BandDescriptor told{};
    TestImage page;
    int32_t endJobCapacity = 0;
};

// Everything a reader says about the document beyond its pages: qpdf's
// check, the table, poppler's and mupdf's messages while they render it,
// and djpeg on every image; empty when all is clean.
std::string ReaderComplaints(const std::filesystem::path& pdf, const Bytes& stream) {
    // Faults are added up rather than returned at the first, so a failed comparison with the empty
    // string prints everything the readers said.
    std::string said = testing::QpdfFault(pdf);
    std::string fault;
    if (testing::CheckXrefOffsets(stream, fault) < 0) said += "xref: " + fault + "\n";
    // 20 dpi is enough to make the renderers read every page and keeps them quick. Their pictures
    // are written next to the PDF and not looked at.
    for (const std::string& command :
         {"pdfinfo '" + pdf.string() + "'", "pdftoppm -r 20 '" + pdf.string() + "' '" + pdf.string() + "-p'",
          "mutool draw -q -r 20 -o '" + pdf.string() + "-m%d.png' '" + pdf.string() + "'"}) {
        const testing::CommandResult run = testing::RunCommand(command);
        if (run.exitCode != 0) said += command + ": exit " + std::to_string(run.exitCode) + "\n";
        // Only complaints count; this build of mupdf warns of its ICC
        // support for every document.
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            // Leaving out the first letter matches Error and error, Warning and warning alike.
            const bool complaint = line.find("rror") != std::string::npos || line.find("arning") != std::string::npos;
            if (complaint && line != "warning: ICC support is not available") said += line + "\n";
        }
    }
    const std::string text(stream.begin(), stream.end());
    for (size_t at = text.find("/DCTDecode"); at != std::string::npos; at = text.find("/DCTDecode", at + 1)) {
        // Finds the object that holds the image: back from the filter name to the nearest " 0
        // obj", then to the start of that line. For "6 0 obj" the text up to the first space is 6,
        // which qpdf takes as the object number. This relies on objects that start on a line of
        // their own.
        const size_t head = text.rfind("\n", text.rfind(" 0 obj", at)) + 1;
        const std::string object = text.substr(head, text.find(' ', head) - head);
        const std::string jpeg = pdf.string() + "-" + object + ".jpg";
        testing::RunCommand("qpdf --show-object=" + object + " --raw-stream-data '" + pdf.string() + "' > '" + jpeg +
                            "'");
        const testing::CommandResult decoded = testing::RunCommand("djpeg '" + jpeg + "' > /dev/null");
        if (decoded.exitCode != 0 || !decoded.output.empty()) said += "djpeg " + object + ": " + decoded.output;
    }
    return said;
}

// One sequence of bands to send. The list is made by a function because the number of bands is
// known only once the page has started.
struct BandOrderCase {
    const char* name;
    int32_t emulation;
    int32_t components;
    // The band numbers sent, for a page of `bands` bands.
    std::vector<int32_t> (*sent)(int32_t bands);
    // Without an end page, the job's end has to finish the page, in the capacity the start job
    // gave for it.
    bool endPage;  // false: the job ends with the page open
};

std::vector<int32_t> InOrder(int32_t bands) {
    std::vector<int32_t> sent;
    for (int32_t n = 0; n < bands; ++n) sent.push_back(n);
    return sent;
}
// Leaves out bands 1 and 4 and whatever follows 5. It ignores the band count, so the page needs at
// least 6 bands, which the test asserts.
std::vector<int32_t> WithGaps(int32_t) { return {0, 2, 3, 5}; }
// Only the first band sent, the lowest on the page, is taken; the others all lie above it and are
// refused, leaving the page white but for its last band.
std::vector<int32_t> Reverse(int32_t bands) {
    std::vector<int32_t> sent = InOrder(bands);
    std::reverse(sent.begin(), sent.end());
    return sent;
}
// Rounds down: of 7 bands it sends 0, 1 and 2.
std::vector<int32_t> FirstHalf(int32_t bands) { return InOrder(bands / 2); }
std::vector<int32_t> NoBands(int32_t) { return {}; }

class DocumentBandOrderTest : public ::testing::TestWithParam<BandOrderCase> {};

// Whatever bands the driver sends, at exactly the written-back capacities:
// a band below the last one written is refused and writes nothing, every
// other band is drawn in its place, bands not drawn come out white, and the
// readers take the document without a word.
TEST_P(DocumentBandOrderTest, BandsLandInTheirPlacesAndTheRestIsWhite) {
    const BandOrderCase& c = GetParam();
    ExactJob job(c.emulation, c.components);
    ASSERT_TRUE(job.started);
    ASSERT_TRUE(job.StartPage());
    const int32_t bands = job.Bands();
    ASSERT_GE(bands, 6);
    // Begins as the full page and has the bands that were not drawn painted white below, so it
    // ends as what a reader should show.
    TestImage expected = job.page;
    std::vector<bool> drawn(static_cast<size_t>(bands), false);
    int32_t last = -1;
    for (const int32_t n : c.sent(bands)) {
        // The same rule the library has to follow. From last = -1 band 0 fits; a gap is allowed,
        // and only an equal or lower number is refused.
        const bool fits = n > last;
        EXPECT_EQ(job.Band(n), fits ? 1 : 0) << "band " << n;
        if (fits) {
            last = n;
            drawn[static_cast<size_t>(n)] = true;
        } else {
            EXPECT_EQ(job.job.lastLength, 0) << "band " << n;
        }
    }
    const size_t row = static_cast<size_t>(expected.width) * c.components;
    for (int32_t y = 0; y < expected.height; ++y) {
        // The row's band is y / told.lines. Bands rounds up, so this stays inside drawn even for
        // the last, short band.
        if (!drawn[static_cast<size_t>(y / job.told.lines)]) {
            std::fill_n(expected.pixels.begin() + static_cast<ptrdiff_t>(row) * y, row, uint8_t{0xFF});
        }
    }
    // With the page left open, EndJob runs on the capacity from the start job, since no end page
    // has replaced it.
    if (c.endPage) {
        ASSERT_TRUE(job.EndPage());
    }
    ASSERT_TRUE(job.EndJob());

    const auto pdf = testing::WriteFile(testing::DocumentFolder() / "job.pdf", job.job.Stream());
    EXPECT_EQ(ReaderComplaints(pdf, job.job.Stream()), "");
    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(c.emulation, job.job.Stream());
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
    const JobCase shape{c.emulation, c.components, 150, 1, kSmallPaper};
    for (const bool poppler : {true, false}) {
        const TestImage rendered = poppler ? testing::RenderWithPoppler(pdf, 1, 150, c.components == 1)
                                           : testing::RenderWithMupdf(pdf, 1, 150, c.components == 1);
        ASSERT_GT(rendered.width, 0);
        const auto [left, top] = ImagePlace(shape, rendered, expected);
        // Band by band, clear of the rows at their edges, where a renderer
        // blends a white band into the next.
        for (int32_t first = 0; first < expected.height; first += job.told.lines) {
            // Two rows are left out at either edge: with 128-line bands, the band from row 128 is
            // compared over rows 130 to 253. Taking one band at a time keeps a wrong band from
            // being averaged away by the good ones.
            const int32_t rows = std::min(job.told.lines, expected.height - first) - 4;
            EXPECT_GE(testing::RegionPsnr(rendered, testing::CropRows(expected, first + 2, rows), left, top + first + 2),
                      30.0)
                << (poppler ? "poppler" : "mupdf") << " band " << first / job.told.lines;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DocumentBandOrderTest,
    ::testing::Values(BandOrderCase{"pdf_in_order", kPdf, 1, InOrder, true},
                      BandOrderCase{"pdf_gaps", kPdf, 1, WithGaps, true},
                      BandOrderCase{"pdf_gaps_rgb", kPdf, 3, WithGaps, true},
                      BandOrderCase{"pdf_reverse", kPdf, 1, Reverse, true},
                      BandOrderCase{"pdf_first_half", kPdf, 3, FirstHalf, true},
                      BandOrderCase{"pdf_none", kPdf, 1, NoBands, true},
                      BandOrderCase{"pdf_first_half_page_left_open", kPdf, 1, FirstHalf, false},
                      BandOrderCase{"pclm_in_order", kPclm, 1, InOrder, true},
                      BandOrderCase{"pclm_gaps", kPclm, 1, WithGaps, true},
                      BandOrderCase{"pclm_gaps_rgb", kPclm, 3, WithGaps, true},
                      BandOrderCase{"pclm_reverse", kPclm, 1, Reverse, true},
                      BandOrderCase{"pclm_first_half", kPclm, 3, FirstHalf, true},
                      BandOrderCase{"pclm_none", kPclm, 1, NoBands, true},
                      BandOrderCase{"pclm_first_half_page_left_open", kPclm, 1, FirstHalf, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A job without pages ends with a document the readers take, in the
// capacity written back for the end job: readers take none without pages,
// so it holds one blank page.
TEST_P(DocumentFilterCountTest, JobWithoutPagesEndsWithABlankPage) {
    ExactJob job(GetParam(), 1);
    ASSERT_TRUE(job.started);
    // No page was started, so the capacity written back by the start job has to hold the blank
    // page as well.
    ASSERT_TRUE(job.EndJob());
    const auto pdf = testing::WriteFile(testing::DocumentFolder() / "empty.pdf", job.job.Stream());
    EXPECT_EQ(ReaderComplaints(pdf, job.job.Stream()), "");
    const testing::CommandResult info = testing::RunCommand("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.output.find("Pages:           1\n"), std::string::npos) << info.output;
    const TestImage rendered = testing::RenderWithMupdf(pdf, 1, 50, true);
    ASSERT_GT(rendered.width, 0);
    // The darkest pixel being 255 means the whole page is white.
    EXPECT_EQ(*std::min_element(rendered.pixels.begin(), rendered.pixels.end()), 255);
}

// A custom page whose end could need more than the end-page capacity the
// job wrote back does not start and writes nothing; one within it starts.
TEST_P(DocumentFilterCountTest, PageBeyondTheEndPageCapacityDoesNotStart) {
    ExactJob job(GetParam(), 1);
    ASSERT_TRUE(job.started);
    // Paper 256 goes with a width and height given in setup. The command is sent directly because
    // StartPage would put the small paper back.
    job.setup.paperCode = 256;
    job.setup.pageWidth = 20000;
    job.setup.pageHeight = 30000;
    job.setup.xResolution = job.setup.yResolution = 150;
    EXPECT_EQ(job.job.Command(TVRA_OUTPUT_START_PAGE, &job.setup, &job.told, job.record.startPageCapacity), 0);
    EXPECT_EQ(job.job.lastLength, 0);
    job.setup.pageWidth = 1000;
    job.setup.pageHeight = 1400;
    // The refused start must leave the job as it was: the same job then takes a smaller page with
    // only the two sizes changed.
    ASSERT_EQ(job.job.Command(TVRA_OUTPUT_START_PAGE, &job.setup, &job.told, job.record.startPageCapacity), 1);
    // No band was sent, so the end page has to code the whole page white, and does so within the
    // capacity this check protects.
    ASSERT_TRUE(job.EndPage());
    ASSERT_TRUE(job.EndJob());
    const auto pdf = testing::WriteFile(testing::DocumentFolder() / "custom.pdf", job.job.Stream());
    EXPECT_EQ(ReaderComplaints(pdf, job.job.Stream()), "");
}

// The suite's own reader refuses what the outside readers refuse: restart
// markers out of their order, and a page naming an object never written.
TEST(DocumentOracleTest, ImagesOutOfOrderAndMissingObjectsAreMalformed) {
    for (const int32_t emulation : {kPdf, kPclm}) {
        ExactJob job(emulation, 1);
        ASSERT_TRUE(job.started);
        ASSERT_TRUE(job.StartPage());
        for (int32_t n = 0; n < job.Bands(); ++n) ASSERT_EQ(job.Band(n), 1);
        ASSERT_TRUE(job.EndPage());
        ASSERT_TRUE(job.EndJob());
        const Bytes sound = job.job.Stream();
        // The document must pass before it is changed, or a refusal afterwards would prove nothing
        // about the change.
        ASSERT_TRUE(testing::StreamOracle::Instance().Check(emulation, sound).wellFormed) << emulation;
        Bytes broken = sound;
        if (emulation == kPdf) {
            // RST1 made RST2: the second band's interval out of its place.
            const uint8_t rst1[] = {0xFF, 0xD1};
            // Coded JPEG data puts a 00 after each FF byte, so FF D1 inside a scan is a marker and
            // not picture data.
            const auto at = std::search(broken.begin(), broken.end(), std::begin(rst1), std::end(rst1));
            ASSERT_NE(at, broken.end());
            at[1] = 0xD2;
        } else {
            // The second strip's image named as object 0, the free entry.
            const std::string text(broken.begin(), broken.end());
            // Eight characters lead up to the 7, so at + 8 is the object number. One digit
            // replaces another, so the length and the offsets in the table stay right and only the
            // reference is wrong.
            const size_t at = text.find("/Image1 7 0 R");
            ASSERT_NE(at, std::string::npos);
            broken[at + 8] = '0';
        }
        const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(emulation, broken);
        EXPECT_FALSE(verdict.wellFormed) << emulation;
        // The reason is checked too, so the document must be refused for the damage done here and
        // not for something else.
        EXPECT_NE(verdict.reason.find(emulation == kPdf ? "restart markers" : "object"), std::string::npos)
            << verdict.reason;
    }
}

// Bands skipped between filters sharing a page come out white in their
// places, whichever filter writes the band after the gap.
TEST_P(DocumentFilterCountTest, FiltersSharingAPageFillTheGaps) {
    ManualJob job(GetParam(), 2);
    ASSERT_TRUE(job.started);
    ASSERT_GE(job.Bands(), 6);
    ASSERT_EQ(job.Band(0, 0), 1);
    // Band 1 is missing when filter 1 writes band 2, so that filter fills a gap it did not leave.
    // Bands 3 and 4 are then filled by filter 0 with band 5, and anything below band 5 is left to
    // the end page.
    ASSERT_EQ(job.Band(2, 1), 1);
    ASSERT_EQ(job.Band(5, 0), 1);
    ASSERT_TRUE(job.End());
    const auto pdf = testing::WriteFile(testing::DocumentFolder() / "shared.pdf", job.job.Stream());
    EXPECT_EQ(ReaderComplaints(pdf, job.job.Stream()), "");
    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(GetParam(), job.job.Stream());
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
}

// Runs the tests of this suite once for each emulation, including those defined after the first
// group, such as the job without pages.
INSTANTIATE_TEST_SUITE_P(Emulations, DocumentFilterCountTest, ::testing::Values(kPdf, kPclm),
                         [](const auto& info) { return info.param == kPdf ? "pdf" : "pclm"; });

}  // namespace
}  // namespace tvra
