// The stand-in's printing job of a page file gives the stream that the same
// job gives when the page's bands are sent from memory: its bands, whether
// views into the mapped file or cut from it (the first band's context lines
// lie above the page), carry the page's rows, those of a sheet from its
// printable area's corner.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/mode_four_job.h"
#include "support/mixed_content_page.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Wider than the printable width of A4 at 150 dpi and shorter than its band
// area.
constexpr int32_t kPageWidth = 1300;
constexpr int32_t kPageHeight = 1000;

struct JobCase {
    const char* name;
    int32_t emulation;
    const char* output;
    int32_t outputId;
    const char* creation;  // after the emulation
    bool wholeBandArea;    // documents: the stand-in sends bands for the whole band area
    int32_t dpi;           // N_XRES and N_YRES: the halftoned languages screen only the
                           // device resolution's own ratios (300 dpi is that of N_XRES=300)
};

// Where the band area starts on the page, and the paper it is printed on.
struct Placement {
    int32_t left = 0;
    int32_t top = 0;
    int32_t paperCode = 9;
};

// The job sent from memory as the stand-in sends it: rows from the
// placement's corner, white past the page's lines.
Bytes JobFromMemory(const JobCase& c, const tvra::testing::MixedContentPage& page, const Placement& at) {
    tvra::testing::ModeFourJob job(c.emulation, "RGB24", 20, c.output, c.outputId, c.dpi, c.creation);
    if (!job.Ready()) return {};
    job.copies = 1;
    job.paperCode = at.paperCode;
    job.bandsMayFail = true;
    auto bandCount = [&](const BandDescriptor& told) {
        const int32_t own = tvra::testing::ModeFourJob::OwnLines(told);
        const int32_t lines =
            c.wholeBandArea ? job.bandAreaLines : std::min(job.bandAreaLines, page.Height() - at.top);
        return own > 0 ? (lines + own - 1) / own : 0;
    };
    auto makeBand = [&](int32_t, int32_t n, const BandDescriptor& told) {
        Bytes band(static_cast<size_t>(told.bufferSize), 0xFF);
        const int32_t first = n * tvra::testing::ModeFourJob::OwnLines(told) - told.contextAbove;
        const int32_t pageLines = std::min(job.bandAreaLines, page.Height() - at.top);
        const size_t rowBytes = static_cast<size_t>(std::min(told.width, page.Width() - at.left)) * 3;
        for (int32_t y = 0; y < told.lines; ++y) {
            const int32_t line = first + y;
            if (line < 0 || line >= pageLines) continue;
            std::copy_n(page.Row(at.top + line) + static_cast<size_t>(at.left) * 3, rowBytes,
                        band.begin() + static_cast<ptrdiff_t>(y) * told.bytesPerLine);
        }
        return band;
    };
    if (!job.Run(1, bandCount, makeBand)) return {};
    return job.Stream();
}

// Runs the stand-in on the page file for each case and compares its stream
// with the job sent from memory.
void ExpectStreamsOfMemoryJobs(const tvra::testing::MixedContentPage& page, const Placement& at,
                               const std::vector<JobCase>& cases) {
    tvra::testing::TempDir dir;
    const std::string header =
        "P6\n" + std::to_string(page.Width()) + " " + std::to_string(page.Height()) + "\n255\n";
    const std::string ppm =
        dir.Write("page.ppm", header + std::string(page.Pixels().begin(), page.Pixels().end()));
    for (const JobCase& c : cases) {
        const Bytes expected = JobFromMemory(c, page, at);
        ASSERT_FALSE(expected.empty()) << c.name;
        const std::string out = dir.File(std::string("job") + std::to_string(c.emulation) + ".prn");
        const std::string creation = "N_EMULID=" + std::to_string(c.emulation) +
                                     (c.creation[0] != '\0' ? std::string(",") + c.creation : "");
        const std::string command = std::string(TVRA_DRIVER_PATH) + " --create " + creation +
                                    " --convert ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=" + c.output +
                                    ",N_XRES=" + std::to_string(c.dpi) + ",N_YRES=" + std::to_string(c.dpi) +
                                    " --mode 4 --input " + ppm + " --output " + out +
                                    " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
        std::ifstream file(out, std::ios::binary);
        const Bytes stream{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(stream.size(), expected.size()) << c.name;
        EXPECT_TRUE(stream == expected) << c.name;
    }
}

const std::vector<JobCase> kJobCases = {
    {"ORBX, edge enhancement", 160, "KCMY1X4", 40, "ID_EDGEENHANCE=NORMAL", false, 300},
    {"PWG raster", 30, "RGB24", 20, "", false, 150},
    {"PCLm", 20, "RGB24", 20, "", true, 150},
};

TEST(StandInJobTest, PageFileGivesTheStreamOfTheSamePageFromMemory) {
    ExpectStreamsOfMemoryJobs(tvra::testing::MixedContentPage(kPageWidth, kPageHeight), Placement{}, kJobCases);
}

// Sheets, A4 as Ghostscript renders it and Letter: the bands carry the band
// area from the margins on (25 pixels at 150 dpi, 50 at 300), on the
// sheet's paper, as views of the file's rows shifted by the left margin or
// (the last band, white past the area) cut from them.
TEST(StandInJobTest, SheetFileGivesItsBandAreaFromThePrintableCorner) {
    ExpectStreamsOfMemoryJobs(tvra::testing::MixedContentPage(1240, 1754), Placement{25, 25, 9},
                              {kJobCases[1], kJobCases[2]});
    ExpectStreamsOfMemoryJobs(tvra::testing::MixedContentPage(1275, 1650), Placement{25, 25, 1}, {kJobCases[1]});
    ExpectStreamsOfMemoryJobs(tvra::testing::MixedContentPage(2480, 3508), Placement{50, 50, 9}, {kJobCases[0]});
}

}  // namespace
