// Whole ORBX jobs through the exported functions in processing mode 4, with
// halftoned bands handed straight to the print-format stage: every stream
// parses and its band records decode back to the bands sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "output/compress/band_fixtures.h"
#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_job_support.h"
#include "output/filters/orbx_coverage.h"
#include "output/filters/orbx_stream_parser.h"
#include "output/mode_four_job.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

// One band as handed to the job, kept so that decoded records can be compared with it. Each entry
// of planes holds bytesPerLine * lines bytes, in the order the planes were sent.
struct SentBand {
    int32_t bytesPerLine;
    int32_t lines;
    std::vector<Bytes> planes;
};

// Runs `pages` pages of `bands` halftoned bands (plane 1 blank) at 600 dpi;
// returns the stream.
std::optional<Bytes> RunJob(int32_t emulation, const std::string& format, int32_t formatId,
                            int32_t pages, int32_t bands, std::vector<SentBand>& sent) {
    testing::ModeFourJob job(emulation, format, formatId, 600);
    job.copies = 1;
    // A job that cannot be set up or run gives an empty optional, which the callers assert on
    // before they touch sent.
    if (!job.Ready()) return std::nullopt;
    const int32_t planes = job.Conversion().outputPlanes;
    // Builds the data of band n of page p in the geometry the job asks for, and files the planes
    // in sent. The tests walk sent by page, then band, so the order in which bands are made is the
    // order of comparison.
    auto makeBand = [&](int32_t p, int32_t n, const BandDescriptor& told) {
        SentBand band{told.bytesPerLine, told.lines, {}};
        const size_t planeBytes = static_cast<size_t>(told.bytesPerLine) * told.lines;
        Bytes data;
        for (int32_t plane = 0; plane < planes; ++plane) {
            // The seed differs by page, band and plane, so that swapped data shows up in the
            // comparison: page 1, band 2, plane 3 gives 123. Seeds stay distinct while bands and
            // planes are fewer than ten.
            const auto seed = static_cast<uint32_t>(p * 100 + n * 10 + plane);
            // 0xFF bytes are white here. The blank second plane checks that uninked planes are
            // left out without shifting the ones after them.
            band.planes.push_back(plane == 1 ? Bytes(planeBytes, 0xFF)
                                             : testing::HalftonedBand(told.bytesPerLine, told.lines, seed));
            data.insert(data.end(), band.planes.back().begin(), band.planes.back().end());
        }
        sent.push_back(std::move(band));
        return data;
    };
    if (!job.Run(pages, [bands](const BandDescriptor&) { return bands; }, makeBand)) return std::nullopt;
    return job.Stream();
}

TEST(OrbxPrintJobTest, HalftonedPagesThroughTheExports) {
    struct Case {
        int32_t emulation;
        const char* format;
        int32_t formatId;
    };
    for (const Case c : {Case{160, "KCMY1X4", 40}, Case{200, "KCMY1X4", 40}, Case{140, "BLACK1", 0},
                         Case{130, "KCMY1X4", 40}, Case{141, "BLACK1", 0}, Case{161, "KCMY1X4", 40},
                         Case{162, "KCMY1X4", 40}, Case{202, "KCMY1X4", 40}, Case{203, "BLACK1", 0},
                         Case{204, "KCMY1X4", 40}, Case{206, "KCMY1X4", 40}}) {
        std::vector<SentBand> sent;
        const auto stream = RunJob(c.emulation, c.format, c.formatId, 2, 2, sent);
        ASSERT_TRUE(stream.has_value()) << c.emulation;
        const OrbxConfig config = *OrbxConfigFor(c.emulation);
        std::string error;
        const auto parsed = testing::ParseOrbxJob(*stream, config.recordMode, config.generation, &error);
        ASSERT_TRUE(parsed.has_value()) << c.emulation << ": " << error;
        ASSERT_EQ(parsed->pages.size(), 2u);
        // The planes that must have a record, in sending order, flattened over both pages. The
        // pointers go into sent, which must not grow from here on. With four planes of which plane
        // 1 alone is white, 2 pages of 2 bands give 12 entries.
        std::vector<std::pair<const SentBand*, const Bytes*>> expected;
        for (const SentBand& band : sent) {
            for (const Bytes& plane : band.planes) {
                if (!std::all_of(plane.begin(), plane.end(), [](uint8_t b) { return b == 0xFF; })) {
                    expected.emplace_back(&band, &plane);
                }
            }
        }
        // Runs on across the pages to follow expected, while index restarts with each page because
        // the JBIG header is looked up within the page.
        size_t i = 0;
        for (const auto& page : parsed->pages) {
            for (size_t index = 0; index < page.bands.size(); ++index) {
                const auto& record = page.bands[index];
                // Stops at a surplus record before expected is read past its end; the count check
                // after the loop catches missing ones.
                ASSERT_LT(i, expected.size());
                const auto decoded = testing::DecodeOrbxPayload(record.code, record.data,
                                                                expected[i].first->bytesPerLine,
                                                                expected[i].first->lines,
                                                                testing::JbigHeaderFor(page, index));
                ASSERT_TRUE(decoded.has_value()) << c.emulation << " code " << record.code;
                EXPECT_EQ(*decoded, *expected[i].second) << c.emulation << " record " << i;
                ++i;
            }
        }
        EXPECT_EQ(i, expected.size()) << c.emulation;
    }
}

// Emulation 201: each plane of a page is one JBIG image in packets; the
// packets of a plane joined decode to the bands sent over a blank page.
TEST(OrbxPrintJobTest, PacketPagesThroughTheExports) {
    for (const auto& [format, formatId] : {std::pair{"KCMY1X4", 40}, std::pair{"BLACK1", 0}}) {
        std::vector<SentBand> sent;
        const auto stream = RunJob(201, format, formatId, 2, 3, sent);
        ASSERT_TRUE(stream.has_value()) << format;
        std::string error;
        const auto parsed = testing::ParseOrbxPacketJob(*stream, &error);
        ASSERT_TRUE(parsed.has_value()) << error;
        ASSERT_EQ(parsed->pages.size(), 2u);
        const size_t planes = sent[0].planes.size();
        for (size_t p = 0; p < 2; ++p) {
            const auto& page = parsed->pages[p];
            for (size_t plane = 0; plane < planes; ++plane) {
                // Packets carry a colour id, not a plane number, so the plane's place in the band
                // buffer is mapped first.
                const int32_t colourId = kOrbxColourIds[plane];
                const Bytes joined = testing::JoinPacketPayloads(page, colourId);
                if (plane == 1) {  // never inked: no packets
                    EXPECT_TRUE(joined.empty());
                    continue;
                }
                // The joined packets must form one complete image, so a packet lost or out of
                // place fails here or in the comparison of the bytes.
                const auto decoded = testing::DecodeJbigWithLibjbig(joined);
                ASSERT_TRUE(decoded.has_value()) << format << " page " << p << " plane " << plane;
                const int32_t rowBytes = sent[0].bytesPerLine;
                EXPECT_EQ(decoded->width, static_cast<uint32_t>(rowBytes) * 8);
                Bytes expected;
                for (size_t b = 0; b < 3; ++b) {
                    // The three bands of a page lie together in sent: page 1, band 2 is entry 1 *
                    // 3 + 2 = 5.
                    const Bytes& part = sent[p * 3 + b].planes[plane];
                    expected.insert(expected.end(), part.begin(), part.end());
                }
                // The image may be taller than the three bands sent. The rows below them must be
                // white, so the expected bytes are filled up to the decoded height.
                expected.resize(static_cast<size_t>(rowBytes) * decoded->height, 0xFF);
                EXPECT_EQ(decoded->bytes, expected) << format << " page " << p << " plane " << plane;
            }
        }
    }
}

// A4 at 600 dpi: a band area of 6814 lines, 54 bands of 128 lines, the last
// holding 30. The driver sends 55 bands, the page being taller: the 55th is
// refused with nothing written and the job goes on; the 54th is cut to the
// 30 lines inside the area. Bands before the last few are white, so that
// only the bands at the end of the area make records.
TEST(OrbxPrintJobTest, PageTallerThanTheBandAreaStaysInsideIt) {
    constexpr int32_t kAreaLines = 6814;
    constexpr int32_t kBands = 54;
    // Counts the emulations that get past the skips below, so that the closing check fails when
    // too few were run for the test to mean much.
    int32_t emulationsRun = 0;
    for (const int32_t emulation :
         {130, 140, 141, 150, 151, 160, 161, 162, 163, 164, 165, 166, 200, 202, 203, 204, 205, 206,
          300, 904, 230}) {
        const std::optional<OrbxConfig> config = OrbxConfigFor(emulation);
        ASSERT_TRUE(config.has_value()) << emulation;
        if (!FilterORBX::IsSupported(*config)) continue;  // its coder is not built
        // 300 takes contone bands (filter_orbx_multipart_test.cpp).
        if (config->recordMode == kOrbxRecordMultiPart) continue;
        ++emulationsRun;
        testing::ModeFourJob job(emulation, "KCMY1X4", 40, 600);
        ASSERT_TRUE(job.Ready()) << emulation;
        JobRecord jobRecord{};
        // The commands must follow job order: start job, start page, the bands, end page, end job.
        // Start page reports the band geometry and buffer size that the band loop needs.
        ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &jobRecord), 1) << emulation;
        PageSetup setup{};
        setup.paperCode = 9;
        setup.xResolution = setup.yResolution = 600;
        setup.copies = 1;
        BandDescriptor told{};
        ASSERT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told), 1) << emulation;
        EXPECT_EQ(setup.bandAreaLines, kAreaLines) << emulation;
        job.GrowBuffer(setup.bandBufferSize);
        ASSERT_EQ(told.lines, 128);

        const int32_t planes = job.Conversion().outputPlanes;
        const size_t planeBytes = static_cast<size_t>(told.bytesPerLine) * told.lines;
        std::vector<Bytes> lastPlanes;  // band 53's, as sent
        for (int32_t n = 0; n <= kBands; ++n) {
            Bytes data;
            for (int32_t plane = 0; plane < planes; ++plane) {
                // Bands 0 to 51 are white; 52 to 54 carry ink outside plane 1. The refused band is
                // inked, so its writing nothing cannot come from its being blank.
                const Bytes bytes = n < kBands - 2 || plane == 1
                                        ? Bytes(planeBytes, 0xFF)
                                        : testing::HalftonedBand(told.bytesPerLine, told.lines,
                                                                 static_cast<uint32_t>(n * 10 + plane));
                if (n == kBands - 1) lastPlanes.push_back(bytes);
                data.insert(data.end(), bytes.begin(), bytes.end());
            }
            const size_t before = job.Stream().size();
            EXPECT_EQ(job.WriteBand(told, n, data), n < kBands ? 1 : 0) << emulation << " band " << n;
            if (n == kBands) {
                EXPECT_EQ(job.lastLength, 0) << emulation;
                EXPECT_EQ(job.Stream().size(), before) << emulation;
            }
        }
        EndPageRecord end{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end), 1) << emulation;
        EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1) << emulation;

        std::string error;
        const auto parsed =
            testing::ParseOrbxJob(job.Stream(), config->recordMode, config->generation, &error);
        ASSERT_TRUE(parsed.has_value()) << emulation << ": " << error;
        ASSERT_EQ(parsed->pages.size(), 1u);
        const testing::OrbxPageRead& page = parsed->pages[0];
        // The parser derives this from the page record alone: a page length of 3507 dots at 300
        // dpi gives 3507 * 2 - 200 = 6814 lines.
        EXPECT_EQ(page.bandAreaLines, kAreaLines) << emulation;
        EXPECT_EQ(page.bandCount, kBands) << emulation;
        // The last band's records: its inked planes cut to 30 lines.
        const size_t keptBytes = static_cast<size_t>(told.bytesPerLine) * 30;
        // Cursor into lastPlanes. Records are matched by plane order, as the plain layout has no
        // colour ids; white planes have no record and are stepped over. With four planes and plane
        // 1 white, three records match planes 0, 2 and 3 and the cursor ends at 4. A missing
        // record leaves it short.
        size_t plane = 0;
        for (size_t index = 0; index < page.bands.size(); ++index) {
            const testing::OrbxBandRecordRead& record = page.bands[index];
            if (record.bandNumber != kBands - 1) continue;
            EXPECT_EQ(record.lines, 30) << emulation;
            while (plane < lastPlanes.size() &&
                   std::all_of(lastPlanes[plane].begin(), lastPlanes[plane].end(),
                               [](uint8_t b) { return b == 0xFF; })) {
                ++plane;
            }
            ASSERT_LT(plane, lastPlanes.size()) << emulation;
            const Bytes expected(lastPlanes[plane].begin(), lastPlanes[plane].begin() + keptBytes);
            const auto decoded =
                testing::DecodeOrbxPayload(record.code, record.data, told.bytesPerLine, 30,
                                           testing::JbigHeaderFor(page, index));
            ASSERT_TRUE(decoded.has_value()) << emulation << " code " << record.code;
            EXPECT_EQ(*decoded, expected) << emulation << " plane " << plane;
            ++plane;
        }
        EXPECT_EQ(plane, lastPlanes.size()) << emulation;
    }
    EXPECT_GE(emulationsRun, 10);
}

// Bands at 300 dpi halftoned to 600: start page reports the band area in the
// driver's lines (6814 device lines are 3407 driver lines) and the band past
// it is refused.
TEST(OrbxPrintJobTest, BandAreaIsReportedAtTheDriversResolution) {
    // Input and output formats differ here: GRAY8 bands go in and BLACK1 is what the print format
    // takes, so the stages before it must halftone and scale.
    testing::ModeFourJob job(160, "GRAY8", 10, "BLACK1", 0, 600);
    ASSERT_TRUE(job.Ready());
    JobRecord jobRecord{};
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &jobRecord), 1);
    PageSetup setup{};
    setup.paperCode = 9;
    setup.xResolution = setup.yResolution = 300;
    setup.copies = 1;
    BandDescriptor told{};
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told), 1);
    EXPECT_EQ(setup.bandAreaLines, 3407);
    job.GrowBuffer(setup.bandBufferSize);
    // A band for these stages also carries context lines from above and below, which do not count
    // towards its own height. Its 64 own lines become 128 device lines.
    const int32_t ownLines = told.lines - told.contextAbove - told.contextBelow;
    ASSERT_EQ(ownLines, 64);
    for (const int32_t n : {53, 54}) {
        // Mid grey, so that halftoning leaves ink and band 53 makes a record. The buffer size
        // covers the context lines too.
        Bytes data(static_cast<size_t>(told.bufferSize), 0x80);
        EXPECT_EQ(job.WriteBand(told, n, data), n == 53 ? 1 : 0) << n;
    }
    EndPageRecord end{};
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end), 1);
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1);
    std::string error;
    const auto parsed = testing::ParseOrbxJob(job.Stream(), 0, 3, &error);
    ASSERT_TRUE(parsed.has_value()) << error;
    ASSERT_EQ(parsed->pages.size(), 1u);
    ASSERT_FALSE(parsed->pages[0].bands.empty());
    EXPECT_EQ(parsed->pages[0].bands.back().bandNumber, 53);
    EXPECT_EQ(parsed->pages[0].bands.back().lines, 30);
}

// Bands at 1 dpi leave the stages no lines: the print format starts the page
// but the band engine cannot size it, so the start fails and writes nothing,
// and neither its bands nor its end write anything.
TEST(OrbxPrintJobTest, PageWhoseStartFailsWritesNothing) {
    testing::ModeFourJob job(160, "GRAY8", 10, "BLACK1", 0, 600);
    ASSERT_TRUE(job.Ready());
    JobRecord jobRecord{};
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &jobRecord), 1);
    // Taken after start job, so that the job's own opening bytes do not count as written by the
    // page.
    const size_t jobStart = job.Stream().size();
    PageSetup setup{};
    setup.paperCode = 9;
    setup.xResolution = setup.yResolution = 1;
    BandDescriptor told{};
    EXPECT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told), 0);
    EXPECT_EQ(job.lastLength, 0);
    Bytes data(1024, 0x00);
    // Filled in by hand rather than from told, since the page start failed: 8 pixels of one byte
    // on one line are 8 bytes, well inside data.
    BandDescriptor band{};
    band.format = 10;
    band.width = 8;
    band.lines = 1;
    band.bytesPerLine = 8;
    band.bufferSize = 8;
    band.data = data.data();
    EXPECT_EQ(job.Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band), 0);
    EndPageRecord end{};
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end), 0);
    EXPECT_EQ(job.lastLength, 0);
    EXPECT_EQ(job.Stream().size(), jobStart);
    // The failed page leaves the job open, so it can still be closed normally.
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1);
    std::string error;
    const auto parsed = testing::ParseOrbxJob(job.Stream(), 0, 3, &error);
    ASSERT_TRUE(parsed.has_value()) << error;
    // A leftover page record would fail the parse as a page not ended, or show up here as a page.
    EXPECT_TRUE(parsed->pages.empty());
}

}  // namespace
}  // namespace tvra
