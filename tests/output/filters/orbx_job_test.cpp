// Multi-page ORBX jobs through the print-format service's job commands, as
// processing mode 4 sends them; every stream is parsed and every band record
// decoded back to the planes sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "output/compress/band_fixtures.h"
#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_job_support.h"
#include "output/filters/orbx_stream_parser.h"
#include "output/print_format_driver.h"

namespace tvra {
namespace {

using testing::PrintFormatDriver;

constexpr int32_t kBands = 2;  // of a page's 54; the others are never sent

// A band of the stage's geometry with its planes one after another.
int32_t WritePlanes(PrintFormatDriver& driver, int32_t bandNumber,
                    const std::vector<std::vector<uint8_t>>& planes, int32_t filterIndex = 0) {
    // The driver takes a band as one block, so the order of `planes` is the order in which the
    // filter sees them. `filterIndex` picks the filter that gets the band.
    std::vector<uint8_t> data;
    for (const auto& plane : planes) data.insert(data.end(), plane.begin(), plane.end());
    return driver.WriteBandBytes(bandNumber, data, filterIndex);
}

TEST(OrbxJobTest, MultiPageJobsDecodeToTheBandsSent) {
    struct Case {
        int32_t emulation;
        int32_t format;
    };
    const Case cases[] = {{160, kKcmy1x4}, {200, kKcmy1x4}, {205, kKcmy1x4}, {164, kKcmy1x4},
                          {140, kBlack1},  {904, kBlack1}};
    for (const Case& c : cases) {
        // The result is used without a check, so an emulation added to the cases must have a
        // configuration. Its record mode and generation later tell the parser which form of the
        // stream to expect.
        const OrbxConfig config = *OrbxConfigFor(c.emulation);
        PrintFormatDriver driver(c.emulation, c.format, c.format);
        ASSERT_EQ(driver.Stage().enabled, 1) << c.emulation;
        JobRecord job{};
        ASSERT_EQ(driver.StartJob(job), 1) << c.emulation;
        const int32_t planes = GetPlaneCount(c.format);
        // Planes of each band: halftoned, blank, text-like bits, solid.
        std::vector<std::vector<std::vector<uint8_t>>> sent;
        for (int32_t page = 0; page < 2; ++page) {
            PageSetup setup{};
            setup.paperCode = 9;
            setup.xResolution = setup.yResolution = 600;
            setup.copies = page + 1;
            ASSERT_EQ(driver.StartPage(setup), 1) << c.emulation;
            const StageDescriptor& stage = driver.Stage();
            // Plane sizes come from the stage rather than from constants, since WriteBandBytes is
            // given only a number and bytes, and the decoders later use the same geometry.
            const size_t planeBytes = static_cast<size_t>(stage.bytesPerLine) * stage.lines;
            for (int32_t band = 0; band < kBands; ++band) {
                std::vector<std::vector<uint8_t>> bandPlanes{
                    testing::HalftonedBand(stage.bytesPerLine, stage.lines, static_cast<uint32_t>(band)),
                    std::vector<uint8_t>(planeBytes, 0xFF),
                    testing::TextLikeBand(stage.bytesPerLine, stage.lines, static_cast<uint32_t>(band)),
                    std::vector<uint8_t>(planeBytes, 0x00)};
                // A format with one plane keeps only the halftoned one; the blank, text-like and
                // solid planes are tested by the four-plane formats.
                bandPlanes.resize(static_cast<size_t>(planes));
                // Kept in sending order over the whole job: entries 0 and 1 are the first page's
                // bands, 2 and 3 the second's.
                sent.push_back(bandPlanes);
                ASSERT_EQ(WritePlanes(driver, band, bandPlanes), 1) << c.emulation;
            }
            EndPageRecord end{};
            end.endOfPageBytes[0] = 5;
            ASSERT_EQ(driver.EndPage(end), 1) << c.emulation;
        }
        ASSERT_EQ(driver.EndJob(), 1) << c.emulation;

        std::string error;
        const auto parsed = testing::ParseOrbxJob(driver.Stream(), config.recordMode, config.generation, &error);
        ASSERT_TRUE(parsed.has_value()) << c.emulation << ": " << error;
        ASSERT_EQ(parsed->pages.size(), 2u);
        size_t next = 0;
        for (const auto& page : parsed->pages) {
            // The pointers refer into `sent`, which must not grow from here on.
            std::vector<const std::vector<uint8_t>*> expected;
            for (int32_t band = 0; band < kBands; ++band) {
                for (const auto& plane : sent[next + static_cast<size_t>(band)]) {
                    // A plane of nothing but 0xFF gets no band record, so it must be left out of
                    // the list. With four planes that leaves three records a band and six a page.
                    const bool blank =
                        std::all_of(plane.begin(), plane.end(), [](uint8_t b) { return b == 0xFF; });
                    if (!blank) expected.push_back(&plane);
                }
            }
            next += kBands;
            // The counts must agree before the loop, as records and planes are paired by position
            // alone.
            ASSERT_EQ(page.bands.size(), expected.size()) << c.emulation;
            for (size_t i = 0; i < expected.size(); ++i) {
                // No JBIG header is passed, so a record of code 0x15 would come back empty and
                // fail the next check. An emulation that writes that code would need JbigHeaderFor
                // here.
                const auto decoded = testing::DecodeOrbxPayload(page.bands[i].code, page.bands[i].data,
                                                                driver.Stage().bytesPerLine,
                                                                driver.Stage().lines);
                ASSERT_TRUE(decoded.has_value()) << c.emulation;
                EXPECT_EQ(*decoded, *expected[i]) << c.emulation << " record " << i;
            }
        }
    }
}

TEST(OrbxJobTest, FiltersSharingAPageReportTheCoverageOfTheWholePage) {
    // Emulation 164 reports the first page's coverage; the same bands go to
    // one filter, or alternately to two whose counters the service merges.
    std::vector<std::vector<uint8_t>> reports;
    // The run with one filter comes first and sets the report that the run with two must match.
    for (const int32_t filters : {1, 2}) {
        PrintFormatDriver driver(164, kKcmy1x4, kKcmy1x4);
        JobRecord job{};
        // The number of filters belongs to the job record, so it is set before StartJob.
        job.filterCount = filters;
        ASSERT_EQ(driver.StartJob(job), 1);
        PageSetup setup{};
        setup.paperCode = 9;
        setup.xResolution = setup.yResolution = 600;
        setup.copies = 1;
        ASSERT_EQ(driver.StartPage(setup), 1);
        const StageDescriptor& stage = driver.Stage();
        const size_t planeBytes = static_cast<size_t>(stage.bytesPerLine) * stage.lines;
        for (int32_t band = 0; band < 4; ++band) {
            // The second plane is F0, F1, F2 and F3 in bands 0 to 3: never blank, and with 4, 3, 3
            // and 2 inked bits a byte. The bands thus differ in ink, and two filters end up with
            // unequal counts to merge.
            const std::vector<std::vector<uint8_t>> planes{
                testing::HalftonedBand(stage.bytesPerLine, stage.lines, static_cast<uint32_t>(band)),
                std::vector<uint8_t>(planeBytes, static_cast<uint8_t>(0xF0 + band)),
                std::vector<uint8_t>(planeBytes, 0xFF), std::vector<uint8_t>(planeBytes, 0x00)};
            // With one filter the remainder is 0 for each band; with two, bands 0 and 2 go to the
            // first and 1 and 3 to the second.
            ASSERT_EQ(WritePlanes(driver, band, planes, band % filters), 1);
        }
        EndPageRecord end{};
        // One byte must be nonzero, because end-of-page bytes that are all 0 make the filter write
        // the FF form instead of a coverage report.
        end.endOfPageBytes[0] = 1;
        ASSERT_EQ(driver.EndPage(end), 1);
        ASSERT_EQ(driver.EndJob(), 1);
        std::string error;
        const auto parsed = testing::ParseOrbxJob(driver.Stream(), 0, 3, &error);
        ASSERT_TRUE(parsed.has_value()) << filters << ": " << error;
        ASSERT_EQ(parsed->pages.size(), 1u);
        // Four bands with three planes that aren't blank. The count is the same for two filters,
        // so the records of both must reach the one stream.
        EXPECT_EQ(parsed->pages[0].bands.size(), 12u);
        ASSERT_EQ(parsed->pages[0].dataRecords.size(), 3u);
        EXPECT_EQ(parsed->pages[0].dataRecords[0].id, 16);
        reports.push_back(parsed->pages[0].dataRecords[0].data);
    }
    EXPECT_EQ(reports[1], reports[0]);
    // Equal reports prove nothing if both are the FF form, so this makes sure that coverage was
    // really given.
    EXPECT_NE(reports[0], std::vector<uint8_t>(8, 0xFF));
}

}  // namespace
}  // namespace tvra
