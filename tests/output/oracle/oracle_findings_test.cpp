// Jobs the stream oracle found malformed, kept as they were found.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/mode_four_job.h"
#include "output/oracle/stream_oracle.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

using testing::ModeFourJob;

constexpr int32_t kCapacity = 4 << 20;  // above what any command here asks for

// CMYK with an object plane to 1-bit black has no halftoning kernel: the
// driver's band reached the ORBX filter as it was and went out as a 1-bit
// band record whose payload held the CMYK bytes. A conversion like this is
// refused at set-up or its bands are refused one by one.
TEST(OracleFindingsTest, BandsNotInThePagesFormatAreRefused) {
    ModeFourJob job(150, "CMYK32PE8", 89, "BLACK1", 0, 600);
    if (!job.Ready()) return;  // refused at set-up
    JobRecord record{};
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record, nullptr, kCapacity), 1);
    PageSetup setup{};
    setup.paperCode = 9;
    setup.xResolution = setup.yResolution = 600;
    BandDescriptor told{};
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told, kCapacity), 1);
    Bytes data(static_cast<size_t>(told.bufferSize));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    BandDescriptor band = told;
    band.data = data.data();
    band.filterIndex = 0;
    band.side = nullptr;
    EXPECT_EQ(job.Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band, kCapacity), 0);
    EndPageRecord end{};
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end, nullptr, kCapacity), 1);
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr, nullptr, kCapacity), 1);
    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(150, job.Stream());
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
}

// An output format the library has no layout for was accepted, and its
// pages were written with 0 bits per pixel.
TEST(OracleFindingsTest, FormatsWithoutALayoutStartNoJob) {
    ModeFourJob job(160, "CMYK32", 30, "5", 5, 600);
    if (!job.Ready()) return;  // refused at set-up
    JobRecord record{};
    EXPECT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record, nullptr, kCapacity), 0);
    EXPECT_TRUE(job.Stream().empty());
}

// Runs `pages` custom pages of 200 x 400 dots at 300 dpi with `filters`
// filters; each page gets bands 0 to `bands` - 1 and then `extra` more band
// 0s, spread over the filters in turn. Every command gets the buffer
// capacity the job asked for.
Bytes RunPages(ModeFourJob& job, int32_t filters, int32_t pages, int32_t bands, int32_t extra) {
    JobRecord record{};
    record.filterCount = filters;
    EXPECT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record, nullptr, kCapacity), 1);
    int32_t endJobCapacity = record.endJobCapacity;
    int32_t sent = 0;
    for (int32_t p = 0; p < pages; ++p) {
        PageSetup setup{};
        setup.paperCode = 256;
        setup.pageWidth = 200;
        setup.pageHeight = 400;
        setup.xResolution = setup.yResolution = 300;
        BandDescriptor told{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told, record.startPageCapacity), 1);
        for (int32_t n = 0; n < bands + extra; ++n) {
            Bytes data(static_cast<size_t>(told.bufferSize));
            for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 3 + n);
            BandDescriptor band = told;
            band.data = data.data();
            band.filterIndex = sent++ % filters;
            band.side = reinterpret_cast<void*>(static_cast<intptr_t>(n < bands ? n : 0));
            band.firstLine = (n < bands ? n : 0) * told.lines;
            // A band more repeats band 0: refused, as a band above rows written.
            EXPECT_EQ(job.Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band, setup.bandBufferSize),
                      n < bands ? 1 : 0);
        }
        EndPageRecord end{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end, nullptr, record.endPageCapacity), 1);
        endJobCapacity = std::max(endJobCapacity, end.endJobCapacity);
    }
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr, nullptr, endJobCapacity), 1);
    return job.Stream();
}

// A PWG page whose bands came through two filters held the lines of both,
// but only the first filter's were counted: the end of the page added white
// lines past the header's height, and libcups read the rest as garbage.
TEST(OracleFindingsTest, PwgPagesSharedByFiltersHoldTheirHeight) {
    ModeFourJob job(30, "GRAY8", 10, 300);
    ASSERT_TRUE(job.Ready());
    // 400 - 2 x 50 = 300 printable lines: three bands of 128.
    const Bytes stream = RunPages(job, 2, 2, 3, 0);
    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(30, stream);
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
}

// The packet stream codes each plane of a page as one image: with the
// bands spread over two filters, each filter coded its own share, and their
// packets interleaved into images no reader could join.
TEST(OracleFindingsTest, PacketPagesSharedByFiltersAreOneImagePerPlane) {
    ModeFourJob job(201, "KCMY1X4", 40, 300);
    ASSERT_TRUE(job.Ready());
    const Bytes stream = RunPages(job, 2, 2, 3, 0);
    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(201, stream);
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
}

// The end of a packet page writes the last packet of every plane, but the
// job asked only for the 128 bytes of the end-of-page record: the end page
// of any inked page failed and left the page open.
TEST(OracleFindingsTest, PacketPagesEndInTheCapacityTheJobAsksFor) {
    ModeFourJob job(201, "KCMY1X4", 40, 300);
    ASSERT_TRUE(job.Ready());
    const Bytes stream = RunPages(job, 1, 2, 5, 0);
    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(201, stream);
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
}

// A bitmap page that got a band more than its header declares ran into the
// next page's header: a band over rows already written is refused.
TEST(OracleFindingsTest, BitmapPagesKeepTheHeadersHeight) {
    for (const int32_t filters : {1, 2}) {
        ModeFourJob job(1001, "RGB24", 20, 300);
        ASSERT_TRUE(job.Ready());
        const Bytes stream = RunPages(job, filters, 2, 3, 2);
        const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(1001, stream);
        EXPECT_TRUE(verdict.wellFormed) << filters << " filters: " << verdict.reason;
    }
}

// A page whose band area has no lines (a driver's geometry of height 0, a
// custom paper no taller than its margins) was started and written with a
// header of 0 lines, which no reader takes.
TEST(OracleFindingsTest, PagesWithoutABandAreaDoNotStart) {
    struct Case {
        int32_t emulation;
        const char* format;
        int32_t formatId;
        bool driverGeometry;
    };
    const Case cases[] = {{1001, "RGB24", 20, true}, {30, "GRAY8", 10, false}, {160, "BLACK1", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emulation);
        ModeFourJob job(c.emulation, c.format, c.formatId, 300);
        ASSERT_TRUE(job.Ready());
        JobRecord record{};
        ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record, nullptr, kCapacity), 1);
        PageGeometry geometry{};
        geometry.bandAreaWidth = geometry.printableWidth = 100;
        PageSetup setup{};
        setup.xResolution = setup.yResolution = 300;
        setup.paperCode = 256;
        setup.pageWidth = 400;
        setup.pageHeight = 100;  // the two margins of 50 dots
        if (c.driverGeometry) setup.geometry = &geometry;
        BandDescriptor told{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told, kCapacity), 0);
        EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr, nullptr, kCapacity), 1);
        const testing::StreamVerdict verdict =
            testing::StreamOracle::Instance().Check(c.emulation, job.Stream());
        EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
    }
}

}  // namespace
}  // namespace tvra
