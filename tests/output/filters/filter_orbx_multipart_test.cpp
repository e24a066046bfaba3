// ORBX record mode 3 (emulation 300): the page extension, one EncCore part
// per byte channel with ink, and whole jobs read back by the oracle.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "output/compress/enccore/enccore_decoder.h"
#include "output/filter_factory.h"
#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_blank_channels.h"
#include "output/filters/orbx_job_support.h"
#include "output/mode_four_job.h"
#include "output/oracle/stream_oracle.h"
#include "output/page_record.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

// Bit c of the flags is set when byte c of every whole pixel is 0xFF, and the return value tells
// whether all channels are blank. In the third case 0xFE in channel 2 is enough to count as ink
// and leaves 0b011.
TEST(OrbxBlankChannelsTest, FlagsEachChannelWithoutInk) {
    struct Case {
        int bytes;
        Bytes data;
        uint32_t flags;
    };
    const Case cases[] = {
        {2, {0xFF, 0x00, 0xFF, 0xFF}, 0b01},
        {2, {0xFF, 0xFF, 0xFF, 0xFF, 0x00}, 0b11},  // the part pixel is left out
        {3, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}, 0b011},
        {3, {0x10, 0x20, 0x30}, 0b000},
        {4, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}, 0b0111},
        {4, Bytes(64, 0xFF), 0b1111},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a function that left the flags unwritten
        // would be noticed, even where the result is 0.
        uint32_t flags = 99;
        bool all = false;
        switch (c.bytes) {
            case 2: all = IsBlankChannels2(c.data.data(), c.data.size(), &flags); break;
            case 3: all = IsBlankChannels3(c.data.data(), c.data.size(), &flags); break;
            default: all = IsBlankChannels4(c.data.data(), c.data.size(), &flags); break;
        }
        EXPECT_EQ(flags, c.flags) << c.bytes;
        // All channels blank means the lowest `bytes` bits are set, for example (1 << 3) - 1 =
        // 0b111.
        EXPECT_EQ(all, c.flags == (1u << c.bytes) - 1) << c.bytes;
    }
}

// A page of emulation 300's filter at 600 dpi with bands of `format`.
class MultiPartPage {
public:
    // The recorder is built on the filter and so has to be declared after it. The page is started
    // here, which leaves a test to write its bands and then call Read once, as Read ends the page.
    MultiPartPage() : filter_(*OrbxConfigFor(300)), job_(filter_) {
        page_.colour = 1;
        page_.outputBitsPerPixel = 24;
        page_.rasterXDpi = 600;
        page_.rasterYDpi = 300;
        filter_.GetBandGeometry(&page_);
        job_.Run([&] { return filter_.StartPage(&page_); });
    }
    // Writes one band; false when the command failed.
    bool Write(int32_t format, Bytes band, int32_t width, int32_t lines, int32_t rowBytes) {
        // The block points into `band`, a copy owned by this call, which lives until WriteBand has
        // returned. The depth follows from the row: 450 bytes for 150 pixels are 3 bytes, or 24
        // bits.
        BandBlock block = testing::MakeBandBlock(band, width, lines, rowBytes, 8 * (rowBytes / width), 1);
        block.format = format;
        block.bandNumber = 1;
        job_.Run([&] { return filter_.WriteBand(&page_, &block); });
        return !filter_.Failed();
    }
    std::optional<testing::OrbxPageRead> Read() {
        job_.Run([&] { return filter_.EndPage(&page_); });
        std::string error;
        // The filter wrote a page but no job around it, so the stream is wrapped first. The 3 is
        // the record mode and the 7 the generation.
        const auto job = testing::ParseOrbxJob(testing::WrapAsJob(job_.stream()), 3, 7, &error);
        EXPECT_TRUE(job) << error;
        if (!job || job->pages.size() != 1) return std::nullopt;
        return job->pages[0];
    }

private:
    FilterORBX filter_;
    testing::OrbxJobRecorder job_;
    PageRecord page_;
};

Bytes Pixels(int32_t count, int32_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes band(static_cast<size_t>(count) * bytes);
    // The largest value is 6 x 30 + 2 = 182, so no byte is 0xFF and every channel has ink. The
    // period 7 shares no factor with 2, 3 or 4, so each channel runs through all the steps. A
    // given seed repeats the same band.
    for (size_t i = 0; i < band.size(); ++i) band[i] = static_cast<uint8_t>(i % 7 * 30 + random() % 3);
    return band;
}

// Collects byte c of each pixel, which is the plane that a part should decode to.
Bytes Channel(const Bytes& band, int32_t bytes, int32_t c) {
    Bytes samples;
    for (size_t i = static_cast<size_t>(c); i < band.size(); i += static_cast<size_t>(bytes)) samples.push_back(band[i]);
    return samples;
}

TEST(FilterOrbxMultiPartTest, PageRecordIsFollowedByItsExtension) {
    MultiPartPage page;
    const auto read = page.Read();
    ASSERT_TRUE(read);
    // Bytes 1 to 4 hold 17 with the highest byte first, the length of the whole extension with its
    // first byte included.
    const std::array<uint8_t, 17> extension{0x15, 0, 0, 0, 17, 7, 6, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(read->extension, extension);
}

// The part codes follow the colour and not the byte position: code 5 is red, byte 0 in RGB and
// byte 2 in BGR, and it comes first in both. The fourth byte of BGRx and RGBx gets no part, while
// the object byte of format 85 is sent as code 8.
TEST(FilterOrbxMultiPartTest, EachChannelWithInkIsAPartInTheFormatsOrder) {
    struct Case {
        const char* name;
        int32_t format;
        int32_t bytes;
        std::vector<std::pair<int32_t, int32_t>> parts;  // code, byte channel
        int32_t blankChannel;                            // -1 for none
    };
    const Case cases[] = {
        {"gray", 93, 1, {{4, 0}}, -1},
        {"gray with object byte", 81, 2, {{4, 0}, {8, 1}}, -1},
        {"RGB", 94, 3, {{5, 0}, {6, 1}, {7, 2}}, -1},
        {"BGR", 95, 3, {{5, 2}, {6, 1}, {7, 0}}, -1},
        {"BGR, blank green", 95, 3, {{5, 2}, {7, 0}}, 1},
        {"BGRx", 96, 4, {{5, 2}, {6, 1}, {7, 0}}, -1},
        {"RGBx", 97, 4, {{5, 0}, {6, 1}, {7, 2}}, -1},
        {"BGR and object", 85, 4, {{5, 2}, {6, 1}, {7, 0}, {8, 3}}, -1},
        {"BGR, blank object", 85, 4, {{5, 2}, {6, 1}, {7, 0}}, 3},
    };
    for (const Case& c : cases) {
        MultiPartPage page;
        const int32_t width = 150;
        const int32_t lines = 5;
        Bytes band = Pixels(width * lines, c.bytes, static_cast<uint32_t>(c.format));
        if (c.blankChannel >= 0) {
            // Blanks one channel across the whole band, so its part must disappear while the
            // others keep their codes and order.
            for (size_t i = static_cast<size_t>(c.blankChannel); i < band.size(); i += static_cast<size_t>(c.bytes)) band[i] = 0xFF;
        }
        ASSERT_TRUE(page.Write(c.format, band, width, lines, width * c.bytes)) << c.name;
        const auto read = page.Read();
        ASSERT_TRUE(read) << c.name;
        ASSERT_EQ(read->bands.size(), c.parts.size()) << c.name;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const testing::OrbxBandRecordRead& part = read->bands[i];
            EXPECT_EQ(part.colourId, c.parts[i].first) << c.name;
            EXPECT_EQ(part.code, 23);
            // The extent counts pixels, so it stays 150 even where a row has 450 or 600 bytes.
            EXPECT_EQ(part.extent, width);
            EXPECT_EQ(part.lines, lines);
            const auto plane = testing::DecodeEncCorePlane(part.data);
            ASSERT_TRUE(plane) << c.name;
            EXPECT_EQ(plane->samples, Channel(band, c.bytes, c.parts[i].second)) << c.name << " part " << i;
        }
    }
}

TEST(FilterOrbxMultiPartTest, BlankBandsWriteNothingAndBandsWithoutPartsFail) {
    MultiPartPage blank;
    // A blank band succeeds without writing, which the parsed page confirms by having no bands.
    EXPECT_TRUE(blank.Write(94, Bytes(90 * 3, 0xFF), 30, 3, 90));
    EXPECT_TRUE(blank.Read()->bands.empty());
    // A format the language has no parts for loses no ink silently.
    MultiPartPage none;
    // The refused band must leave no partial record, as the page is still ended and parsed
    // afterwards.
    EXPECT_FALSE(none.Write(86, Pixels(30 * 3, 4, 1), 30, 3, 120));
    EXPECT_TRUE(none.Read()->bands.empty());
    // Lines shorter than the format's pixels.
    MultiPartPage shortLines;
    // 60 bytes for 30 pixels are 2 per pixel, while format 94 needs 3.
    EXPECT_FALSE(shortLines.Write(94, Pixels(30 * 3, 2, 1), 30, 3, 60));
}

// Whole jobs of emulation 300 through the exports, gray and colour, two
// pages with a blank band and a band blank in one channel.
TEST(FilterOrbxMultiPartTest, ModeFourJobsReadBack) {
    struct Job {
        const char* input;
        int32_t format;
        const char* output;
        int32_t outputFormat;
        int32_t bytes;
    };
    // The colour stage brings the driver's bands into the stage's formats
    // 93 to 96.
    const Job jobs[] = {{"GRAY8", 10, "BLACK1", 0, 1}, {"RGB24", 20, "KCMY1X4", 40, 3},
                        {"BGR24", 21, "KCMY2X4", 44, 3}, {"BGRA32", 23, "KCMY1X4", 40, 4}};
    for (const Job& j : jobs) {
        for (const int32_t dpi : {300, 600}) {
            testing::ModeFourJob job(300, j.input, j.format, j.output, j.outputFormat, dpi);
            ASSERT_TRUE(job.Ready()) << j.input;
            // Filled by the callback below while the job runs, with blank bands included, so the
            // oracle has to accept a band that left nothing in the stream.
            testing::JobExpectation sent;
            const bool ran = job.Run(
                2, [](const BandDescriptor&) { return 3; },
                [&](int32_t p, int32_t n, const BandDescriptor& told) {
                    Bytes band(static_cast<size_t>(told.bytesPerLine) * told.lines, 0xFF);
                    // Band 1 stays blank. The others change value every 97 bytes and differ by
                    // page and band, so a band put in the wrong place is noticed.
                    if (n != 1) {
                        for (size_t i = 0; i < band.size(); ++i) {
                            band[i] = static_cast<uint8_t>((i / 97 + p * 50 + n * 7) % 256);
                        }
                        // Blanks the second channel of band 2. Gray is left out because its only
                        // channel would then be blank and the band would match band 1.
                        if (n == 2 && j.bytes > 1) {
                            for (size_t i = 1; i < band.size(); i += static_cast<size_t>(j.bytes)) band[i] = 0xFF;
                        }
                    }
                    sent.bands.push_back({p, n, told.lines, told.bytesPerLine, {band}});
                    return band;
                });
            ASSERT_TRUE(ran) << j.input << " at " << dpi;
            const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(300, job.Stream(), &sent);
            EXPECT_TRUE(verdict.wellFormed) << j.input << " at " << dpi << ": " << verdict.reason;
            if (j.bytes != 3 || dpi != 600) continue;
            // The reader tells other samples and missing or extra bands.
            testing::JobExpectation other = sent;
            // Byte 31 is channel 1 of pixel 10 in the first line, so a single changed sample has
            // to be enough for a refusal.
            other.bands[0].planes[0][3 * 10 + 1] ^= 0x40;
            EXPECT_FALSE(testing::StreamOracle::Instance().Check(300, job.Stream(), &other).wellFormed);
            other = sent;
            // Index 2 is an inked band of the first page. Index 1 would not serve here, as that
            // band is blank and has no parts in the stream to be left over.
            other.bands.erase(other.bands.begin() + 2);
            EXPECT_FALSE(testing::StreamOracle::Instance().Check(300, job.Stream(), &other).wellFormed);
            other = sent;
            // Expects the first band once more at the end, which the stream does not contain.
            other.bands.push_back(other.bands[0]);
            EXPECT_FALSE(testing::StreamOracle::Instance().Check(300, job.Stream(), &other).wellFormed);
        }
    }
}

}  // namespace
}  // namespace tvra
