// The stand-in's paper and page placement, judged as a user sees the PDF
// and PCLm documents it writes: their page size (pdfinfo) and where poppler
// draws each mark of the page image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "output/documents/document_judges.h"
#include "support/temp_dir.h"

namespace {

using tvra::testing::RunCommand;
using tvra::testing::TestImage;

constexpr int32_t kDpi = 150;
constexpr int32_t kMarkSide = 12;

struct Mark {
    int32_t x;  // top-left pixel
    int32_t y;
};

// A white RGB page with black squares at the marks, as a binary PPM.
std::string MarkedPage(int32_t width, int32_t height, const std::vector<Mark>& marks) {
    std::string page = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const size_t header = page.size();
    page.resize(header + static_cast<size_t>(width) * height * 3, '\xFF');
    for (const Mark& mark : marks) {
        for (int32_t y = mark.y; y < mark.y + kMarkSide; ++y) {
            for (int32_t x = mark.x; x < mark.x + kMarkSide; ++x) {
                page.replace(header + (static_cast<size_t>(y) * width + x) * 3, 3, 3, '\0');
            }
        }
    }
    return page;
}

// The centre of the dark pixels of a gray render within `reach` of the mark
// expected at `at`; false when fewer than half a mark's pixels are dark.
bool MarkCentre(const TestImage& render, Mark at, double& x, double& y) {
    constexpr int32_t reach = 8;
    double sumX = 0, sumY = 0;
    int32_t dark = 0;
    for (int32_t row = std::max(at.y - reach, 0); row < std::min(at.y + kMarkSide + reach, render.height); ++row) {
        for (int32_t column = std::max(at.x - reach, 0); column < std::min(at.x + kMarkSide + reach, render.width);
             ++column) {
            if (render.pixels[static_cast<size_t>(row) * render.width + column] >= 128) continue;
            sumX += column;
            sumY += row;
            ++dark;
        }
    }
    if (dark < kMarkSide * kMarkSide / 2) return false;
    x = sumX / dark;
    y = sumY / dark;
    return true;
}

// The page size pdfinfo reports, in points.
bool PageSizeInPoints(const std::string& pdf, double& width, double& height) {
    const tvra::testing::CommandResult info = RunCommand("pdfinfo '" + pdf + "'");
    const size_t at = info.output.find("Page size:");
    return info.exitCode == 0 && at != std::string::npos &&
           std::sscanf(info.output.c_str() + at, "Page size: %lf x %lf", &width, &height) == 2;
}

// Pages of a sheet's size are printed on that sheet's paper with every mark
// where it stands; a page of a paper's band area, or of no paper's size, is
// laid from the printable area's corner (a 150 dpi margin of 25 pixels);
// --paper chooses the paper.
TEST(StandInPaperTest, PrintsEachMarkWhereItStandsOnThePaper) {
    struct Case {
        const char* name;
        int32_t emulation;  // 10 PDF, 20 PCLm
        int32_t width, height;
        const char* paper;  // --paper, or empty
        double pointsWide, pointsHigh;
        std::vector<Mark> marks;  // on the page
        int32_t shift;            // of every mark on the sheet
    };
    const Case cases[] = {
        {"A4 as Ghostscript renders it", 10, 1240, 1754, "", 595.2, 841.44,
         {{40, 40}, {1188, 40}, {40, 1700}, {1188, 1700}}, 0},
        {"the same A4 in PCLm", 20, 1240, 1754, "", 595.2, 841.44,
         {{40, 40}, {1188, 40}, {40, 1700}, {1188, 1700}}, 0},
        {"Letter sheet", 10, 1275, 1650, "", 612, 792, {{40, 40}, {1223, 40}, {40, 1598}, {1223, 1598}}, 0},
        {"A4's band area", 10, 1190, 1703, "", 595.2, 841.44, {{0, 0}, {1178, 0}, {0, 1691}, {1178, 1691}}, 25},
        {"A4 sheet on Letter", 10, 1240, 1754, "letter", 612, 792, {{40, 40}, {1188, 40}, {40, 1598}}, 0},
        {"small page on Legal", 10, 300, 400, "LEGAL", 612, 1008, {{0, 0}, {288, 0}, {0, 388}, {288, 388}}, 25},
    };
    tvra::testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = dir.Write("page.ppm", MarkedPage(c.width, c.height, c.marks));
        const std::string pdf = dir.File("page.pdf");
        const std::string paper = c.paper[0] != '\0' ? std::string(" --paper ") + c.paper : "";
        const tvra::testing::CommandResult run = RunCommand(
            std::string(TVRA_DRIVER_PATH) + " --emulation " + std::to_string(c.emulation) + " --mode 4" + paper +
            " --convert ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=RGB24,N_XRES=150,N_YRES=150 --input " + page +
            " --output " + pdf);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("0 of the library's calls returned 0"), std::string::npos) << run.output;
        EXPECT_EQ(tvra::testing::QpdfFault(pdf), "");
        double wide = 0, high = 0;
        ASSERT_TRUE(PageSizeInPoints(pdf, wide, high));
        EXPECT_NEAR(wide, c.pointsWide, 0.01);
        EXPECT_NEAR(high, c.pointsHigh, 0.01);

        const TestImage render = tvra::testing::RenderWithPoppler(pdf, 1, kDpi, true);
        ASSERT_GT(render.width, 0);
        for (const Mark& mark : c.marks) {
            const Mark at{mark.x + c.shift, mark.y + c.shift};
            double x = 0, y = 0;
            ASSERT_TRUE(MarkCentre(render, at, x, y)) << "no mark near " << at.x << ", " << at.y;
            EXPECT_LE(std::abs(x - (at.x + (kMarkSide - 1) / 2.0)), 2.0) << "mark at " << mark.x << ", " << mark.y;
            EXPECT_LE(std::abs(y - (at.y + (kMarkSide - 1) / 2.0)), 2.0) << "mark at " << mark.x << ", " << mark.y;
        }
    }
}

// --paper takes the papers of the library's table only: an unlisted code,
// the custom size and unknown names are refused before any job.
TEST(StandInPaperTest, RefusesAPaperOutsideTheTable) {
    for (const char* paper : {"2", "256", "0", "B7", "9x"}) {
        const tvra::testing::CommandResult run =
            RunCommand(std::string(TVRA_DRIVER_PATH) + " --mode 4 --emulation 10 --paper " + paper);
        EXPECT_EQ(run.exitCode, 2) << paper << ": " << run.output;
        EXPECT_NE(run.output.find("usage:"), std::string::npos) << paper;
    }
    const tvra::testing::CommandResult letter =
        RunCommand(std::string(TVRA_DRIVER_PATH) + " --mode 4 --emulation 160 --paper 1");
    EXPECT_EQ(letter.exitCode, 0) << letter.output;
    EXPECT_NE(letter.output.find("paper:             code 1;"), std::string::npos) << letter.output;
}

}  // namespace
