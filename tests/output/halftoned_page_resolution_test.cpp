// Halftoned languages screen the page's raster at the device resolution in a
// few ratios only: the same, twice across, twice both ways, or two lines to
// one, by the output format. A page whose raster resolution is in another
// ratio is refused at start page (result 0, nothing written, no page
// begun); a page in one of them prints every band. Either way the job stays
// a stream its reader accepts, at exactly the capacities written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/mode_four_job.h"
#include "output/oracle/stream_oracle.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ModeFourJob;

constexpr int32_t kStartJobCapacity = 4096;

struct Case {
    int32_t emulation;
    const char* input;
    int32_t inputId;
    const char* output;
    int32_t outputId;
    const char* device;  // the conversion's resolution item
    int32_t raster;      // the page's raster resolution, both ways
    bool prints;
};

std::string Name(const Case& c) {
    return std::to_string(c.emulation) + " " + c.input + " to " + c.output + ", " + c.device + ", raster " +
           std::to_string(c.raster);
}

// One custom page of 800 x 600 device dots, every band dark. Returns the
// start page result; the job is ended either way.
int32_t RunPage(const Case& c, ModeFourJob& job) {
    JobRecord record{};
    EXPECT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record, nullptr, kStartJobCapacity), 1) << Name(c);
    const size_t jobBytes = job.Stream().size();
    PageSetup setup{};
    setup.paperCode = 256;
    setup.pageWidth = 800;
    setup.pageHeight = 600;
    setup.xResolution = setup.yResolution = c.raster;
    BandDescriptor told{};
    const int32_t started = job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told, record.startPageCapacity);
    int32_t endJobCapacity = record.endJobCapacity;
    if (started == 1) {
        const int32_t own = ModeFourJob::OwnLines(told);
        EXPECT_GT(own, 0) << Name(c);
        const int32_t bands = own > 0 ? (setup.bandAreaLines + own - 1) / own : 0;
        EXPECT_GT(bands, 0) << Name(c);
        for (int32_t n = 0; n < bands; ++n) {
            Bytes data(static_cast<size_t>(told.bufferSize), 0);
            BandDescriptor band = told;
            band.data = data.data();
            band.filterIndex = 0;
            band.bandNumber = n;
            band.firstLine = n * own;
            EXPECT_EQ(job.Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band, setup.bandBufferSize), 1)
                << Name(c) << ", band " << n;
        }
        EndPageRecord end{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end, nullptr, record.endPageCapacity), 1) << Name(c);
        endJobCapacity = std::max(endJobCapacity, end.endJobCapacity);
    } else {
        EXPECT_EQ(job.lastLength, 0) << Name(c);
        EXPECT_EQ(job.Stream().size(), jobBytes) << Name(c);
        // No page is open for bands or for its end.
        Bytes data(4096, 0);
        BandDescriptor band{};
        band.width = 16;
        band.lines = 16;
        band.bytesPerLine = 48;
        band.bufferSize = 16 * 48;
        band.data = data.data();
        EXPECT_EQ(job.Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band, 1 << 20), 0) << Name(c);
        EndPageRecord end{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end, nullptr, record.endPageCapacity), 0) << Name(c);
        EXPECT_EQ(job.Stream().size(), jobBytes) << Name(c);
    }
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr, nullptr, endJobCapacity), 1) << Name(c);
    return started;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // The stand-in's conversion through every halftoned language the issue
    // names, on a 300 and a 600 dpi device: the raster prints at the
    // device's resolution and at half of it.
    struct Device {
        const char* item;
        int32_t dpi;
    };
    const Device devices[] = {{"N_RESOLUTION=10", 300}, {"ID_RESOLUTION=6X6X1", 600}};
    for (const int32_t emulation : {140, 150, 160, 162, 100, 1000}) {
        for (const Device& device : devices) {
            for (const int32_t raster : {150, 200, 300, 600}) {
                const bool prints = raster == device.dpi || 2 * raster == device.dpi;
                cases.push_back({emulation, "RGB24", 20, "KCMY1X4", 40, device.item, raster, prints});
            }
        }
    }
    // The ratios of the other outputs: 4-bit output only at the device's
    // resolution, 2-bit output also doubled or two lines to one but not
    // twice across, and doubled 2-bit output not from pages screened by
    // their object bytes (with a chosen screen; that screening has no
    // doubled case).
    const Case others[] = {
        {160, "RGB24", 20, "KCMY4X4", 47, "ID_RESOLUTION=6X6X4", 300, false},
        {160, "RGB24", 20, "KCMY4X4", 47, "ID_RESOLUTION=6X6X4", 600, true},
        {160, "GRAY8", 10, "BLACK4", 7, "ID_RESOLUTION=6X6X4", 300, false},
        {160, "RGB24", 20, "KCMY2X4", 44, "ID_RESOLUTION=6X6X2", 300, true},
        {160, "BGRO32", 22, "KCMY2X4", 44, "ID_RESOLUTION=6X6X2,ID_HALFTONELPI=NORMAL", 300, false},
        {160, "BGRO32", 22, "KCMY2X4", 44, "ID_RESOLUTION=6X6X2,ID_HALFTONELPI=NORMAL", 600, true},
        {160, "GRAY8", 10, "BLACK1", 0, "ID_RESOLUTION=12X6X1", 600, true},
        {160, "GRAY8", 10, "BLACK2", 4, "ID_RESOLUTION=12X6X2", 600, false},
        {160, "GRAY8", 10, "BLACK2", 4, "ID_RESOLUTION=12X6X2", 1200, true},
        {100, "GRAY8", 10, "BLACK1", 0, "ID_RESOLUTION=12X12X1", 600, true},
        {100, "GRAY8", 10, "BLACK1", 0, "ID_RESOLUTION=12X12X1", 300, false},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    return cases;
}

TEST(HalftonedPageResolution, PagesPrintInTheRatiosTheScreeningServesAndAreRefusedInOthers) {
    for (const Case& c : Cases()) {
        // The output format's item carries the device resolution, which
        // then stands in place of the one N_XRES and N_YRES would derive.
        ModeFourJob job(c.emulation, c.input, c.inputId, std::string(c.output) + "," + c.device, c.outputId,
                        c.raster);
        ASSERT_TRUE(job.Ready()) << Name(c);
        EXPECT_EQ(RunPage(c, job), c.prints ? 1 : 0) << Name(c);
        const testing::StreamVerdict verdict = testing::StreamOracle::Instance().Check(c.emulation, job.Stream());
        EXPECT_TRUE(verdict.wellFormed) << Name(c) << ": " << verdict.reason;
    }
}

}  // namespace
}  // namespace tvra
