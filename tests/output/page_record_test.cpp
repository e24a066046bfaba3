/*
 * Checks how a page record is built from paper, resolutions and optional geometry, and which size
 * is then reported for it. Most tests make a setup with Paper, run it through Build, and compare
 * the record and setup that come back. The paper lookup is also called directly on records filled
 * by hand. The expected numbers follow from margins of 100 on each side unless geometry supplies
 * its own sizes.
 */
#include "output/page_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include "interface/conversion_options.h"
#include "interface/pipeline_types.h"
#include "output/paper_sizes.h"

namespace tvra {
namespace {

// Holds the record and the setup after the call, since both are handed over by pointer and the
// setup receives the page size too.
struct Built {
    bool ok;
    PageRecord page;
    PageSetup setup;
};

// `dpi` goes into the options, while the setup carries a resolution of its own, so a test can set
// them apart. `before` is what the record holds on entry, to show which fields the call leaves
// alone.
Built Build(int32_t emulation, PageSetup setup, int32_t dpi = 600,
            const PageRecord& before = PageRecord{}) {
    ConversionOptions options;
    options.xDpi = options.yDpi = dpi;
    options.outputFormat = 20;
    // More planes than a record takes, so that the limit of four shows in the result.
    options.outputPlanes = 7;
    options.outputBitsPerPixel = 24;
    StageDescriptor stage;
    stage.inputFormat = 81;
    Built built{false, before, setup};
    built.ok = BuildPageRecord(emulation, &built.page, &built.setup, &options, &stage);
    return built;
}

// Fields not set here are zero, so there is no geometry and no page size, and the size has to come
// from the paper code.
PageSetup Paper(int32_t code, int32_t resolution = 600) {
    PageSetup setup{};
    setup.paperCode = code;
    setup.xResolution = setup.yResolution = resolution;
    setup.copies = 1;
    return setup;
}

TEST(PageRecordTest, A4At600DpiWithoutGeometry) {
    const Built b = Build(1000, Paper(9));
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.page.pageWidth, 4960);
    EXPECT_EQ(b.page.pageHeight, 7014);
    EXPECT_EQ(b.setup.pageWidth, 4960);
    EXPECT_EQ(b.setup.pageHeight, 7014);
    EXPECT_EQ(b.page.leftMargin, 100);
    EXPECT_EQ(b.page.bottomMargin, 100);
    // 4960 less 100 on both sides gives 4760; in height, 7014 - 200 = 6814.
    EXPECT_EQ(b.page.printableWidth, 4760);
    EXPECT_EQ(b.page.printableHeight, 6814);
    EXPECT_EQ(b.page.bandAreaWidth, 4760);
    EXPECT_EQ(b.page.duplexMode, 255);
    EXPECT_EQ(b.page.outputPlanes, 4);  // at most four
    EXPECT_EQ(b.page.colour, 1);
    EXPECT_EQ(b.page.objectPlane, 1);

    PageRecord page = b.page;
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_EQ(GetPaperInfo(&page, 600, 600, &width, &height), 2);
    EXPECT_EQ(width, 4760);
    EXPECT_EQ(height, 6814);
}

TEST(PageRecordTest, RasterEmulationsMeasureInRasterPixels) {
    // The options stay at 600 dpi while the setup says 300. The result of 2550 by 3300 is letter
    // at 300, so emulation 10 measures by the setup.
    const Built b = Build(10, Paper(1, 300));
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.page.pageWidth, 2550);
    EXPECT_EQ(b.page.pageHeight, 3300);
    EXPECT_EQ(b.page.bandAreaWidth, b.page.printableWidth);
    EXPECT_EQ(b.page.bandAreaHeight, b.page.printableHeight);

    // Other emulations scale the band area to the raster resolution.
    const Built d = Build(1000, Paper(1, 300));
    EXPECT_EQ(d.page.pageWidth, 5100);
    // The page is measured at 600 dpi, 5100 - 200 = 4900 printable, and scaled by 300 / 600 to a
    // band area of 2450.
    EXPECT_EQ(d.page.bandAreaWidth, 4900 / 2);
}

TEST(PageRecordTest, CustomSizeComesFromThePageSetup) {
    PageSetup setup = Paper(256);
    setup.pageWidth = 3000;
    setup.pageHeight = 4000;
    Built b = Build(1000, setup);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.page.pageWidth, 3000);
    EXPECT_EQ(b.page.printableWidth, 2800);
    EXPECT_EQ(b.page.printableHeight, 3800);

    // As a table index, 21 is the custom size too.
    b.page.paperCodeIsIndex = 1;
    b.page.paperCode = 21;
    int32_t width = 0;
    EXPECT_EQ(GetPaperInfo(&b.page, 600, 600, &width, nullptr), 21);
    EXPECT_EQ(width, 2800);
}

TEST(PageRecordTest, PaperInfoOfCodesAndIndices) {
    struct Case {
        int32_t code;
        int32_t isIndex;
        int32_t orientation;
        int32_t entry;
        int32_t width, height;
    };
    // Codes 300 and 4 and the indices 38 and -1 all end at entry 2. Orientation 1 swaps 4900 by
    // 6400, while code 75 gives the wide size without it.
    const Case cases[] = {
        {1, 0, 0, 0, 4900, 6400},   {1, 0, 1, 0, 6400, 4900},  {300, 0, 0, 2, 4760, 6814},
        {4, 0, 0, 2, 4760, 6814},   {5, 1, 0, 5, 6814, 9720},  {38, 1, 0, 2, 4760, 6814},
        {-1, 1, 0, 2, 4760, 6814},  {19, 1, 0, 19, 0, 0},      {75, 0, 0, 36, 6400, 4900},
    };
    for (const Case& c : cases) {
        PageRecord page;
        page.paperCode = c.code;
        page.paperCodeIsIndex = c.isIndex;
        page.orientation = c.orientation;
        // Starts at -1, so that the zeros expected for entry 19 prove that the sizes were written.
        int32_t width = -1;
        int32_t height = -1;
        EXPECT_EQ(GetPaperInfo(&page, 600, 600, &width, &height), c.entry) << c.code;
        EXPECT_EQ(width, c.width) << c.code;
        EXPECT_EQ(height, c.height) << c.code;
        // The printable size of the record is not swapped.
        EXPECT_EQ(page.printableWidth, 4900);
    }
    int32_t width = 0;
    // No record counts as entry 2, and a null height is allowed. The width stays 4760 although 300
    // dpi is passed.
    EXPECT_EQ(GetPaperInfo(nullptr, 300, 300, &width, nullptr), 2);
    EXPECT_EQ(width, 4760);
}

TEST(PageRecordTest, GeometryReplacesTheDerivedSizes) {
    PageGeometry geometry{};
    geometry.bandAreaWidth = 1000;
    geometry.bandAreaHeight = 2000;
    geometry.printableWidth = 1100;
    geometry.printableHeight = 2100;
    geometry.leftMargin = 7;
    geometry.topMargin = 9;
    geometry.useOverlay = 1;
    geometry.duplexMode = 2;
    geometry.values11To14[3] = 5;
    std::memset(geometry.mediaTypeName, 'A', sizeof geometry.mediaTypeName);  // no terminator
    PageSetup setup = Paper(9);
    setup.geometry = &geometry;
    PageRecord before;
    // The geometry sets only the left and top margins here; the right and bottom ones must come
    // through with these earlier values.
    before.rightMargin = 33;
    before.bottomMargin = 44;
    const Built b = Build(1000, setup, 600, before);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.page.bandAreaWidth, 1000);
    EXPECT_EQ(b.page.bandAreaHeight, 2000);
    EXPECT_EQ(b.page.printableHeight, 2100);
    EXPECT_EQ(b.page.leftMargin, 7);
    EXPECT_EQ(b.page.topMargin, 9);
    EXPECT_EQ(b.page.rightMargin, 33);
    EXPECT_EQ(b.page.bottomMargin, 44);
    EXPECT_EQ(b.page.useOverlay, 1);
    EXPECT_EQ(b.page.duplexMode, 2);
    EXPECT_EQ(b.page.geometryValue14, 5);
    // The name was filled to its last byte, so the copy must neither need a terminator nor put one
    // in byte 31.
    EXPECT_EQ(b.page.mediaTypeName[31], 'A');
    EXPECT_EQ(b.page.mediaSizeName[0], 0);
}

TEST(PageRecordTest, ResolutionsItDividesByMustBePositive) {
    // Emulation 1000 fails on a zero in the options. Emulation 30 fails on a zero in the setup and
    // does not mind one in the options.
    EXPECT_FALSE(Build(1000, Paper(9), 0).ok);
    EXPECT_FALSE(Build(30, Paper(9, 0), 600).ok);
    EXPECT_TRUE(Build(30, Paper(9, 300), 0).ok);
    PageSetup tiny = Paper(9);
    // 50 less the two margins of 100 would leave a negative printable width.
    tiny.pageWidth = 50;  // smaller than its margins
    EXPECT_FALSE(Build(1000, tiny).ok);
    PageRecord page;
    PageSetup setup = Paper(9);
    EXPECT_FALSE(BuildPageRecord(1000, &page, &setup, nullptr, nullptr));
}

}  // namespace
}  // namespace tvra
