// ORBX pages whose driver sends the bands out of order, twice, with gaps,
// only the first half or none at all, through the exports with every buffer
// exactly as large as the capacity the library wrote back for it: a band
// the page cannot take is refused with nothing written, every band taken
// decodes back to the dots sent, and every page ends as its readers accept.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "interface/pixel_format.h"
#include "output/compress/band_fixtures.h"
#include "output/filter_output.h"
#include "output/filters/filter_orbx_packet.h"
#include "output/filters/orbx_job_support.h"
#include "output/filters/orbx_stream_parser.h"
#include "output/mode_four_job.h"
#include "output/oracle/stream_oracle.h"
#include "output/paper_sizes.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kDpi = 600;
constexpr int32_t kBandLines = 128;
// A custom page of five bands and a sixth of 40 lines.
constexpr int32_t kAreaLines = 5 * kBandLines + 40;
constexpr int32_t kBands = 6;
constexpr int32_t kAreaWidth = 1200;

enum class Order { kInOrder, kReverse, kRepeated, kGap, kFirstHalf, kNone };

const char* Name(Order order) {
    static const char* const kNames[] = {"in order", "reverse", "repeated", "gap", "first half", "none"};
    return kNames[static_cast<int>(order)];
}

struct Send {
    int32_t number;
    int32_t filter;
    bool taken;
};

// The bands a driver sends, to which filter, and whether the page takes
// them. A page of band records places each band by its number, so it takes
// any order but each number once; a page of packets codes each plane from
// the top down and takes only bands below the lines it has.
std::vector<Send> Sequence(Order order, bool packets) {
    std::vector<Send> sends;
    switch (order) {
        case Order::kInOrder:
            for (int32_t n = 0; n < kBands; ++n) sends.push_back({n, 0, true});
            break;
        case Order::kReverse:
            for (int32_t n = kBands - 1; n >= 0; --n) sends.push_back({n, 0, !packets || n == kBands - 1});
            break;
        case Order::kRepeated:
            // The second copy goes to the job's other filter: the page, not
            // the filter, has the band.
            for (int32_t n = 0; n < kBands; ++n) {
                sends.push_back({n, 0, true});
                sends.push_back({n, 1, false});
            }
            break;
        case Order::kGap:
            for (const int32_t n : {0, 2, 3, 5}) sends.push_back({n, 0, true});
            break;
        case Order::kFirstHalf:
            for (int32_t n = 0; n < kBands / 2; ++n) sends.push_back({n, 0, true});
            break;
        case Order::kNone:
            break;
    }
    return sends;
}

struct Emulation {
    int32_t id;
    const char* format;  // in and out
    int32_t formatId;
    const char* output = nullptr;  // the output format when not the input one
    int32_t outputId = 0;
};

// The halftoned plane p of band n, made once for each line width.
const Bytes& InkedPlane(int32_t rowBytes, int32_t n, int32_t p) {
    static std::map<std::tuple<int32_t, int32_t, int32_t>, Bytes> made;
    auto [at, fresh] = made.try_emplace({rowBytes, n, p});
    if (fresh) at->second = testing::HalftonedBand(rowBytes, kBandLines, static_cast<uint32_t>(n * 10 + p));
    return at->second;
}

struct PageRun {
    Bytes stream;
    std::vector<testing::OrbxDataRecordRead> dataRecords;  // of the page, for the coverage emulations
};

// One job of one page through the exports; failures are reported, and the
// run is empty when the job could not go on.
std::optional<PageRun> RunPage(const Emulation& e, Order order) {
    const std::string name = std::to_string(e.id) + " " + Name(order);
    const bool packets = e.id == 201;
    testing::ModeFourJob job(e.id, e.format, e.formatId, e.output != nullptr ? e.output : e.format,
                             e.output != nullptr ? e.outputId : e.formatId, kDpi);
    job.exactBuffers = true;
    EXPECT_TRUE(job.Ready()) << name;
    if (!job.Ready()) return std::nullopt;
    JobRecord jobRecord{};
    jobRecord.filterCount = order == Order::kRepeated ? 2 : 1;
    if (job.Command(TVRA_OUTPUT_START_JOB, &jobRecord) != 1) {
        ADD_FAILURE() << name << ": start job";
        return std::nullopt;
    }
    const int32_t margin = ScalePaperUnits(50, kDpi);
    PageSetup setup{};
    setup.paperCode = kCustomPaperCode;
    setup.pageWidth = kAreaWidth + 2 * margin;
    setup.pageHeight = kAreaLines + 2 * margin;
    setup.xResolution = setup.yResolution = kDpi;
    setup.copies = 1;
    BandDescriptor told{};
    job.Size(jobRecord.startPageCapacity);
    if (job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told) != 1 || setup.bandAreaLines != kAreaLines ||
        told.lines != kBandLines) {
        ADD_FAILURE() << name << ": start page, " << setup.bandAreaLines << " lines in bands of " << told.lines;
        return std::nullopt;
    }
    job.Size(setup.bandBufferSize);

    const int32_t planes = GetPlaneCount(e.formatId);
    const size_t planeBytes = static_cast<size_t>(told.bytesPerLine) * told.lines;
    testing::JobExpectation taken;
    for (const Send& send : Sequence(order, packets)) {
        // Halftoned planes, the second one blank; each copy of a band alike.
        std::vector<Bytes> bandPlanes;
        Bytes data;
        for (int32_t p = 0; p < planes; ++p) {
            bandPlanes.push_back(p == 1 ? Bytes(planeBytes, 0xFF) : InkedPlane(told.bytesPerLine, send.number, p));
            data.insert(data.end(), bandPlanes.back().begin(), bandPlanes.back().end());
        }
        data.resize(std::max(data.size(), static_cast<size_t>(told.bufferSize)), 0xFF);
        BandDescriptor band = told;
        band.data = data.data();
        band.filterIndex = send.filter;
        band.bandNumber = send.number;
        band.firstLine = send.number * told.lines;
        band.driverLineTags = nullptr;
        const size_t before = job.Stream().size();
        const int32_t result = job.Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band);
        EXPECT_EQ(result, send.taken ? 1 : 0) << name << ": band " << send.number;
        if (result != 1) {
            EXPECT_EQ(job.lastLength, 0) << name << ": band " << send.number;
            EXPECT_EQ(job.Stream().size(), before) << name << ": band " << send.number;
            continue;
        }
        // The filters get the band cut to the band area.
        const int32_t inside = std::min(kAreaLines - send.number * kBandLines, kBandLines);
        for (Bytes& plane : bandPlanes) plane.resize(static_cast<size_t>(told.bytesPerLine) * inside);
        taken.bands.push_back({0, send.number, inside, told.bytesPerLine, bandPlanes});
    }

    EndPageRecord end{};
    end.endOfPageBytes[0] = 1;
    end.endOfPageValue = 7;
    job.Size(jobRecord.endPageCapacity);
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end), 1) << name << ": end page";
    job.Size(std::max(jobRecord.endJobCapacity, end.endJobCapacity));
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1) << name << ": end job";

    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(e.id, job.Stream(), &taken);
    EXPECT_TRUE(verdict.wellFormed) << name << ": " << verdict.reason;
    PageRun run{job.Stream(), {}};
    if (!packets) {
        const OrbxConfig config = *OrbxConfigFor(e.id);
        const auto parsed = testing::ParseOrbxJob(run.stream, config.recordMode, config.generation);
        if (parsed && parsed->pages.size() == 1) run.dataRecords = parsed->pages[0].dataRecords;
    }
    if (packets && order == Order::kInOrder && verdict.wellFormed) {
        // The packet reader holds the image to the bands taken.
        testing::JobExpectation other = taken;
        other.bands.pop_back();
        EXPECT_FALSE(testing::StreamOracle::Instance().Check(e.id, run.stream, &other).wellFormed);
        other = taken;
        other.bands[2].planes[0][5] ^= 0x10;
        EXPECT_FALSE(testing::StreamOracle::Instance().Check(e.id, run.stream, &other).wellFormed);
    }
    return run;
}

bool DataRecordsEqual(const std::vector<testing::OrbxDataRecordRead>& a,
                      const std::vector<testing::OrbxDataRecordRead>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.id == y.id && x.type == y.type && x.data == y.data;
    });
}

TEST(OrbxBandOrderTest, PagesTakeWhatTheyCanPlaceAndEndWhole) {
    const Emulation emulations[] = {
        {130, "KCMY1X4", 40}, {140, "KCMY1X4", 40}, {141, "BLACK1", 0},   {150, "KCMY1X4", 40},
        {151, "BLACK1", 0},   {160, "KCMY1X4", 40}, {161, "KCMY1X4", 40}, {162, "KCMY1X4", 40},
        {163, "BLACK1", 0},   {164, "KCMY1X4", 40}, {165, "KCMY1X4", 40}, {166, "KCMY1X4", 40},
        {200, "KCMY1X4", 40}, {201, "KCMY1X4", 40}, {201, "BLACK1", 0},   {202, "KCMY1X4", 40},
        {204, "KCMY1X4", 40}, {205, "BLACK1", 0},   {206, "KCMY1X4", 40}, {904, "KCMY1X4", 40},
        {300, "GRAY8", 10, "BLACK1", 0},   {230, "BLACK1", 0}};
    int32_t run = 0;
    for (const Emulation& e : emulations) {
        if (e.id != 201 && !FilterORBX::IsSupported(*OrbxConfigFor(e.id))) continue;  // its coder is not built
        ++run;
        const std::optional<PageRun> inOrder = RunPage(e, Order::kInOrder);
        for (const Order order : {Order::kReverse, Order::kRepeated, Order::kGap, Order::kFirstHalf, Order::kNone}) {
            const std::optional<PageRun> page = RunPage(e, order);
            // The coverage reports count each band once, wherever it came.
            if (inOrder && page && (order == Order::kReverse || order == Order::kRepeated) && e.id != 201) {
                EXPECT_TRUE(DataRecordsEqual(page->dataRecords, inOrder->dataRecords)) << e.id << " " << Name(order);
            }
        }
    }
    EXPECT_GE(run, 18);
}

// The end of a packet page writes each plane's held payload and the end of
// its image, which codes the lines no band gave: as packets of any fill and
// any page short of bands, never more than the capacity written back. Bands
// of noise make the blank lines after them cost most.
TEST(OrbxBandOrderTest, PacketPageEndStaysWithinItsCapacity) {
    for (const int32_t packetCapacity : {64, 1000, 4096}) {
        const int64_t capacity = FilterORBXPacket::LargestEndPageBytes(packetCapacity, 1, kDpi);
        int64_t largest = 0;
        for (uint32_t seed = 0; seed < 24; ++seed) {
            FilterORBXPacket filter;
            testing::FilterOutput output(filter, 1 << 22);
            PageRecord page;
            page.paperCode = 9;
            page.outputPlanes = 1;
            page.outputBitsPerPixel = 1;
            filter.GetBandGeometry(&page);
            page.bandAreaHeight = 8 * kBandLines;
            page.packetCapacity = packetCapacity;
            output.Begin();
            filter.StartPage(&page);
            // The first band, its noise ending at a line that spreads the
            // held fill over the packet's capacity.
            Bytes plane(static_cast<size_t>(page.bytesPerLine) * kBandLines, 0xFF);
            const Bytes noise = testing::NoiseBand(static_cast<size_t>(page.bytesPerLine) * (kBandLines - seed), seed);
            std::copy(noise.begin(), noise.end(), plane.end() - static_cast<long>(noise.size()));
            BandBlock block = testing::MakeBandBlock(plane, page.bytesPerLine * 8, kBandLines, page.bytesPerLine, 1, 1);
            output.Begin();
            filter.WriteBand(&page, &block);
            ASSERT_FALSE(filter.Failed()) << seed;
            output.Begin();
            filter.EndPage(&page);
            ASSERT_FALSE(filter.Failed()) << seed;
            largest = std::max<int64_t>(largest, filter.BytesWritten());
        }
        EXPECT_LE(largest, capacity) << packetCapacity;
    }
    // Through the exports: what start job writes back for a job of four
    // planes at 600 dpi.
    testing::ModeFourJob job(201, "KCMY1X4", 40, kDpi);
    ASSERT_TRUE(job.Ready());
    JobRecord jobRecord{};
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &jobRecord), 1);
    EXPECT_EQ(jobRecord.endPageCapacity, FilterORBXPacket::LargestEndPageBytes(524288, 4, kDpi));
}


// Bands scaled from 360 or 400 dpi to the device's 600 start a line or two
// above the end of the band before: the packet page takes every one of
// them, the shared lines staying the earlier band's.
// A packet band whose first line lies above the lines its planes have coded
// is refused whole, even where it would add lines below them; the band in
// its place is then taken.
TEST(OrbxBandOrderTest, PacketBandAboveTheCodedLinesIsRefused) {
    testing::ModeFourJob job(201, "GRAY8", 10, "BLACK1", 0, kDpi);
    job.exactBuffers = true;
    ASSERT_TRUE(job.Ready());
    JobRecord jobRecord{};
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &jobRecord), 1);
    PageSetup setup{};
    setup.paperCode = 9;
    setup.xResolution = setup.yResolution = kDpi;
    setup.copies = 1;
    BandDescriptor told{};
    job.Size(jobRecord.startPageCapacity);
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told), 1);
    job.Size(setup.bandBufferSize);
    const int32_t own = testing::ModeFourJob::OwnLines(told);
    Bytes data(static_cast<size_t>(told.bufferSize), 0x40);
    ASSERT_EQ(job.WriteBand(told, 0, data), 1);
    const size_t before = job.Stream().size();
    BandDescriptor overlapping = told;
    overlapping.data = data.data();
    overlapping.bandNumber = 1;
    overlapping.firstLine = own - 1;
    EXPECT_EQ(job.Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &overlapping), 0);
    EXPECT_EQ(job.lastLength, 0);
    EXPECT_EQ(job.Stream().size(), before);
    EXPECT_EQ(job.WriteBand(told, 1, data), 1);
    EndPageRecord end{};
    job.Size(jobRecord.endPageCapacity);
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end), 1);
    job.Size(jobRecord.endJobCapacity);
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1);
    const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(201, job.Stream());
    EXPECT_TRUE(verdict.wellFormed) << verdict.reason;
}

}  // namespace
}  // namespace tvra
