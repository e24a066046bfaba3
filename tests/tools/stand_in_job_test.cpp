// The stand-in's printing job of a page file gives the stream that the same
// job gives when the page's bands are sent from memory: its bands, whether
// views into the mapped file or cut from it (the first band's context lines
// lie above the page), carry the page's rows.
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

// The job sent from memory as the stand-in sends it: rows from column 0,
// white past the page's lines.
Bytes JobFromMemory(const JobCase& c, const tvra::testing::MixedContentPage& page) {
    tvra::testing::ModeFourJob job(c.emulation, "RGB24", 20, c.output, c.outputId, c.dpi, c.creation);
    if (!job.Ready()) return {};
    job.copies = 1;
    job.bandsMayFail = true;
    auto bandCount = [&](const BandDescriptor& told) {
        const int32_t own = tvra::testing::ModeFourJob::OwnLines(told);
        const int32_t lines = c.wholeBandArea ? job.bandAreaLines : std::min(job.bandAreaLines, page.Height());
        return own > 0 ? (lines + own - 1) / own : 0;
    };
    auto makeBand = [&](int32_t, int32_t n, const BandDescriptor& told) {
        Bytes band(static_cast<size_t>(told.bufferSize), 0xFF);
        const int32_t first = n * tvra::testing::ModeFourJob::OwnLines(told) - told.contextAbove;
        const int32_t pageLines = std::min(job.bandAreaLines, page.Height());
        const size_t rowBytes = static_cast<size_t>(std::min(told.width, page.Width())) * 3;
        for (int32_t y = 0; y < told.lines; ++y) {
            const int32_t line = first + y;
            if (line < 0 || line >= pageLines) continue;
            std::copy_n(page.Row(line), rowBytes, band.begin() + static_cast<ptrdiff_t>(y) * told.bytesPerLine);
        }
        return band;
    };
    if (!job.Run(1, bandCount, makeBand)) return {};
    return job.Stream();
}

TEST(StandInJobTest, PageFileGivesTheStreamOfTheSamePageFromMemory) {
    const tvra::testing::MixedContentPage page(kPageWidth, kPageHeight);
    tvra::testing::TempDir dir;
    const std::string header = "P6\n" + std::to_string(kPageWidth) + " " + std::to_string(kPageHeight) + "\n255\n";
    const std::string ppm =
        dir.Write("page.ppm", header + std::string(page.Pixels().begin(), page.Pixels().end()));
    const JobCase cases[] = {
        {"ORBX, edge enhancement", 160, "KCMY1X4", 40, "ID_EDGEENHANCE=NORMAL", false, 300},
        {"PWG raster", 30, "RGB24", 20, "", false, 150},
        {"PCLm", 20, "RGB24", 20, "", true, 150},
    };
    for (const JobCase& c : cases) {
        const Bytes expected = JobFromMemory(c, page);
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

}  // namespace
