// The ORBX packet stream: every plane's packets joined decode, with
// libjbig, to the plane as high as the page.
#include "output/filters/filter_orbx_packet.h"

#include <gtest/gtest.h>

#include "output/compress/band_fixtures.h"
#include "output/compress/jbig_judges.h"
#include "output/compress/stream_compressor.h"
#include "output/filter_factory.h"
#include "output/filters/orbx_job_support.h"
#include "output/filters/orbx_stream_parser.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::OrbxJobRecorder;
using testing::OrbxTestBand;

constexpr int32_t kBandLines = 128;

// GetBandGeometry runs before the area height and packet capacity are set, so the test's own
// values stand whatever the call writes to the record; bytesPerLine comes from it.
PageRecord Page(FilterAbstract& filter, int32_t planes, int32_t areaLines, int32_t packetCapacity = 524288) {
    PageRecord page;
    page.paperCode = 9;
    page.copies = 1;
    page.outputBitsPerPixel = 1;
    page.outputPlanes = planes;
    filter.GetBandGeometry(&page);
    page.bandAreaHeight = areaLines;
    page.packetCapacity = packetCapacity;
    return page;
}

// A page of planes (each areaLines x bytesPerLine bytes) sent in bands of
// 128 lines; returns the parsed page.
struct SentPage {
    // Each plane must hold areaLines whole rows: RunPage takes its copy offsets from areaLines, so
    // a shorter plane would be read past its end. The index settles the colour: plane 0 comes out
    // as colour 4, plane 1 as 1 and plane 2 as 2.
    std::vector<Bytes> planes;
    int32_t areaLines;
    int32_t packetCapacity = 524288;
    int32_t bandLines = kBandLines;
};

// Plays one page through StartPage, a WriteBand for each band and EndPage, then parses the
// recorded stream. The result is empty unless the stream parses to exactly one page. The parse
// check is an EXPECT because an ASSERT cannot leave a function that returns a value.
std::optional<testing::OrbxPageRead> RunPage(const SentPage& sent, bool* failed = nullptr) {
    FilterORBXPacket filter;
    OrbxJobRecorder job(filter);
    PageRecord page = Page(filter, static_cast<int32_t>(sent.planes.size()), sent.areaLines, sent.packetCapacity);
    job.Run([&] { return filter.StartPage(&page); });
    const int32_t rowBytes = page.bytesPerLine;
    for (int32_t top = 0, number = 0; top < sent.areaLines; top += sent.bandLines, ++number) {
        OrbxTestBand band;
        band.width = rowBytes * 8;
        band.lines = sent.bandLines;  // the last band may reach past the area
        band.rowBytes = rowBytes;
        band.bandNumber = number;
        band.firstLine = top;
        for (const Bytes& plane : sent.planes) {
            // Rows that the plane does not fill stay 0x00, which is ink where Blank is 0xFF. Lines
            // past the area would thus show up in the decoded plane if the filter coded them.
            Bytes part(static_cast<size_t>(rowBytes) * sent.bandLines, 0x00);
            const size_t from = static_cast<size_t>(top) * rowBytes;
            std::copy(plane.begin() + static_cast<long>(from),
                      plane.begin() + static_cast<long>(std::min(plane.size(), from + part.size())), part.begin());
            band.planes.push_back(part);
        }
        job.WriteBand(page, band);
    }
    job.Run([&] { return filter.EndPage(&page); });
    if (failed != nullptr) *failed = job.anyFailed();
    std::string error;
    const auto parsed = testing::ParseOrbxPacketJob(testing::WrapAsJob(job.stream()), &error);
    EXPECT_TRUE(parsed.has_value()) << error;
    if (!parsed || parsed->pages.size() != 1) return std::nullopt;
    return parsed->pages[0];
}

// Tests need the row size before they can build planes, so a throwaway filter is asked for it.
// This relies on the size not depending on the plane count or the area height.
int32_t RowBytes() {
    FilterORBXPacket filter;
    return Page(filter, 1, 128).bytesPerLine;
}

Bytes Blank(int32_t lines) { return Bytes(static_cast<size_t>(RowBytes()) * lines, 0xFF); }

// Comparing the whole byte vector checks the height too, since a missing or extra row changes its
// length. A failed ASSERT leaves only this helper, so the calling test goes on.
void ExpectPlane(const testing::OrbxPageRead& page, int32_t colourId, const Bytes& plane) {
    const auto decoded = testing::DecodeJbigWithLibjbig(testing::JoinPacketPayloads(page, colourId));
    ASSERT_TRUE(decoded.has_value()) << colourId;
    EXPECT_EQ(decoded->width, static_cast<uint32_t>(RowBytes()) * 8);
    EXPECT_EQ(decoded->bytes, plane) << colourId;
}

TEST(FilterOrbxPacketTest, OnlyInkedPlanesMakePackets) {
    const int32_t rowBytes = RowBytes();
    const int32_t lines = 3 * kBandLines;
    const Bytes k = testing::HalftonedBand(rowBytes, lines, 1);
    const auto page = RunPage({{k, Blank(lines), Blank(lines), Blank(lines)}, lines});
    ASSERT_TRUE(page.has_value());
    // K gives a header packet and one data packet; the three blank planes give none.
    ASSERT_EQ(page->packets.size(), 2u);
    const auto& header = page->packets[0];
    EXPECT_EQ(header.colourId, 4);
    EXPECT_EQ(header.code, 19);
    EXPECT_EQ(header.position, 0);
    EXPECT_EQ(header.rowBytes, 0);
    EXPECT_EQ(header.payload.size(), 20u);  // the BIH alone: length 56
    EXPECT_EQ(page->packets[1].position, 2);
    EXPECT_EQ(page->packets[1].rowBytes, rowBytes);
    // The field says 128 although the packet carries all 384 lines: it tells the lines of the last
    // band, as the 44 in LastBandIsCutToTheBandArea does.
    EXPECT_EQ(page->packets[1].lines, kBandLines);
    ExpectPlane(*page, 4, k);
    EXPECT_EQ(page->copies, 1);
}

TEST(FilterOrbxPacketTest, PlaneFirstInkedLaterStartsWithBlankLines) {
    const int32_t rowBytes = RowBytes();
    const int32_t lines = 10 * kBandLines;
    Bytes m = Blank(lines);
    const Bytes ink = testing::HalftonedBand(rowBytes, kBandLines, 2);
    std::copy(ink.begin(), ink.end(), m.begin() + 8 * kBandLines * rowBytes);  // the band at line 1024
    const auto page = RunPage({{Blank(lines), Blank(lines), m}, lines});
    ASSERT_TRUE(page.has_value());
    ExpectPlane(*page, 4, Blank(lines));  // K is started at page start
    ExpectPlane(*page, 2, m);
    EXPECT_EQ(testing::JoinPacketPayloads(*page, 1).size(), 0u);  // C never inked

    // Bands of 100 lines: the blank lines before the first inked band
    // end exactly at its first line.
    SentPage odd{{Blank(lines), m}, lines};
    odd.bandLines = 100;
    const auto oddPage = RunPage(odd);
    ASSERT_TRUE(oddPage.has_value());
    ExpectPlane(*oddPage, 1, m);
}

TEST(FilterOrbxPacketTest, LastBandIsCutToTheBandArea) {
    const int32_t lines = 300;  // the third band holds 44 lines of the area
    const Bytes k = testing::HalftonedBand(RowBytes(), lines, 3);
    const auto page = RunPage({{k}, lines});
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->packets.back().lines, 44);
    ExpectPlane(*page, 4, k);
}

TEST(FilterOrbxPacketTest, StreamsLongerThanAPacketAreCut) {
    const int32_t rowBytes = RowBytes();
    const int32_t lines = 7 * kBandLines;  // noise codes to more than 524288 bytes
    const Bytes k = testing::NoiseBand(static_cast<size_t>(rowBytes) * lines, 4);
    const auto page = RunPage({{k}, lines});
    ASSERT_TRUE(page.has_value());
    // A header packet, one packet filled to the capacity, and the rest. Position is 0 for the
    // first, 1 for one with more to follow and 2 for the last.
    ASSERT_EQ(page->packets.size(), 3u);
    EXPECT_EQ(page->packets[1].payload.size(), 524288u);
    EXPECT_EQ(page->packets[1].position, 1);
    EXPECT_EQ(page->packets[2].position, 2);
    EXPECT_EQ(page->packets[2].payload.size() % 32, 0u);
    ExpectPlane(*page, 4, k);
}

TEST(FilterOrbxPacketTest, PlaneEndingOnAFullPacketGetsAnEmptyLastPacket) {
    // A plane whose coded lines fill packets of 64 bytes exactly.
    const int32_t rowBytes = RowBytes();
    const Bytes noise = testing::NoiseBand(2000, 6);
    // The coded size cannot be chosen directly, so the loop puts one more noise byte on a blank
    // band each time until the probe's total is a multiple of 64. The probe has to code as the
    // filter does, or the sizes would not agree.
    for (size_t inked = 1; inked < noise.size(); ++inked) {
        Bytes k = Blank(kBandLines);
        std::copy(noise.begin(), noise.begin() + static_cast<long>(inked), k.begin());
        StreamCompressor probe(19);
        probe.Init(rowBytes * 8, kBandLines, 0);
        probe.Compress(k.data(), rowBytes * 8, kBandLines, rowBytes);
        int32_t size = probe.GetSize();
        probe.Finish();
        size += probe.GetSize();
        if (size == 0 || size % 64 != 0) continue;
        // With packets of 64 bytes the plane gives its header, one or more full packets, and an
        // empty one that carries position 2 and so closes the plane.
        const auto page = RunPage({{k}, kBandLines, 64});
        ASSERT_TRUE(page.has_value());
        ASSERT_GE(page->packets.size(), 3u);
        EXPECT_TRUE(page->packets.back().payload.empty());  // length 36
        EXPECT_EQ(page->packets.back().position, 2);
        ExpectPlane(*page, 4, k);
        return;
    }
    GTEST_SKIP() << "no band of that size found";
}

TEST(FilterOrbxPacketTest, FailuresFailTheCommandAndCutNoPacket) {
    FilterORBXPacket filter;
    testing::FilterOutput big(filter);
    PageRecord page = Page(filter, 1, kBandLines);
    big.Begin();
    filter.StartPage(&page);
    Bytes data = testing::NoiseBand(static_cast<size_t>(page.bytesPerLine) * kBandLines * 5, 5);
    // The buffer really holds five planes, so it is the plane count that makes the band fail.
    BandBlock five = testing::MakeBandBlock(data, page.bytesPerLine * 8, kBandLines, page.bytesPerLine, 1, 5);
    filter.WriteBand(&page, &five);
    EXPECT_TRUE(filter.Failed());  // a fifth plane

    FilterORBXPacket second;
    testing::FilterOutput pageOutput(second);
    pageOutput.Begin();
    second.StartPage(&page);
    BandBlock one = testing::MakeBandBlock(data, page.bytesPerLine * 8, kBandLines, page.bytesPerLine, 1, 1);
    second.WriteBand(&page, &one);
    EXPECT_FALSE(second.Failed());
    // The band itself went to a roomy output. Only EndPage gets the 100 bytes, so the failure
    // comes from the packet written at the page's end.
    testing::FilterOutput small(second, 100);  // too small for the last packet
    small.Begin();
    second.EndPage(&page);
    EXPECT_TRUE(second.Failed());
    const Bytes written = small.Bytes();
    // Either nothing or one complete three-byte record may be left; a packet that does not fit
    // must leave no part of itself.
    EXPECT_TRUE(written.empty() || written == (Bytes{0x01, 0x00, 0x01})) << written.size();
}

TEST(FilterOrbxPacketTest, FactoryMakesItForEmulation201) {
    EXPECT_NE(dynamic_cast<FilterORBXPacket*>(CreateFilter(201).get()), nullptr);
}

}  // namespace
}  // namespace tvra
