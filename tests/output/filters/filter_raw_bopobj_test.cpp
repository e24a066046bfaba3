/*
 * Runs whole jobs through a filter that dumps each page as two BMP files instead of printing, then
 * checks the files on disk. The fixture points the process-wide dump folder into a temporary
 * directory and sends a job header, page and bands through the filter in protocol order. One
 * filter object lives for the whole test, so its document name and page number carry over between
 * jobs. Separate cases call the name-building functions directly.
 */
#include "output/filters/filter_raw_bopobj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "output/filter_output.h"
#include "output/page_record.h"
#include "platform/dump_folder.h"
#include "support/temp_dir.h"

namespace tvra {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, not an error, so callers check the size or
// contents.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Bare names in a set compare equal whatever order the directory is walked in. A missing folder
// makes the iterator throw, which fails the test.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class FilterRawBopObjTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named but not created here: the filter has to create it.
        folder = dir.Path() / "GDIRAW";
        platform::SetDumpFolderForTesting(folder.string());
    }
    // The override outlives the fixture, so it is cleared before the temporary directory goes
    // away.
    void TearDown() override { platform::SetDumpFolderForTesting({}); }

    // One job of one page whose bands are `band` (rowBytes x lines each).
    void RunPage(const std::string& pjl, PageRecord& page, const std::vector<Bytes>& bands,
                 int32_t width, int32_t rowBytes, int32_t lines) {
        testing::FilterOutput out(filter);
        JobHeaderInfo info;
        // The header borrows the bytes of `pjl`, which the caller keeps alive until the job has
        // ended.
        info.pjlBlock1 = reinterpret_cast<const uint8_t*>(pjl.data());
        info.pjlBlock1Size = static_cast<int32_t>(pjl.size());
        out.Begin();
        EXPECT_TRUE(filter.StartJob(600, 600, &info));
        filter.GetBandGeometry(&page);
        EXPECT_TRUE(filter.StartPage(&page));
        // Each band is a copy that lives past its WriteBand call, so the caller's bytes stay as
        // they were.
        for (Bytes band : bands) {
            BandBlock block = testing::MakeBandBlock(band, width, lines, rowBytes,
                                                     page.outputBitsPerPixel, 1);
            EXPECT_TRUE(filter.WriteBand(&page, &block));
        }
        EXPECT_TRUE(filter.EndPage(&page));
        EXPECT_TRUE(filter.EndJob(&page));
        EXPECT_EQ(filter.BytesWritten(), 0);  // nothing reaches the job stream
    }

    // Members are destroyed in reverse order, so the filter is gone before the directory it writes
    // into.
    testing::TempDir dir;
    fs::path folder;
    FilterRAWBOPOBJ filter;
};

PageRecord GrayPage(int32_t width, int32_t height) {
    PageRecord page;
    page.outputFormat = 10;
    page.outputBitsPerPixel = 8;
    page.printableWidth = page.bandAreaWidth = width;
    page.printableHeight = page.bandAreaHeight = height;
    return page;
}

TEST_F(FilterRawBopObjTest, GrayPageIsDumpedUnderTheDocumentName) {
    PageRecord page = GrayPage(5, 200);  // 15-byte rows padded to 16
    // Two bands of 128 lines are sent for a page 200 lines high. Both are dumped whole, giving 256
    // rows.
    Bytes band(5 * 128);
    for (size_t i = 0; i < band.size(); ++i) band[i] = static_cast<uint8_t>(i);
    RunPage("@PJL SET X=1\r\n@PJL COMMENT DOCNAME=\"report\"\r\n", page, {band, band}, 5, 5, 128);
    EXPECT_EQ(filter.DocumentName(), "report");
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"report.0001.GRAY_1.BOP.bmp",
                                                      "report.0001.GRAY_1.OBJ.bmp"}));

    const Bytes picture = ReadFile(folder / "report.0001.GRAY_1.BOP.bmp");
    // 14 bytes of file header and 40 of info header come before the pixels, 4150 bytes in all.
    ASSERT_EQ(picture.size(), 54u + 16 * 256);
    EXPECT_EQ(picture[28], 24);  // 24-bit pixels, whatever the band's depth
    // Row 0: gray levels 0 to 4 as three equal bytes, then one byte of padding.
    const Bytes row0(picture.begin() + 54, picture.begin() + 54 + 16);
    EXPECT_EQ(row0, (Bytes{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 0}));
    // Gray bands have object 0: the GRAY8 palette's first colour.
    const Bytes object = ReadFile(folder / "report.0001.GRAY_1.OBJ.bmp");
    // BMP stores blue, green, red, so these bytes are the colour ED 1C 24 in RGB order.
    EXPECT_EQ(Bytes(object.begin() + 54, object.begin() + 57), (Bytes{0x24, 0x1C, 0xED}));

    // netpbm's reader takes both files.
    for (const char* name : {"report.0001.GRAY_1.BOP.bmp", "report.0001.GRAY_1.OBJ.bmp"}) {
        const std::string pnm = dir.File(std::string(name) + ".pnm");
        const std::string command = "bmptopnm '" + (folder / name).string() + "' > '" + pnm +
                                    "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        const Bytes image = ReadFile(pnm);
        // Eleven characters reach just into the maximum value, 255: enough to prove a colour image
        // of 5 x 256.
        const std::string head(image.begin(), image.begin() + 11);
        EXPECT_EQ(head, "P6\n5 256\n25") << name;
    }

    // The next page counts on.
    PageRecord next = GrayPage(5, 100);
    // This second job has no PJL block, so the name "report" stays and the page number goes on to
    // 2.
    RunPage("", next, {band}, 5, 5, 128);
    EXPECT_TRUE(fs::exists(folder / "report.0002.GRAY_1.BOP.bmp"));
}

TEST_F(FilterRawBopObjTest, DocumentNamesCannotLeaveTheFolder) {
    PageRecord page = GrayPage(4, 10);
    RunPage("@PJL COMMENT DOCNAME=\"..\\a/b:c\"", page, {Bytes(4 * 128, 7)}, 4, 4, 128);
    // Backslash, slash and colon each become an underscore while dots stay, so the name is a
    // single path component.
    EXPECT_EQ(Listing(folder), (std::set<std::string>{".._a_b_c.0001.GRAY_1.BOP.bmp",
                                                      ".._a_b_c.0001.GRAY_1.OBJ.bmp"}));
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"GDIRAW"}));
}

TEST(FilterRawBopObjNamesTest, DocumentNameAndFileName) {
    struct Case {
        std::string block;
        std::string name;
    };
    // The marker may start anywhere in the block. A missing closing quote takes the rest of the
    // block, a missing opening quote gives no name, and 300 characters are cut to 259.
    const Case cases[] = {
        {"@PJL COMMENT DOCNAME=\"report\"", "report"},
        {"x@PJL COMMENT DOCNAME=\"no end", "no end"},
        {"@PJL COMMENT DOCNAME=report", ""},
        {"@PJL COMMENT DOCNAME=\"" + std::string(300, 'n') + "\"", std::string(259, 'n')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindDocumentName(reinterpret_cast<const uint8_t*>(c.block.data()),
                                   static_cast<int32_t>(c.block.size())),
                  c.name);
    }
    // The page number is padded to four digits, and the tag comes from the format number. Formats
    // 30 and 89 share RGBO_9, as the next test shows.
    EXPECT_EQ(DumpFileName("a:b", 12, 22, "OBJ.bmp"), "a_b.0012.RGBO_4.OBJ.bmp");
    EXPECT_EQ(DumpFileName("d", 1, 81, "BOP.bmp"), "d.0001.GRAY_7.BOP.bmp");
    EXPECT_EQ(DumpFileName("d", 1, 30, "BOP.bmp"), "d.0001.RGBO_9.BOP.bmp");
}

TEST_F(FilterRawBopObjTest, ObjectColoursOfFourBytePixels) {
    PageRecord page = GrayPage(4, 1);
    page.outputFormat = 89;
    page.outputBitsPerPixel = 32;
    // Objects 0xF7 (keeps the picture), 0x45 and 0x85 (blacken it), 0xC5.
    Bytes line = {1, 2, 3, 0xF7, 4, 5, 6, 0x45, 7, 8, 9, 0x85, 10, 11, 12, 0xC5};
    Bytes band;
    for (int i = 0; i < 128; ++i) band.insert(band.end(), line.begin(), line.end());
    RunPage("", page, {band}, 4, 16, 128);
    // Without a document name the file name starts at the dot before the page number.
    const Bytes picture = ReadFile(folder / ".0001.RGBO_9.BOP.bmp");
    const Bytes object = ReadFile(folder / ".0001.RGBO_9.OBJ.bmp");
    ASSERT_GE(picture.size(), 54u + 12);
    // The fourth byte of a pixel is its object and is dropped from the picture: 16 band bytes
    // become 12, which need no padding.
    EXPECT_EQ(Bytes(picture.begin() + 54, picture.begin() + 66),
              (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 10, 11, 12}));
    EXPECT_EQ(Bytes(object.begin() + 54, object.begin() + 66),
              (Bytes{0x4C, 0xB1, 0x22, 0xCC, 0x48, 0x3F, 0xA4, 0x49, 0xA3, 0, 0, 0}));
}

TEST_F(FilterRawBopObjTest, UnusableFolderLeavesThePageUndumped) {
    // The parent folder is absent too and is not created. The job's calls must still succeed, as
    // RunPage expects.
    platform::SetDumpFolderForTesting((dir.Path() / "missing" / "deeper").string());
    PageRecord page = GrayPage(4, 10);
    RunPage("", page, {Bytes(4 * 128, 7)}, 4, 4, 128);
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{}));
}

}  // namespace
}  // namespace tvra
