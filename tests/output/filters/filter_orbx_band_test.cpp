// Band records of the ORBX filter, and whole jobs of the ORBX emulations
// parsed back and decoded to the planes sent.
#include <gtest/gtest.h>

#include <string>

#include "output/compress/band_fixtures.h"
#include "output/compress/compression_scheme.h"
#include "output/filter_factory.h"
#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_job_support.h"
#include "output/filters/orbx_stream_parser.h"

namespace tvra {
namespace {

using testing::DecodeOrbxPayload;
using testing::OrbxJobRecorder;
using testing::OrbxTestBand;
using testing::ParseOrbxJob;

// At one bit per pixel these are 4864 pixels, the width that plain records and JBIG headers state.
constexpr int32_t kRowBytes = 608;
constexpr int32_t kLines = 40;  // room for a line of text

// A set bit is white in these planes, so 0xFF is a byte without ink and 0x00 is solid.
std::vector<uint8_t> Blank() { return std::vector<uint8_t>(kRowBytes * kLines, 0xFF); }

// K halftoned, C blank, M text-like bits, Y solid.
OrbxTestBand ColourBand(int32_t number) {
    // Planes are stored in the order K, C, M, Y. The band number seeds the K and M patterns, so
    // bands that are swapped or repeated would decode to the wrong content.
    OrbxTestBand band;
    band.planes = {testing::HalftonedBand(kRowBytes, kLines, static_cast<uint32_t>(number)), Blank(),
                   testing::TextLikeBand(kRowBytes, kLines, static_cast<uint32_t>(number)),
                   std::vector<uint8_t>(kRowBytes * kLines, 0x00)};
    band.width = kRowBytes * 8;
    band.lines = kLines;
    band.rowBytes = kRowBytes;
    band.bandNumber = number;
    band.firstLine = number * 128;
    return band;
}

// Keeps K alone, the first plane, and narrows the plane mask to match.
OrbxTestBand MonoBand(int32_t number) {
    OrbxTestBand band = ColourBand(number);
    band.planes.resize(1);
    band.planeMask = 1;
    return band;
}

PageRecord Page(FilterAbstract& filter, int32_t copies) {
    PageRecord page;
    page.paperCode = 9;
    page.copies = copies;
    page.outputBitsPerPixel = 1;
    filter.GetBandGeometry(&page);
    // Set after GetBandGeometry so that this value stands whatever the call puts into the record.
    // It leaves room for bands 0 to 2.
    page.bandAreaHeight = 3 * 128;
    return page;
}

TEST(FilterOrbxBandTest, JobsOfEveryOrbxEmulationDecodeToThePlanesSent) {
    for (const int32_t emulation :
         {0, 130, 140, 141, 150, 151, 160, 161, 162, 163, 164, 165, 166, 200, 202, 203, 204, 205, 206, 904}) {
        auto filter = CreateFilter(emulation);
        auto* orbx = dynamic_cast<FilterORBX*>(filter.get());
        ASSERT_NE(orbx, nullptr) << emulation;
        const OrbxConfig config = orbx->config();
        OrbxJobRecorder job(*filter);
        job.Run([&] { return filter->StartJob(600, 600, nullptr); });
        std::vector<std::vector<OrbxTestBand>> sent;
        for (int32_t pageNumber = 0; pageNumber < 2; ++pageNumber) {
            // The copies, 1 and then 2, let the parsed pages be told apart. The first page is in
            // colour and the second has K alone, so the filter has to change its plane count
            // within a job.
            PageRecord page = Page(*filter, pageNumber + 1);
            job.Run([&] { return filter->StartPage(&page); });
            sent.emplace_back();
            for (int32_t number = 0; number < 3; ++number) {
                sent.back().push_back(pageNumber == 0 ? ColourBand(number) : MonoBand(number));
                job.WriteBand(page, sent.back().back());
            }
            job.Run([&] { return filter->EndPage(&page); });
        }
        job.Run([&] { return filter->EndJob(nullptr); });
        ASSERT_FALSE(job.anyFailed()) << emulation;

        std::string error;
        const auto parsed = ParseOrbxJob(job.stream(), config.recordMode, config.generation, &error);
        ASSERT_TRUE(parsed.has_value()) << emulation << ": " << error;
        ASSERT_EQ(parsed->pages.size(), 2u) << emulation;
        for (size_t p = 0; p < 2; ++p) {
            const auto& page = parsed->pages[p];
            EXPECT_EQ(page.copies, static_cast<int32_t>(p + 1));
            EXPECT_EQ(page.pageRecord[14], config.generation);
            // Blank planes (C) write no record.
            std::vector<std::pair<int32_t, const std::vector<uint8_t>*>> expected;
            for (const auto& band : sent[p]) {
                for (size_t plane = 0; plane < band.planes.size(); ++plane) {
                    if (plane != 1) expected.emplace_back(band.bandNumber, &band.planes[plane]);
                }
            }
            ASSERT_EQ(page.bands.size(), expected.size()) << emulation;
            for (size_t i = 0; i < expected.size(); ++i) {
                const auto& record = page.bands[i];
                EXPECT_EQ(record.bandNumber, expected[i].first);
                EXPECT_EQ(record.lines, kLines);
                // Plain records state the width in pixels, 4864, and the other modes state it in
                // bytes, 608.
                EXPECT_EQ(record.extent, config.recordMode == kOrbxRecordPlain ? kRowBytes * 8 : kRowBytes);
                if (config.scheme == kSchemeAutoLZ) {
                    // One plane prefers LZW at 600 dpi; colour takes LZ.
                    EXPECT_EQ(record.code, p == 0 ? kSchemeLZOffsets : kSchemeLZW12) << emulation;
                }
                const auto decoded = DecodeOrbxPayload(record.code, record.data, kRowBytes, kLines,
                                                       testing::JbigHeaderFor(page, i));
                ASSERT_TRUE(decoded.has_value()) << emulation << " code " << record.code;
                // Comparing the decoded plane, not the compressed bytes, lets one check serve
                // every scheme.
                EXPECT_EQ(*decoded, *expected[i].second) << emulation << " record " << i;
            }
        }
    }
}

// Record mode 2: scheme 19 bands leave their BIH to the page's header
// record; scheme 24 bands each carry their own, with the AT offset of the
// plane's colorant (at most 127).
TEST(FilterOrbxBandTest, JbigBandsOfRecordMode2TakeTheirHeaderOut) {
    for (const int32_t emulation : {202, 206}) {
        auto filter = CreateFilter(emulation);
        ASSERT_NE(filter, nullptr) << emulation;
        OrbxJobRecorder job(*filter);
        PageRecord page = Page(*filter, 1);
        job.Run([&] { return filter->StartPage(&page); });
        OrbxTestBand band = ColourBand(1);
        // These offsets are in the order C, M, Y, K, unlike the planes, which start with K. The
        // 200 of M is above the limit and has to come out as 127.
        band.bandBytes = {0, 200, 3, 9};  // C, M, Y, K
        job.WriteBand(page, band);
        job.Run([&] { return filter->EndPage(&page); });
        // The job was neither started nor ended, so the page's bytes are wrapped before the
        // parser, which reads whole jobs, can take them.
        const auto parsed = ParseOrbxJob(testing::WrapAsJob(job.stream()), kOrbxRecordPerPlane, 5);
        ASSERT_TRUE(parsed.has_value()) << emulation;
        const auto& read = parsed->pages[0];
        ASSERT_EQ(read.bands.size(), 3u);  // K, M and Y; C is blank
        if (emulation == 202) {
            ASSERT_EQ(read.jbigHeaders.size(), 1u);
            // No band comes before the shared header, as a reader needs it to decode the first
            // one.
            EXPECT_EQ(read.jbigHeaders[0].bandsBefore, 0u);
            const auto& bih = read.jbigHeaders[0].bih;
            // The width is stored with its highest byte first.
            EXPECT_EQ((bih[4] << 24 | bih[5] << 16 | bih[6] << 8 | bih[7]), kRowBytes * 8);
            // The header states the full band height of 128 although this band has only 40 lines.
            // That is why the real line count is passed to RebuildJbigBand below.
            EXPECT_EQ(bih[11], 128);
            EXPECT_EQ(bih[19], 0x40);
        } else {
            ASSERT_EQ(read.jbigHeaders.size(), 3u);
            const uint8_t expectedMx[] = {9, 127, 3};  // K, M, Y
            for (size_t i = 0; i < 3; ++i) {
                // Header i follows i bands, which places each header directly ahead of the band it
                // describes.
                EXPECT_EQ(read.jbigHeaders[i].bandsBefore, i);
                EXPECT_EQ(read.jbigHeaders[i].bih[16], expectedMx[i]) << i;
            }
        }
        const std::vector<uint8_t>* planes[] = {&band.planes[0], &band.planes[2], &band.planes[3]};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(read.bands[i].code, 0x15);
            // The outside decoder needs a complete JBIG stream, so the header taken out of the
            // record is joined to its data again.
            const auto stream = testing::RebuildJbigBand(*testing::JbigHeaderFor(read, i), read.bands[i].data, kLines);
            const auto viaCommand = testing::DecodeJbigWithJbgtopbm(stream);
            ASSERT_TRUE(viaCommand.has_value()) << emulation << " " << i;
            EXPECT_EQ(viaCommand->bytes, *planes[i]) << emulation << " " << i;
        }
    }
}

TEST(FilterOrbxBandTest, PlainRecordsOfGenerationZeroCarryNoSum) {
    for (const int32_t generation : {0, 1}) {
        FilterORBX filter({generation, 1, kSchemeUncompressed, kOrbxRecordPlain, false, false, false});
        OrbxJobRecorder job(filter);
        PageRecord page = Page(filter, 1);
        // Called outside job.Run, so the page record stays out of the recorded stream and the
        // comparison sees the band record alone.
        filter.StartPage(&page);
        OrbxTestBand band{{{0x00, 0x01, 0xFF}}, 24, 1, 3, 1, 2, 0, 7};
        job.WriteBand(page, band);
        // The length counts the data and, from generation 1 on, the four bytes of the sum: 3 or 3
        // + 4 = 7. The sum adds up the data bytes, here 0x00 + 0x01 + 0xFF = 0x100, and is stored
        // with its highest byte first.
        std::vector<uint8_t> expected{0x0C, 2, 0x00, 24, 0x00, 1, 10, 0, 0, 0,
                                      static_cast<uint8_t>(generation == 0 ? 3 : 7), 0x00, 0x01, 0xFF};
        if (generation > 0) expected.insert(expected.end(), {0x00, 0x00, 0x01, 0x00});
        EXPECT_EQ(job.stream(), expected) << generation;
    }
}

TEST(FilterOrbxBandTest, LongHeadersBeyond256Bands) {
    struct Case {
        int32_t height;
        bool longForm;
    };
    // The page's last band: 62 of 63, 255 of 256 (the short form's largest
    // number) and 257 of 258.
    for (const Case c : {Case{8000, false}, Case{32768, false}, Case{33000, true}}) {
        // Rounds up to whole bands: (32768 + 127) / 128 = 256, so the last band is 255, while
        // 33000 lines give 258 bands and the last is 257.
        const int32_t last = (c.height + 127) / 128 - 1;
        for (const OrbxRecordMode mode : {kOrbxRecordPlain, kOrbxRecordPerPlane}) {
            FilterORBX filter({1, 3, kSchemeUncompressed, mode, false, false, false});
            OrbxJobRecorder job(filter);
            PageRecord page = Page(filter, 1);
            page.bandAreaHeight = c.height;
            // The declared height must not decide the form. 32768 + 200 lines would make 258 bands
            // and wrongly give the second case the long form.
            page.pageHeight = c.height + 200;  // what the page record declares
            job.Run([&] { return filter.StartPage(&page); });
            OrbxTestBand band = MonoBand(last);
            job.WriteBand(page, band);
            job.Run([&] { return filter.EndPage(&page); });
            const auto parsed = ParseOrbxJob(testing::WrapAsJob(job.stream()), mode, 1);
            ASSERT_TRUE(parsed.has_value());
            ASSERT_EQ(parsed->pages[0].bands.size(), 1u);
            const auto& record = parsed->pages[0].bands[0];
            EXPECT_EQ(record.longForm, c.longForm) << c.height;
            EXPECT_EQ(record.bandNumber, last) << c.height;
            EXPECT_EQ(record.data, band.planes[0]);
        }
    }
}

TEST(FilterOrbxBandTest, SegmentedRecordsShareOneHeaderPerBand) {
    FilterORBX filter({1, 1, kSchemeUncompressed, kOrbxRecordSegmented, false, false, false});
    PageRecord page = Page(filter, 1);
    filter.StartPage(&page);
    OrbxJobRecorder job(filter);
    // K and M inked, C and Y blank.
    OrbxTestBand band{{{0x0F}, {0xFF}, {0xF0}, {0xFF}}, 8, 1, 1, 1, 2, 0, 7};
    job.WriteBand(page, band);
    // The header has the band number, one byte of width and one line. Each inked plane then adds
    // its colour, its code, a length of 1 + 4 = 5, the data byte and its sum. The final 0x00
    // closes the band, so a reader needs no plane count.
    EXPECT_EQ(job.stream(),
              (std::vector<uint8_t>{0x0C, 2, 0x00, 1, 0x00, 1, 4, 10, 0, 0, 0, 5, 0x0F, 0, 0, 0, 0x0F,
                                    2, 10, 0, 0, 0, 5, 0xF0, 0, 0, 0, 0xF0, 0x00}));
    // A band whose planes are all blank writes nothing, not even the 0x00.
    OrbxJobRecorder blank(filter);
    OrbxTestBand white{{{0xFF}, {0xFF}, {0xFF}, {0xFF}}, 8, 1, 1, 1, 1, 0, 7};
    blank.WriteBand(page, white);
    EXPECT_TRUE(blank.stream().empty());
}

TEST(FilterOrbxBandTest, BandsTheBufferDoesNotHoldFailTheCommand) {
    FilterORBX filter(*OrbxConfigFor(160));
    OrbxJobRecorder job(filter);
    PageRecord page = Page(filter, 1);
    job.Run([&] { return filter.StartPage(&page); });
    std::vector<uint8_t> data(100, 0);
    BandBlock block = testing::MakeBandBlock(data, 800, 2, 100, 1, 1);  // 200 bytes said, 100 given
    // Built after the recorder, so the filter now writes into this object's buffer and the bytes
    // of one command can be examined alone.
    testing::FilterOutput out(filter);
    out.Begin();
    // WriteBand still returns true here, so a caller has to ask Failed() to notice the refusal.
    EXPECT_TRUE(filter.WriteBand(&page, &block));
    EXPECT_TRUE(filter.Failed());
    EXPECT_TRUE(out.Bytes().empty());
    // Five planes of 2 x 10 bytes fill the 100 bytes exactly, so the failure comes from the number
    // of planes and not from the size.
    block = testing::MakeBandBlock(data, 80, 2, 10, 1, 5);  // five planes
    out.Begin();
    filter.WriteBand(&page, &block);
    EXPECT_TRUE(filter.Failed());
}

}  // namespace
}  // namespace tvra
