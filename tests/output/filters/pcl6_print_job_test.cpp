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

// Serves both as the job's resolution and as the page setup's x and y resolution. The factor 4 in
// the checks on destHeight and cursorY is 600 / 150, so a change here must change those checks as
// well.
constexpr int32_t kDpi = 150;

// Page 0 has text in bands 0, 3, 6 and so on. On page 1 the formula picks bands 2, 5, 8, which
// MakeBand leaves white, so the inked bands of that page are all pictures. The test reads the
// expected coding of emulation 41 from this function, so it must stay in step with MakeBand.
bool IsTextBand(int32_t p, int32_t n) { return (n + p) % 3 == 0; }

// Band n of page p: text-like lines, a smooth picture, or white (every third).
Bytes MakeBand(int32_t p, int32_t n, const BandDescriptor& told, int32_t pixelBytes) {
    // Starting from 0xFF keeps the padding after the last pixel of a row white, since the loop
    // below writes only width * pixelBytes bytes of each row.
    Bytes data(static_cast<size_t>(told.bufferSize), 0xFF);
    if (n % 3 == 2) return data;
    const bool text = IsTextBand(p, n);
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

// Every byte random: the coders' worst case.
Bytes MakeNoise(const BandDescriptor& told, uint32_t seed) {
    Bytes data(static_cast<size_t>(told.bufferSize), 0xFF);
    // The + 1 gives seed 0 the state 1. Unsigned arithmetic wraps, so a seed yields the same bytes
    // on every run.
    uint32_t state = seed * 2654435761u + 1;
    // The noise covers row padding too, as it runs over bytesPerLine rather than the pixel width;
    // whatever the buffer holds beyond the last line stays 0xFF.
    for (size_t i = 0; i < static_cast<size_t>(told.bytesPerLine) * told.lines; ++i) {
        state = state * 1664525u + 1013904223u;
        // The high byte is taken because the low bits of such a generator repeat after short
        // periods, which a coder could compress.
        data[i] = static_cast<uint8_t>(state >> 24);
    }
    return data;
}

// Filled by RunJob: the finished stream and the bands that went into it, in sending order. When
// RunJob returns false, expected may hold only some of the bands and stream is not set.
struct JobResult {
    Bytes stream;
    JobExpectation expected;
};

// Runs `pages` pages of every band the band area holds.
bool RunJob(int32_t emulation, const std::string& format, int32_t formatId, int32_t pages,
            JobResult& result, bool noisy = false) {
    // Each call sizes the buffer for a later one: START_JOB reports the capacity for START_PAGE,
    // and START_PAGE the capacity for the bands, so the order of calls and GrowBuffer matters.
    testing::ModeFourJob job(emulation, format, formatId, kDpi);
    if (!job.Ready()) return false;
    // Any id other than 10 counts as three bytes a pixel, so a new format needs its own case here.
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
        // Rounds up so that a partial last band is sent as well: an area of 1700 lines in bands of
        // 128 gives (1700 + 127) / 128 = 14 bands, the last with 36 lines inside the area.
        const int32_t bands = (setup.bandAreaLines + told.lines - 1) / told.lines;
        for (int32_t n = 0; n < bands; ++n) {
            Bytes data = noisy ? MakeNoise(told, static_cast<uint32_t>(n)) : MakeBand(p, n, told, pixelBytes);
            // White bands must return 1 here too, although they are expected to leave no image in
            // the stream.
            if (job.WriteBand(told, n, data) != 1) {
                ADD_FAILURE() << "band " << n << " of " << told.width << " x " << told.lines << ", "
                              << told.bytesPerLine << " bytes a line";
                return false;
            }
            // The last band is handed over at full height, but only its lines inside the band area
            // are recorded as expected.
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

// Walks the images of all pages in step with the inked bands sent, so a missing, extra or
// reordered image shows up as a mismatch. Pixels are compared here for JPEG images only; for the
// other codings the oracle gets the sent bands to check against.
TEST(Pcl6PrintJobTest, EveryEmulationGrayAndRgbOneAndTwoPages) {
    enum class Jpeg { kNone, kAll, kPictures };
    struct Case {
        int32_t emulation;
        Jpeg jpeg;
    };
    // 41 takes JPEG for the bands its classifier finds picture-like.
    for (const Case c : {Case{2, Jpeg::kNone}, Case{6, Jpeg::kNone}, Case{7, Jpeg::kNone},
                         Case{40, Jpeg::kNone}, Case{41, Jpeg::kPictures}, Case{42, Jpeg::kAll},
                         Case{43, Jpeg::kAll}}) {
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
                // White bands are dropped from the expectation, since they produce no image. The
                // pointers refer into result.expected.bands, which must not grow while they are in
                // use.
                std::vector<const SentBand*> inked;
                for (const SentBand& band : result.expected.bands) {
                    if (!testing::IsBlankPlane(band.planes[0])) inked.push_back(&band);
                }
                // Not reset between pages, because inked lists the bands of the whole job in
                // order.
                size_t next = 0;
                for (const testing::PclXlPage& page : job->pages) {
                    for (const testing::PclXlImage& image : page.images) {
                        ASSERT_LT(next, inked.size()) << name;
                        const SentBand& band = *inked[next++];
                        const bool picture = !IsTextBand(band.page, band.bandNumber);
                        EXPECT_EQ(image.method == 2,
                                  c.jpeg == Jpeg::kAll || (c.jpeg == Jpeg::kPictures && picture))
                            << name << " band " << band.bandNumber;
                        // Bands at 150 dpi on a 600-dpi device.
                        EXPECT_EQ(image.destHeight, 4 * image.sourceHeight) << name;
                        EXPECT_EQ(image.cursorY, 4 * band.bandNumber * 128) << name;
                        if (image.method != 2) continue;
                        const auto decoded = testing::DecodeWithLibjpeg(image.data);
                        ASSERT_TRUE(decoded.has_value()) << name;
                        EXPECT_EQ(decoded->warnings, 0) << name;
                        ASSERT_EQ(decoded->height, band.lines) << name;
                        // The decoded width sets the row length, so the padding that rowBytes
                        // includes stays out of the comparison.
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
                // Catches bands that were sent with ink but have no image, which the loop over
                // images alone would not notice.
                EXPECT_EQ(next, inked.size()) << name;
            }
        }
    }
}

// RunJob fails as soon as a band of noise does not return 1, so a band capacity that is too small
// for incompressible data ends the test there. The band number is the seed, which makes the bands
// differ from one another.
TEST(Pcl6PrintJobTest, NoisyBandsFitTheBandBuffer) {
    for (const int32_t emulation : {2, 6, 7, 40, 41, 42, 43}) {
        for (const auto& [format, formatId] : {std::pair{"GRAY8", 10}, std::pair{"RGB24", 20}}) {
            JobResult result;
            ASSERT_TRUE(RunJob(emulation, format, formatId, 1, result, true)) << emulation << " " << format;
            const testing::StreamVerdict verdict =
                testing::StreamOracle::Instance().Check(emulation, result.stream, &result.expected);
            EXPECT_TRUE(verdict.wellFormed) << emulation << " " << format << ": " << verdict.reason;
        }
    }
}

}  // namespace
}  // namespace tvra
