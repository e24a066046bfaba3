/*
 * Exercises the TOLVA filter on two levels: direct calls on a filter whose bytes are captured, and
 * whole jobs sent through the exports and read back by the stream oracle. In the direct tests
 * Begin starts a fresh capture, so Bytes holds only what the calls since then wrote. Band geometry
 * is set before a page starts, because it settles the paper code and the row size that the page
 * lines and band records depend on. Band payloads are checked by decoding them and comparing with
 * the inverted input, since the driver sends white as 1 bits and the record carries ink as 1 bits.
 */
#include "output/filters/filter_tolva.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/compress/bit_codec_decoders.h"
#include "output/compress/compression_scheme.h"
#include "output/filter_factory.h"
#include "output/filter_output.h"
#include "output/mode_four_job.h"
#include "output/oracle/stream_oracle.h"
#include "output/page_record.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(FilterTolvaTest, FactoryGivesEachEmulationItsScheme) {
    const std::pair<int32_t, int32_t> emulations[] = {{100, 71}, {105, 103}, {110, 102}};
    // The cast gives null both for a filter of another class and for no filter, so the assertion
    // covers both before the scheme is read.
    for (const auto& [emulation, scheme] : emulations) {
        const auto filter = CreateFilter(emulation);
        const auto* tolva = dynamic_cast<const FilterTOLVA*>(filter.get());
        ASSERT_NE(tolva, nullptr) << emulation;
        EXPECT_EQ(tolva->scheme(), scheme);
    }
}

TEST(FilterTolvaTest, PaperWidthsAndCodes) {
    struct Case {
        int32_t paper;
        int32_t dpi;
        int32_t width;
        int32_t paperAfter;
    };
    // Widths are whole multiples of 32 dots, so rows come out in whole bytes: 2400 dots are 300
    // bytes. Code 256, the custom paper, is replaced in place by 5 and takes the same 4928 dots as
    // code 1.
    const Case cases[] = {
        {9, 600, 4768, 9},   {9, 300, 2400, 9},     {256, 600, 4928, 5}, {1, 600, 4928, 1},
        {37, 300, 1088, 37}, {20, 1200, 2304, 20}, {70, 300, 1152, 70},
    };
    for (const Case& c : cases) {
        int32_t paper = c.paper;
        int32_t width = 0;
        // A marker no paper would have: it must come back as -7, which shows that the call leaves
        // the height alone.
        int32_t height = -7;
        EXPECT_EQ(FilterTOLVA::GetPaperWidth(&paper, c.dpi, &width, &height), 1);
        EXPECT_EQ(width, c.width) << c.paper << " at " << c.dpi;
        EXPECT_EQ(paper, c.paperAfter);
        EXPECT_EQ(height, -7);
    }
    // The code in a band record is not the scheme number, and the mapping is not one to one: 13
    // and 70 both give 4, so a reader can't recover the scheme from the code.
    const std::pair<int32_t, int32_t> codes[] = {{0, 255}, {13, 4}, {70, 4}, {14, 6}, {71, 3}, {10, 0}, {23, 0}};
    for (const auto& [scheme, code] : codes) EXPECT_EQ(FilterTOLVA::MapCompressionCode(scheme), code) << scheme;
}

TEST(FilterTolvaTest, JobHeaderLinesFollowTheSettings) {
    struct Case {
        int32_t paperType, tonerSave, density;
        const char* lines;
    };
    // A setting without a counterpart either falls back or drops its line: paper types 12 and 0
    // give OFF, while toner save 0 or 3 and density 3 write no line at all. Density is not passed
    // through as a number either: 0, 1 and 2 become 3, 1 and 5.
    const Case cases[] = {
        {1, 1, 0, "@PJL SET PAPERTYPE = NORMAL\r\n@PJL SET TONERSAVE = OFF\r\n@PJL SET DENSITY = 3\r\n"},
        {14, 2, 2, "@PJL SET PAPERTYPE = COTTON\r\n@PJL SET TONERSAVE = ON\r\n@PJL SET DENSITY = 5\r\n"},
        {12, 0, 3, "@PJL SET PAPERTYPE = OFF\r\n"},
        {0, 3, 1, "@PJL SET PAPERTYPE = OFF\r\n@PJL SET DENSITY = 1\r\n"},
    };
    for (const Case& c : cases) {
        FilterTOLVA filter(kSchemePackBitsLine);
        testing::FilterOutput out(filter);
        JobHeaderInfo info;
        info.paperType = c.paperType;
        info.tonerSave = c.tonerSave;
        info.density = c.density;
        out.Begin();
        EXPECT_TRUE(filter.StartJob(600, 600, &info));
        EXPECT_EQ(Text(out.Bytes()), std::string("\x1B%-12345X") + c.lines +
                                         "@PJL ENTER LANGUAGE = TOLVA\r\n$PJL JOB START\r\n");
    }
    FilterTOLVA filter(kSchemePackBitsLine);
    testing::FilterOutput out(filter);
    out.Begin();
    // The job end needs neither a record nor an earlier StartJob on this filter: its lines are
    // fixed text.
    EXPECT_TRUE(filter.EndJob(nullptr));
    EXPECT_EQ(Text(out.Bytes()),
              "$PJL EOJ\r\n$PJL SYNC\r\n$PJL RELEASE 0 2047\r\n$PJL GARBAGE\r\n\x1B%-12345X\r\n");
}

TEST(FilterTolvaTest, PageLinesNameLegalForCustomPaper) {
    FilterTOLVA filter(kSchemeAutoLineOrRun);
    testing::FilterOutput out(filter);
    PageRecord page;
    page.paperCode = 256;
    page.xDpi = page.yDpi = 300;
    page.copies = 2;
    page.mediaSource = 4;
    // Must run before StartPage: it turns the custom code 256 into 5, and the page line takes the
    // name LEGAL from that. The width of 2464 dots gives the 308 bytes a line.
    filter.GetBandGeometry(&page);
    EXPECT_EQ(page.paperCode, 5);
    EXPECT_EQ(page.bandAreaWidth, 2464);
    EXPECT_EQ(page.bytesPerLine, 308);
    EXPECT_EQ(page.bandHeight, 256);
    out.Begin();
    EXPECT_TRUE(filter.StartPage(&page));
    EXPECT_EQ(Text(out.Bytes()),
              "$PJL RESOLUTION = 300\r\n$PJL COPIES = 2\r\n$PJL PAGE LEGAL MANUAL\r\n$PJL BITMAP START\r\n");
    out.Begin();
    EXPECT_TRUE(filter.EndPage(&page));
    EXPECT_EQ(Text(out.Bytes()), "$PJL PRINT 4\r\n");
}

// A page of the filter started at 600 dpi, with bands of `rowBytes` bytes.
struct TolvaPage {
    // Leaves the page open and ready for bands: geometry first, then the page start. The page
    // lines land in a capture that the next Begin discards, so Write returns band bytes alone.
    explicit TolvaPage(int32_t scheme) : filter(scheme), out(filter) {
        page.paperCode = 9;
        filter.GetBandGeometry(&page);
        out.Begin();
        filter.StartPage(&page);
    }
    // The band's record, written by WriteBand (empty when none).
    Bytes Write(Bytes& band, int32_t rowBytes, int32_t number = 3) {
        // The band must be a whole number of rows, as the division drops a remainder: 320 bytes in
        // rows of 40 are 8 lines.
        const int32_t lines = static_cast<int32_t>(band.size()) / rowBytes;
        BandBlock block = testing::MakeBandBlock(band, rowBytes * 8, lines, rowBytes, 1, 1);
        block.bandNumber = number;
        out.Begin();
        EXPECT_TRUE(filter.WriteBand(&page, &block));
        return out.Bytes();
    }
    // Declared before the output, because members are built in declaration order and the output
    // takes a reference to the filter.
    FilterTOLVA filter;
    testing::FilterOutput out;
    PageRecord page;
};

TEST(FilterTolvaTest, BandRecordCarriesTheInvertedBand) {
    TolvaPage tolva(kSchemePackBitsLine);
    // 99 bytes that never repeat: one literal run of 100 bytes.
    Bytes band(99);
    for (size_t i = 0; i < band.size(); ++i) band[i] = static_cast<uint8_t>(i * 2);
    const Bytes sent = band;
    const Bytes record = tolva.Write(band, 99);
    EXPECT_EQ(band, sent);  // the driver's buffer is left as it was
    ASSERT_EQ(record.size(), 112u);
    // The header is big-endian. Its length, 0x6C = 108, leaves out its own four bytes: 8 more
    // header bytes and 100 of payload, 112 in all. Then come band number 3, code 3, a zero byte, 1
    // line and a width of 0x318 = 792 dots, which is 99 bytes of 8.
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 12),
              (Bytes{0x00, 0x00, 0x00, 0x6C, 0x00, 0x03, 0x03, 0x00, 0x00, 0x01, 0x03, 0x18}));
    const auto decoded = testing::DecodePackBitsWithTiff(Bytes(record.begin() + 12, record.end()), 99, 1);
    ASSERT_TRUE(decoded);
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ((*decoded)[i], 255 - sent[i]) << i;
}

TEST(FilterTolvaTest, BlankBandIsNeitherWrittenNorInverted) {
    for (const int32_t scheme : {kSchemePackBitsLine, kSchemeAutoLineOrRun, kSchemeAutoExtOrRun}) {
        TolvaPage tolva(scheme);
        Bytes band(40 * 8, 0xFF);
        EXPECT_TRUE(tolva.Write(band, 40).empty()) << scheme;
        EXPECT_EQ(band, Bytes(40 * 8, 0xFF));
    }
}

// A single dot, or a solid band (all 1 bits once inverted), is ink: the
// automatic choices must not take either for blank.
TEST(FilterTolvaTest, OneSpeckAndSolidBandsAreWritten) {
    Bytes speck(40 * 8, 0xFF);
    // Byte 123 is byte 3 of row 3 in rows of 40. Inverted, 0xF7 becomes 0x08, so a single bit is
    // set in the whole band.
    speck[123] = 0xF7;
    const Bytes solid(40 * 8, 0x00);
    for (const int32_t scheme : {kSchemePackBitsLine, kSchemeAutoLineOrRun, kSchemeAutoExtOrRun}) {
        for (const Bytes& sent : {speck, solid}) {
            TolvaPage tolva(scheme);
            Bytes band = sent;
            const Bytes record = tolva.Write(band, 40);
            ASSERT_GT(record.size(), 12u) << scheme;
            const Bytes data(record.begin() + 12, record.end());
            std::optional<Bytes> decoded;
            // The automatic schemes choose a coding for each band, so the decoder is picked by the
            // code in the record, not by the scheme. A code outside these three leaves the result
            // empty and fails the assertion below.
            switch (record[6]) {
                case 3: decoded = testing::DecodePackBitsWithTiff(data, 40, 8); break;
                case 4: decoded = testing::DecodeBitRuns(data, 40, 8, false); break;
                case 6: decoded = testing::DecodePackBitsExtLines(data, 40, 8); break;
                default: break;
            }
            ASSERT_TRUE(decoded) << scheme << " code " << int(record[6]);
            Bytes inverted = sent;
            for (uint8_t& b : inverted) b = static_cast<uint8_t>(~b);
            EXPECT_EQ(*decoded, inverted) << scheme;
        }
    }
}

TEST(FilterTolvaTest, BandOutsideItsBufferFailsUnwritten) {
    TolvaPage tolva(kSchemePackBitsLine);
    Bytes band(100, 0x00);
    BandBlock block = testing::MakeBandBlock(band, 320, 8, 40, 1, 1);  // 320 bytes claimed
    tolva.out.Begin();
    EXPECT_FALSE(tolva.filter.WriteBand(&tolva.page, &block));
    EXPECT_TRUE(tolva.out.Bytes().empty());
    // The size check has to come before any inversion, so a refused band leaves the driver's data
    // untouched.
    EXPECT_EQ(band, Bytes(100, 0x00));
    // Wider than the record's 16-bit width.
    Bytes wide(8200 * 2, 0x00);
    // The buffer does hold both rows of 8200 bytes, so only the width can cause the refusal: 65600
    // dots exceed 65535.
    BandBlock tooWide = testing::MakeBandBlock(wide, 65600, 2, 8200, 1, 1);
    tolva.out.Begin();
    EXPECT_FALSE(tolva.filter.WriteBand(&tolva.page, &tooWide));
    EXPECT_TRUE(tolva.out.Bytes().empty());
}

// Whole jobs through the exports: two pages of halftone-like bands with a
// blank band among them, read back by the oracle's TOLVA reader.
TEST(FilterTolvaTest, ModeFourJobsReadBack) {
    for (const int32_t emulation : {100, 105, 110}) {
        for (const int32_t dpi : {300, 600}) {
            testing::ModeFourJob job(emulation, "BLACK1", 0, dpi);
            ASSERT_TRUE(job.Ready()) << emulation;
            testing::JobExpectation sent;
            const bool ran = job.Run(
                2, [](const BandDescriptor&) { return 3; },
                [&](int32_t p, int32_t n, const BandDescriptor& told) {
                    Bytes band(static_cast<size_t>(told.bytesPerLine) * told.lines, 0xFF);
                    if (n != 1) {  // band 1 is blank
                        // The spacing of the inked bytes changes with page and band, from 7 for
                        // the first band to 10 for the last, so bands that were swapped or
                        // repeated would not match.
                        for (size_t i = 0; i < band.size(); i += 7 + p + n) band[i] = static_cast<uint8_t>(i * 13);
                    }
                    // The blank band is listed too, although the filter writes no record for it:
                    // the oracle has to accept its absence as white.
                    sent.bands.push_back({p, n, told.lines, told.bytesPerLine, {band}});
                    return band;
                });
            ASSERT_TRUE(ran) << emulation << " at " << dpi;
            const std::string stream = Text(job.Stream());
            EXPECT_NE(stream.find(dpi == 300 ? "$PJL RESOLUTION = 300\r\n" : "$PJL RESOLUTION = 600\r\n"),
                      std::string::npos);
            EXPECT_NE(stream.find("$PJL PAGE A4 "), std::string::npos);
            const testing::StreamVerdict verdict =
                testing::StreamOracle::Instance().Check(emulation, job.Stream(), &sent);
            EXPECT_TRUE(verdict.wellFormed) << emulation << " at " << dpi << ": " << verdict.reason;
            // The damage checks run for one combination only, emulation 105 at 600 dpi.
            if (emulation != 105 || dpi != 600) continue;

            // The reader catches what a printer would trip over.
            const Bytes& sound = job.Stream();
            // Skips the 19 bytes of the start line, line end included, to the first byte of the
            // first band's 12-byte header. The text holds the same bytes as the stream, so its
            // offsets fit both.
            const size_t firstRecord = stream.find("$PJL BITMAP START\r\n") + 19;
            // Each change is made to a fresh copy, so failures can't mask one another and offsets
            // taken from the intact stream stay valid.
            auto broken = [&](const char* why, auto change) {
                Bytes bad = sound;
                change(bad);
                EXPECT_FALSE(testing::StreamOracle::Instance().Check(emulation, bad, &sent).wellFormed) << why;
            };
            broken("cut short", [](Bytes& b) { b.resize(b.size() - 3); });
            broken("unknown code", [&](Bytes& b) { b[firstRecord + 6] = 9; });
            // This is the top byte of the length, so the record now claims more than 16 million
            // bytes.
            broken("length past the stream", [&](Bytes& b) { b[firstRecord] = 0x01; });
            // Flips a bit in the low byte of the width, making the row one byte longer or shorter
            // than the one sent.
            broken("other width", [&](Bytes& b) { b[firstRecord + 11] ^= 8; });
            // Offset 40 is 28 bytes into the payload, past the header.
            broken("payload changed", [&](Bytes& b) { b[firstRecord + 40] ^= 0x10; });
            broken("no print command", [&](Bytes& b) {
                // Removes the first page's print line whole: 12 characters and the line end, 14
                // bytes.
                const size_t at = stream.find("$PJL PRINT 4");
                b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 14);
            });
            // Comes last because it alters the expectation the checks above share. The intact
            // stream now holds an inked band nobody is said to have sent, and that must fail too.
            sent.bands.pop_back();
            EXPECT_FALSE(testing::StreamOracle::Instance().Check(emulation, sound, &sent).wellFormed);
        }
    }
}

}  // namespace
}  // namespace tvra
