// Coverage counting and the end-of-page records of the ORBX filter.
#include "output/filters/orbx_coverage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "output/compress/compression_scheme.h"
#include "output/filter_factory.h"
#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_job_support.h"
#include "output/filters/orbx_stream_parser.h"

namespace tvra {
namespace {

using testing::OrbxJobRecorder;
using testing::OrbxTestBand;

// One plane of a band is 608 * 128 = 77824 bytes; a row holds 4864 pixels at 1 bit and 2432 at 2
// bits.
constexpr int32_t kRowBytes = 608;
constexpr int32_t kBandLines = 128;

PageRecord CoveragePage(FilterAbstract& filter, int32_t printableHeight, int32_t bitsPerPixel = 1) {
    PageRecord page;
    page.outputBitsPerPixel = bitsPerPixel;
    // The depth is set before this call and the sizes after it, so the heights and width the tests
    // rely on stand whatever the filter writes into the record.
    filter.GetBandGeometry(&page);
    page.printableWidth = kRowBytes * 8 / bitsPerPixel;
    page.printableHeight = printableHeight;
    page.bandAreaHeight = printableHeight;
    page.bandHeight = kBandLines;
    page.endOfPageBytes = {1, 2, 3, 0};
    page.endOfPageValue = 0x1234;
    return page;
}

// Four planes of one band: K with `inkedBytes` bytes of 0x00, the rest blank.
OrbxTestBand CoverageBand(int32_t number, size_t inkedBytes, int32_t bitsPerPixel = 1) {
    OrbxTestBand band;
    // A set bit is blank paper here, so 0xFF bytes carry no ink at any depth the counter handles.
    band.planes.assign(4, std::vector<uint8_t>(kRowBytes * kBandLines, 0xFF));
    // The fill has no bound of its own: `inkedBytes` must not exceed the plane's 77824 bytes. It
    // inks whole rows from the top, so a quarter of the plane is its first 32 lines.
    std::fill_n(band.planes[0].begin(), inkedBytes, 0x00);
    band.width = kRowBytes * 8 / bitsPerPixel;
    band.lines = kBandLines;
    band.rowBytes = kRowBytes;
    band.bitsPerPixel = bitsPerPixel;
    band.bandNumber = number;
    band.firstLine = number * kBandLines;
    return band;
}

// The end-of-page data records of a page's commands.
std::vector<testing::OrbxDataRecordRead> PageDataRecords(const std::vector<uint8_t>& commands,
                                                         int32_t recordMode, int32_t generation) {
    const auto parsed = testing::ParseOrbxJob(testing::WrapAsJob(commands), recordMode, generation);
    // A stream that doesn't parse is recorded as a failure and gives an empty list, which a
    // caller's check of the record count then stops on before it indexes. Otherwise the records
    // are those of the last page in the stream.
    EXPECT_TRUE(parsed.has_value());
    return parsed ? parsed->pages.back().dataRecords : std::vector<testing::OrbxDataRecordRead>{};
}

std::vector<uint8_t> Big16(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> bytes;
    // High byte first: 200 becomes 00 C8 and 10000 becomes 27 10.
    for (const uint16_t v : values) bytes.insert(bytes.end(), {uint8_t(v >> 8), uint8_t(v)});
    return bytes;
}

TEST(OrbxCoverageTest, InkCountsByDepth) {
    const std::vector<uint8_t> bytes{0x00, 0xFF, 0x0F, 0xE4, 0x12};
    // At 1 bit each 0 bit is ink: 0F has four, E4 (11100100) four and 12 (00010010) six, 22 in
    // all.
    EXPECT_EQ(CountInk(bytes, 1), 8 + 0 + 4 + 4 + 6);
    // 2 bits: 3 - v per pixel; E4 = 3 2 1 0.
    EXPECT_EQ(CountInk(bytes, 2), 12 + 0 + 6 + 6 + (3 + 2 + 3 + 1));
    // 4 bits: 15 - v per pixel.
    EXPECT_EQ(CountInk(bytes, 4), 30 + 0 + 15 + (1 + 11) + (14 + 13));
    // Depth 8 gives no count at all, even though the bytes hold values below 0xFF.
    EXPECT_EQ(CountInk(bytes, 8), 0);
}

TEST(OrbxCoverageTest, MiddleBandSampleInWholePercent) {
    // Emulation 204's sample with uncompressed planes: 30 bands, the middle
    // one (15, lines 1920 to 2047) with a quarter of its K bits 0.
    FilterORBX filter({5, 3, kSchemeUncompressed, kOrbxRecordPerPlane, true, false, false});
    PageRecord page = CoveragePage(filter, 30 * kBandLines);
    OrbxJobRecorder job(filter);
    job.Run([&] { return filter.StartPage(&page); });
    // This band is solid, so counting it by mistake would push the K figure above the expected 25.
    job.WriteBand(page, CoverageBand(14, kRowBytes * kBandLines));  // outside the sample
    // A quarter of 77824 bytes is 19456, each with all eight bits inked, hence exactly 25 percent
    // of the band.
    job.WriteBand(page, CoverageBand(15, kRowBytes * kBandLines / 4));
    job.Run([&] { return filter.EndPage(&page); });
    const auto records = PageDataRecords(job.stream(), kOrbxRecordPerPlane, 5);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, 16);
    EXPECT_EQ(records[0].type, 22);
    // One byte for each plane in the order sent, K first; the three blank planes report 0.
    EXPECT_EQ(records[0].data, (std::vector<uint8_t>{25, 0, 0, 0}));
}

TEST(OrbxCoverageTest, LowerPageFromTheMiddleBandDown) {
    auto filter = CreateFilter(165);
    PageRecord page = CoveragePage(*filter, 6400);
    OrbxJobRecorder job(*filter);
    job.Run([&] { return filter->StartPage(&page); });
    // The page is 50 bands high, so its middle falls on the edge of band 25 and the lower 3200
    // lines are 25 whole bands.
    EXPECT_EQ(filter->GetCoveredLines(&page), 3200);
    job.WriteBand(page, CoverageBand(24, kRowBytes * kBandLines));  // line 3072: not counted
    // Starting at -1 tells a counter that was written as 0 from one the call left alone.
    int32_t ink = -1, total = -1, lines = -1;
    filter->GetCoverage(0, &ink, &total, &lines);
    EXPECT_EQ(lines, 0);
    job.WriteBand(page, CoverageBand(25, kRowBytes * kBandLines / 2));  // line 3200: counted
    filter->GetCoverage(0, &ink, &total, &lines);
    EXPECT_EQ(lines, kBandLines);
    EXPECT_EQ(ink, kRowBytes * kBandLines / 2);  // 8 inked bits a byte, in units of 8
    for (int32_t plane = 0; plane < 4; ++plane) {
        // Lines that were never sent still belong to the area measured. One of the 25 bands
        // arrived, so each plane is told of the other 3072 lines before EndPage writes the report;
        // over the 128 received lines alone the same ink would be 50 percent.
        filter->FinishCoverage(plane, &page, 3200 - kBandLines);
    }
    job.Run([&] { return filter->EndPage(&page); });
    const auto records = PageDataRecords(job.stream(), kOrbxRecordPlain, 3);
    ASSERT_EQ(records.size(), 3u);
    // Half a band of ink over the 3200 lines from the middle down: 2.00 %.
    EXPECT_EQ(records[0].data, Big16({200, 0, 0, 0}));
    // Only the first three of the four end-of-page bytes go into this record; the value follows in
    // its own record, high byte first.
    EXPECT_EQ(records[1].data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(records[2].data, (std::vector<uint8_t>{0x12, 0x34}));
}

TEST(OrbxCoverageTest, FirstPageOfTheJobOnly) {
    // Four 16-bit figures of FFFF, the form the report takes when no coverage is given.
    const std::vector<uint8_t> noReport{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        std::array<uint8_t, 4> endBytes;
        int32_t bitsPerPixel;
        std::vector<std::vector<uint8_t>> pageReports;  // the (16, 24) data of pages 1 and 2
    };
    const Case cases[] = {
        // Every pixel at level 0, at 1 and at 2 bits: 100.00 % on the first page.
        {{1, 2, 3, 0}, 1, {Big16({10000, 0, 0, 0}), noReport}},
        {{1, 2, 3, 0}, 2, {Big16({10000, 0, 0, 0}), noReport}},
        // End-of-page bytes all 0: the FF form although the record exists.
        {{0, 0, 0, 0}, 1, {noReport, noReport}},
    };
    for (const Case& c : cases) {
        // One filter serves both pages of a case, because it has to remember that the first page
        // is done. A new filter for each page would make each of them a first page.
        auto filter = CreateFilter(164);
        OrbxJobRecorder job(*filter);
        for (int page = 0; page < 2; ++page) {
            PageRecord record = CoveragePage(*filter, kBandLines, c.bitsPerPixel);
            // Replaces the bytes CoveragePage filled in. The value 0x1234 stays, so the third case
            // shows that zero bytes alone hold back the value as well.
            record.endOfPageBytes = c.endBytes;
            job.Run([&] { return filter->StartPage(&record); });
            // The band covers the whole page and its K plane is solid. A zero byte counts 8 at 1
            // bit and 12 at 2 bits, yet both come to 10000 because the full amount grows with the
            // depth.
            job.WriteBand(record, CoverageBand(0, kRowBytes * kBandLines, c.bitsPerPixel));
            job.Run([&] { return filter->EndPage(&record); });
        }
        const auto parsed = testing::ParseOrbxJob(testing::WrapAsJob(job.stream()), 0, 3);
        ASSERT_TRUE(parsed.has_value());
        for (int page = 0; page < 2; ++page) {
            const auto& records = parsed->pages[page].dataRecords;
            ASSERT_EQ(records.size(), 3u);
            EXPECT_EQ(records[0].data, c.pageReports[page]) << c.bitsPerPixel << " page " << page;
            // The other two records follow the coverage record: with a report they carry the
            // page's own bytes and value, without one they hold FF FF FF and 0.
            const bool reported = c.pageReports[page] != noReport;
            const std::vector<uint8_t> endBytes =
                reported ? std::vector<uint8_t>{1, 2, 3} : std::vector<uint8_t>{0xFF, 0xFF, 0xFF};
            const std::vector<uint8_t> endValue =
                reported ? std::vector<uint8_t>{0x12, 0x34} : std::vector<uint8_t>{0, 0};
            EXPECT_EQ(records[1].data, endBytes);
            EXPECT_EQ(records[2].data, endValue);
        }
    }
}

TEST(OrbxCoverageTest, FiltersSharingAPageReportWhatOneFilterWould) {
    // Bands 0 to 3 and 46 to 49 of a 50-band page inked, the rest never sent;
    // one filter takes all of them, or two filters take a half each and the
    // print-format stage merges the second into the first.
    const auto bandsOf = [](int32_t first) {
        std::vector<OrbxTestBand> bands;
        // The amount of ink varies with the band number, from 1000 bytes in band 0 to 5000 in band
        // 49, so a band that is lost or counted twice changes the sum.
        for (int32_t n = first; n < first + 4; ++n) bands.push_back(CoverageBand(n, 1000 * (n % 5 + 1)));
        return bands;
    };
    const auto finish = [](FilterAbstract& first, std::vector<FilterAbstract*> others, PageRecord& page) {
        // Each plane is merged before it is finished. If the line count were read before the
        // merge, the lines the other filter had counted would be passed on as missing too. The
        // clamp at 0 keeps the missing count from going negative when more lines were counted than
        // the filter asks for.
        for (int32_t plane = 0; plane < 4; ++plane) {
            for (FilterAbstract* other : others) {
                int32_t ink = 0, total = 0, lines = 0;
                other->GetCoverage(plane, &ink, &total, &lines);
                first.AddCoverage(plane, ink, total, lines);
            }
            int32_t counted = 0;
            // Only the line count is wanted here, so the other two outputs are null.
            first.GetCoverage(plane, nullptr, nullptr, &counted);
            first.FinishCoverage(plane, &page, std::max(first.GetCoveredLines(&page) - counted, 0));
        }
    };
    std::vector<std::vector<testing::OrbxDataRecordRead>> reports;
    for (const bool shared : {false, true}) {
        auto first = CreateFilter(164);
        auto second = CreateFilter(164);
        PageRecord page = CoveragePage(*first, 50 * kBandLines);
        OrbxJobRecorder firstJob(*first);
        OrbxJobRecorder secondJob(*second);
        firstJob.Run([&] { return first->StartPage(&page); });
        // The second filter starts the page even in the unshared run, where it then gets no bands.
        // It never ends the page: its counters reach the report through the merge, and only the
        // first filter's stream is parsed.
        secondJob.Run([&] { return second->StartPage(&page); });
        for (const auto& band : bandsOf(0)) firstJob.WriteBand(page, band);
        for (const auto& band : bandsOf(46)) (shared ? secondJob : firstJob).WriteBand(page, band);
        finish(*first, shared ? std::vector<FilterAbstract*>{second.get()} : std::vector<FilterAbstract*>{},
               page);
        firstJob.Run([&] { return first->EndPage(&page); });
        reports.push_back(PageDataRecords(firstJob.stream(), 0, 3));
    }
    ASSERT_EQ(reports[0].size(), 3u);
    // Two reports without ink would also be equal, so the K figure must first be shown to be above
    // zero.
    EXPECT_NE(reports[0][0].data, Big16({0, 0, 0, 0}));
    EXPECT_EQ(reports[1][0].data, reports[0][0].data);
}

}  // namespace
}  // namespace tvra
