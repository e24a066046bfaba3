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
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

struct SentBand {
    int32_t bytesPerLine;
    int32_t lines;
    std::vector<Bytes> planes;
};

// Runs `pages` pages of `bands` bands through a handle; returns the stream.
std::optional<Bytes> RunJob(int32_t emulation, const std::string& format, int32_t formatId,
                            int32_t pages, int32_t bands, std::vector<SentBand>& sent) {
    HandleInfo info{};
    const std::string creation = "N_EMULID=" + std::to_string(emulation);
    void* handle = TVRA_CreateHandle(creation.c_str(), &info);
    if (handle == nullptr) return std::nullopt;
    ConversionInfo conversion{};
    const std::string text = "ID_INPUTFORMAT=" + format + ",ID_OUTPUTFORMAT=" + format +
                             ",N_XRES=600,N_YRES=600";
    Bytes stream;
    int32_t capacity = 4096;
    auto command = [&](int32_t code, void* record, BandDescriptor* band) {
        BandDescriptor plain{};
        BandDescriptor& use = band != nullptr ? *band : plain;
        use.format = formatId;
        use.outputCommand = code;
        use.commandFlag = 1;
        use.commandRecord = record;
        Bytes data(static_cast<size_t>(capacity));
        JobOutputBuffer b{formatId, capacity, 0, data.data()};
        const int32_t result = TVRA_Process(handle, TVRA_MODE_OUTPUT_COMMAND, &use, &b);
        if (result == 1) stream.insert(stream.end(), data.begin(), data.begin() + b.length);
        return result == 1;
    };
    bool ok = TVRA_InitializeConversion(handle, text.c_str(), &conversion) == 1;
    JobRecord job{};
    ok = ok && command(TVRA_OUTPUT_START_JOB, &job, nullptr);
    capacity = std::max(job.startPageCapacity, capacity);
    for (int32_t p = 0; ok && p < pages; ++p) {
        PageSetup setup{};
        setup.paperCode = 9;
        setup.xResolution = setup.yResolution = 600;
        setup.copies = 1;
        BandDescriptor told{};
        ok = command(TVRA_OUTPUT_START_PAGE, &setup, &told);
        capacity = std::max(setup.bandBufferSize, capacity);
        for (int32_t n = 0; ok && n < bands; ++n) {
            SentBand band{told.bytesPerLine, told.lines, {}};
            const size_t planeBytes = static_cast<size_t>(told.bytesPerLine) * told.lines;
            Bytes data;
            for (int32_t plane = 0; plane < conversion.outputPlanes; ++plane) {
                const auto seed = static_cast<uint32_t>(p * 100 + n * 10 + plane);
                band.planes.push_back(plane == 1 ? Bytes(planeBytes, 0xFF)
                                                 : testing::HalftonedBand(told.bytesPerLine, told.lines, seed));
                data.insert(data.end(), band.planes.back().begin(), band.planes.back().end());
            }
            data.resize(std::max(data.size(), static_cast<size_t>(told.bufferSize)), 0xFF);
            BandDescriptor write = told;
            write.data = data.data();
            write.filterIndex = 0;
            write.side = reinterpret_cast<void*>(static_cast<intptr_t>(n));
            write.firstLine = n * told.lines;
            write.driverLineTags = nullptr;
            ok = command(TVRA_OUTPUT_WRITE_BAND, nullptr, &write);
            sent.push_back(band);
        }
        EndPageRecord end{};
        ok = ok && command(TVRA_OUTPUT_END_PAGE, &end, nullptr);
    }
    ok = ok && command(TVRA_OUTPUT_END_JOB, nullptr, nullptr);
    TVRA_ReleaseHandle(handle);
    if (!ok) return std::nullopt;
    return stream;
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
