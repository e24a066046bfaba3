// Whole PCL XL jobs through the exported functions in processing mode 4:
// every stream passes the tokenizer, and its images decode back to the
// bands sent (JPEG images through libjpeg, without warnings, at 35 dB).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/compress/jpeg/jpeg_judge.h"
#include "output/mode_four_job.h"
#include "output/oracle/pclxl_stream_reader.h"
#include "output/oracle/stream_oracle.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::JobExpectation;
using testing::SentBand;

constexpr int32_t kDpi = 150;

// Band n of page p: text-like lines, a smooth picture, or white (every third).
Bytes MakeBand(int32_t p, int32_t n, const BandDescriptor& told, int32_t pixelBytes) {
    Bytes data(static_cast<size_t>(told.bufferSize), 0xFF);
    if (n % 3 == 2) return data;
    const bool text = (n + p) % 3 == 0;
    for (int32_t y = 0; y < told.lines; ++y) {
        uint8_t* row = data.data() + static_cast<size_t>(y) * told.bytesPerLine;
        for (int32_t x = 0; x < told.width * pixelBytes; ++x) {
            // Text is black on white: the same in every channel.
            row[x] = text ? (((x / pixelBytes / 4 + y / 3 + p) % 5 == 0) ? 0 : 255)
                          : static_cast<uint8_t>(60 + (x / pixelBytes + y + 3 * n) / 16 + x % pixelBytes * 30);
        }
    }
    return data;
}

struct JobResult {
    Bytes stream;
    JobExpectation expected;
};

// Runs `pages` pages of every band the band area holds.
bool RunJob(int32_t emulation, const std::string& format, int32_t formatId, int32_t pages,
            JobResult& result) {
    testing::ModeFourJob job(emulation, format, formatId, kDpi);
    if (!job.Ready()) return false;
    const int32_t pixelBytes = formatId == 10 ? 1 : 3;
    JobRecord record{};
    if (job.Command(TVRA_OUTPUT_START_JOB, &record) != 1) return false;
    job.GrowBuffer(record.startPageCapacity);
    for (int32_t p = 0; p < pages; ++p) {
        PageSetup setup{};
        setup.paperCode = 9;
        setup.xResolution = setup.yResolution = kDpi;
        setup.copies = 1;
        BandDescriptor told{};
        if (job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told) != 1) return false;
        job.GrowBuffer(setup.bandBufferSize);
        const int32_t bands = (setup.bandAreaLines + told.lines - 1) / told.lines;
        for (int32_t n = 0; n < bands; ++n) {
            Bytes data = MakeBand(p, n, told, pixelBytes);
            if (job.WriteBand(told, n, data) != 1) {
                ADD_FAILURE() << "band " << n << " of " << told.width << " x " << told.lines << ", "
                              << told.bytesPerLine << " bytes a line";
                return false;
            }
            const int32_t lines = std::min(told.lines, setup.bandAreaLines - n * told.lines);
            SentBand sent{p, n, lines, told.bytesPerLine, {}};
            sent.planes.emplace_back(data.begin(),
                                     data.begin() + static_cast<long>(lines) * told.bytesPerLine);
            result.expected.bands.push_back(std::move(sent));
        }
        EndPageRecord end{};
        if (job.Command(TVRA_OUTPUT_END_PAGE, &end) != 1) return false;
    }
    if (job.Command(TVRA_OUTPUT_END_JOB, nullptr) != 1) return false;
    result.stream = job.Stream();
    return true;
}

TEST(Pcl6PrintJobTest, EveryEmulationGrayAndRgbOneAndTwoPages) {
    struct Case {
        int32_t emulation;
        bool jpeg;  // every image, or none
    };
    for (const Case c : {Case{2, false}, Case{6, false}, Case{7, false}, Case{40, false},
                         Case{41, false}, Case{42, true}, Case{43, true}}) {
        for (const auto& [format, formatId] : {std::pair{"GRAY8", 10}, std::pair{"RGB24", 20}}) {
            for (const int32_t pages : {1, 2}) {
                const std::string name = std::to_string(c.emulation) + " " + format + " " +
                                         std::to_string(pages) + " page(s)";
                JobResult result;
                ASSERT_TRUE(RunJob(c.emulation, format, formatId, pages, result)) << name;
                const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(
                    c.emulation, result.stream, &result.expected);
                EXPECT_TRUE(verdict.wellFormed) << name << ": " << verdict.reason;

                std::string why;
                const auto job = testing::ReadPclXlJob(result.stream, why);
                ASSERT_TRUE(job.has_value()) << name << ": " << why;
                ASSERT_EQ(job->pages.size(), static_cast<size_t>(pages)) << name;
                EXPECT_EQ(job->pages[0].colorSpace, formatId == 10 ? 1u : 2u) << name;
                std::vector<const SentBand*> inked;
                for (const SentBand& band : result.expected.bands) {
                    if (!testing::IsBlankPlane(band.planes[0])) inked.push_back(&band);
                }
                size_t next = 0;
                for (const testing::PclXlPage& page : job->pages) {
                    for (const testing::PclXlImage& image : page.images) {
                        ASSERT_LT(next, inked.size()) << name;
                        const SentBand& band = *inked[next++];
                        EXPECT_EQ(image.method == 2, c.jpeg) << name;
                        // Bands at 150 dpi on a 600-dpi device.
                        EXPECT_EQ(image.destHeight, 4 * image.sourceHeight) << name;
                        EXPECT_EQ(image.cursorY, 4 * band.bandNumber * 128) << name;
                        if (image.method != 2) continue;
                        const auto decoded = testing::DecodeWithLibjpeg(image.data);
                        ASSERT_TRUE(decoded.has_value()) << name;
                        EXPECT_EQ(decoded->warnings, 0) << name;
                        ASSERT_EQ(decoded->height, band.lines) << name;
                        const size_t pixels = static_cast<size_t>(decoded->width) * decoded->components;
                        Bytes source;
                        for (int32_t y = 0; y < band.lines; ++y) {
                            const auto row = band.planes[0].begin() + static_cast<long>(y) * band.rowBytes;
                            source.insert(source.end(), row, row + static_cast<long>(pixels));
                        }
                        EXPECT_GE(testing::Psnr(source, decoded->pixels), 35.0)
                            << name << " band " << band.bandNumber;
                    }
                }
                EXPECT_EQ(next, inked.size()) << name;
            }
        }
    }
}

}  // namespace
}  // namespace tvra
