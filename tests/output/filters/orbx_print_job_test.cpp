// Whole ORBX jobs through the exported functions in processing mode 4, with
// halftoned bands handed straight to the print-format stage: every stream
// parses and its band records decode back to the bands sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/compress/band_fixtures.h"
#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_job_support.h"
#include "output/filters/orbx_stream_parser.h"
#include "output/mode_four_job.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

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
    if (!job.Ready()) return std::nullopt;
    const int32_t planes = job.Conversion().outputPlanes;
    auto makeBand = [&](int32_t p, int32_t n, const BandDescriptor& told) {
        SentBand band{told.bytesPerLine, told.lines, {}};
        const size_t planeBytes = static_cast<size_t>(told.bytesPerLine) * told.lines;
        Bytes data;
        for (int32_t plane = 0; plane < planes; ++plane) {
            const auto seed = static_cast<uint32_t>(p * 100 + n * 10 + plane);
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
    for (const Case c : {Case{160, "KCMY1X4", 40}, Case{200, "KCMY1X4", 40}, Case{140, "BLACK1", 0}}) {
        std::vector<SentBand> sent;
        const auto stream = RunJob(c.emulation, c.format, c.formatId, 2, 2, sent);
        ASSERT_TRUE(stream.has_value()) << c.emulation;
        const OrbxConfig config = *OrbxConfigFor(c.emulation);
        std::string error;
        const auto parsed = testing::ParseOrbxJob(*stream, config.recordMode, config.generation, &error);
        ASSERT_TRUE(parsed.has_value()) << c.emulation << ": " << error;
        ASSERT_EQ(parsed->pages.size(), 2u);
        std::vector<std::pair<const SentBand*, const Bytes*>> expected;
        for (const SentBand& band : sent) {
            for (const Bytes& plane : band.planes) {
                if (!std::all_of(plane.begin(), plane.end(), [](uint8_t b) { return b == 0xFF; })) {
                    expected.emplace_back(&band, &plane);
                }
            }
        }
        size_t i = 0;
        for (const auto& page : parsed->pages) {
            for (const auto& record : page.bands) {
                ASSERT_LT(i, expected.size());
                const auto decoded = testing::DecodeOrbxPayload(record.code, record.data,
                                                                expected[i].first->bytesPerLine,
                                                                expected[i].first->lines);
                ASSERT_TRUE(decoded.has_value()) << c.emulation << " code " << record.code;
                EXPECT_EQ(*decoded, *expected[i].second) << c.emulation << " record " << i;
                ++i;
            }
        }
        EXPECT_EQ(i, expected.size()) << c.emulation;
    }
}

}  // namespace
}  // namespace tvra
