/*
 * Drives CPCLmFile as a caller would and checks the PCLm documents it produces. WritePage sets the
 * format, begins a page, sends its strips and ends it, while the file's own output and the JPEG
 * data meet in one DocumentSink. Most tests search the sink's text for exact PDF fragments, and
 * some also verify the cross-reference table. The last two tests write the bytes to disk for
 * outside readers to judge. BeginDocument must come before the first page, and EndDocument before
 * anything that needs the table.
 */
#include "output/compress/pclm_file.h"

#include <gtest/gtest.h>

#include "output/documents/document_judges.h"
#include "output/documents/document_sink.h"

namespace tvra {
namespace {

using testing::Bytes;
using testing::DocumentSink;
using testing::TestImage;

int32_t CountOf(const std::string& text, const std::string& word) {
    int32_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

class PclmFileTest : public ::testing::Test {
protected:
    // A page `margin` pixels larger than the image on every side, the image
    // sent as strips of bandHeight lines; strips listed in `skip` never come.
    void WritePage(const TestImage& image, int32_t dpi, int32_t margin, int32_t bandHeight,
                   const std::vector<int32_t>& skip = {}) {
        file.SetPageFormat(dpi, dpi, image.components == 3);
        // Rounds up so a partial strip counts: 6401 lines in bands of 128 make 51 strips, the last
        // with 1 line.
        const int32_t strips = (image.height + bandHeight - 1) / bandHeight;
        file.BeginPage(image.width + 2 * margin, image.height + 2 * margin, margin, margin, image.width,
                       image.height, bandHeight, strips);
        for (int32_t b = 0; b < strips; ++b) {
            if (std::find(skip.begin(), skip.end(), b) != skip.end()) continue;
            const int32_t lines = std::min(bandHeight, image.height - b * bandHeight);
            const Bytes jpeg = testing::EncodeJpeg(testing::CropRows(image, b * bandHeight, lines));
            // Two object numbers belong to each strip, the image and its contents, so strip b of a
            // page starts 2 * b after the first. A skipped strip still uses up its pair of
            // numbers.
            const int32_t object = file.FirstStripObject() + 2 * b;
            const int32_t size = static_cast<int32_t>(jpeg.size());
            const int32_t header = file.WriteStripHeader(object, image.width, lines, size);
            // The JPEG goes straight to the sink without passing through file, and has to land
            // between the header and the end of the strip object.
            sink.Append(jpeg);
            const int32_t end = file.WriteStripEnd();
            EXPECT_EQ(end, 18);
            // The recorded length is that of the whole object, not just the JPEG. Slots pair up
            // like the object numbers: 2 * b for the image and 2 * b + 1 for its contents.
            file.StripLengths().Set(2 * b, header + size + end);
            file.StripLengths().Set(2 * b + 1, file.WriteStripContents(object + 1));
        }
        file.EndPage();
        // Position has to include the JPEG bytes that file never wrote itself, or later offsets
        // would be wrong.
        EXPECT_EQ(file.Position(), static_cast<int64_t>(sink.bytes.size()));
    }

    // Declared before file, which receives its address, so that the sink is constructed first and
    // destroyed last.
    DocumentSink sink;
    CPCLmFile file{&DocumentSink::Collect, &sink};
};

// The first page has 6400 / 128 = 50 strips. Page and contents are objects 3 and 4, and the strips
// take 5 to 104. The second page is 105 and 106, and its two strips take 107 to 110.
TEST_F(PclmFileTest, ObjectNumbersOfTwoPages) {
    file.BeginDocument();
    EXPECT_EQ(sink.Text(), "%PDF-1.7\n%PCLm 1.0\n");
    WritePage(testing::MakeTestImage(16, 6400, 1), 600, 0, 128);
    EXPECT_EQ(file.FirstStripObject(), 5);
    WritePage(testing::MakeTestImage(16, 256, 3), 600, 0, 128);
    EXPECT_EQ(file.FirstStripObject(), 107);
    file.EndDocument();
    const std::string text = sink.Text();
    EXPECT_NE(text.find("3 0 obj\n<<\n/Type /Page\n/Parent 2 0 R\n/Resources <<\n/XObject <<\n/Image0 5 0 R\n"),
              std::string::npos);
    // The last image is 5 + 2 * 49 = 103. At 600 dpi a pixel is 0.12 points, so 16 by 6400 pixels
    // become 1.92 by 768.
    EXPECT_NE(text.find("/Image49 103 0 R\n>>\n>>\n/MediaBox [0 0 1.92 768.00]\n/Contents [4 0 R]\n"),
              std::string::npos);
    EXPECT_NE(text.find("104 0 obj\n<<\n/Length 14\n>>\nstream\nq /image Do Q\nendstream\nendobj\n"),
              std::string::npos);
    EXPECT_NE(text.find("2 0 obj\n<<\n/Type /Pages\n/Count 2\n/Kids\n[\n3 0 R\n105 0 R\n]\n>>\nendobj\n"),
              std::string::npos);
    // One run from object 1 to the last strip object.
    EXPECT_NE(text.find("xref\n0 1\n0000000000 65535 f \n1 110\n"), std::string::npos);
    // Size is one more than the highest object number, as it counts object 0.
    EXPECT_NE(text.find("trailer\n<<\n/Size 111\n/Root 1 0 R\n>>\n"), std::string::npos);
    std::string fault;
    EXPECT_EQ(testing::CheckXrefOffsets(sink.bytes, fault), 110) << fault;
    // One marked section per strip: 50 on the first page and 2 on the second.
    EXPECT_EQ(CountOf(text, " BDC "), 52);
    EXPECT_EQ(CountOf(text, "\nEMC\n"), 52);
}

TEST_F(PclmFileTest, LastStripTakesTheLinesLeft) {
    file.BeginDocument();
    WritePage(testing::MakeTestImage(8, 6401, 1), 600, 10, 128);
    const std::string text = sink.Text();
    // PDF measures y from the bottom. The page is 6401 + 2 * 10 = 6421 pixels high, so the first
    // strip's lower edge is at 6421 - 10 - 128 = 6283. The 10-pixel margin is 1.2 points wide, and
    // the expected x shift is 1.
    EXPECT_NE(text.find("0.120000 0 0 0.120000 1 0 cm\n/P <</MCID 0>> BDC q\n8 0 0 128 0 6283 cm\n/Image0 Do Q\nEMC\n"),
              std::string::npos);
    // Strip 49 ends after 6400 lines, at 6421 - 10 - 6400 = 11, and the single remaining line sits
    // right below it at 10, on the bottom margin.
    EXPECT_NE(text.find("8 0 0 128 0 11 cm\n/Image49 Do Q\nEMC\n/P <</MCID 0>> BDC q\n8 0 0 1 0 10 cm\n/Image50 Do Q\nEMC\nendstream"),
              std::string::npos);
}

struct ScaleCase {
    int32_t dpi;
    const char* matrix;
};

// Reuses the fixture with a parameter. WithParamInterface does not derive from Test itself, so the
// two bases can be combined.
class PclmScaleTest : public PclmFileTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(PclmScaleTest, ScaleFollowsTheResolution) {
    file.BeginDocument();
    file.SetPageFormat(GetParam().dpi, GetParam().dpi, false);
    file.BeginPage(100, 100, 0, 0, 100, 100, 128, 1);
    // No strip is sent and the page is not ended, so the matrix must already be written by
    // BeginPage.
    EXPECT_NE(sink.Text().find(std::string("stream\n") + GetParam().matrix + " 0 cm\n"), std::string::npos)
        << sink.Text();
}

// The scale is 72 / dpi, for example 72 / 600 = 0.12. A resolution of 0 must scale like 96 dpi
// (0.75), and 65536 + 400 like 400 dpi (0.18).
INSTANTIATE_TEST_SUITE_P(Resolutions, PclmScaleTest,
                         ::testing::Values(ScaleCase{600, "0.120000 0 0 0.120000 0"},
                                           ScaleCase{1200, "0.060000 0 0 0.060000 0"},
                                           ScaleCase{300, "0.240000 0 0 0.240000 0"},
                                           ScaleCase{200, "0.360000 0 0 0.360000 0"},
                                           ScaleCase{150, "0.480000 0 0 0.480000 0"},
                                           ScaleCase{0, "0.750000 0 0 0.750000 0"},
                                           ScaleCase{65536 + 400, "0.180000 0 0 0.180000 0"}));

TEST_F(PclmFileTest, PageSizeInPoints) {
    file.BeginDocument();
    file.SetPageFormat(200, 200, true);
    file.BeginPage(1700, 2200, 0, 0, 1700, 2200, 128, 18);
    // 1700 * 72 / 200 = 612 and 2200 * 72 / 200 = 792.
    EXPECT_NE(sink.Text().find("/MediaBox [0 0 612.00 792.00]\n"), std::string::npos);
}

TEST_F(PclmFileTest, StripsThatNeverCameSplitTheTable) {
    file.BeginDocument();
    // Four strips would take objects 5 to 12. Leaving out strips 1 and 3 means 7, 8, 11 and 12 are
    // never written.
    WritePage(testing::MakeTestImage(16, 512, 1), 300, 0, 128, {1, 3});
    file.EndDocument();
    const std::string text = sink.Text();
    // Objects 1-6 (catalog, pages, page, contents, strip 0), 9-10 (strip 2).
    EXPECT_NE(text.find("0000000000 65535 f \n1 6\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 00000 n \n9 2\n"), std::string::npos);
    // The highest object written is 10, so the absent pair at the end does not raise Size.
    EXPECT_NE(text.find("/Size 11\n"), std::string::npos);
    std::string fault;
    // Six objects in the first run and two in the second.
    EXPECT_EQ(testing::CheckXrefOffsets(sink.bytes, fault), 8) << fault;
}

TEST_F(PclmFileTest, PageWithoutStripsIsBlank) {
    file.BeginDocument();
    file.SetPageFormat(300, 300, false);
    // An image height and strip count of 0 leave the page with just its page and contents objects,
    // 3 and 4, so the next page must be object 5.
    file.BeginPage(300, 300, 0, 0, 300, 0, 128, 0);
    file.EndPage();
    WritePage(testing::MakeTestImage(32, 100, 1), 300, 0, 128);
    file.EndDocument();
    const auto pdf = testing::WriteFile(testing::DocumentFolder() / "blank.pdf", sink.bytes);
    EXPECT_EQ(testing::QpdfFault(pdf), "");
    EXPECT_NE(sink.Text().find("/Kids\n[\n3 0 R\n5 0 R\n]"), std::string::npos);
}

TEST_F(PclmFileTest, ReadersShowEveryPage) {
    // Differing seeds, heights and colour modes make a swapped or misplaced page show up in the
    // comparison. In bands of 64, the 257-line image ends in a strip of one line.
    const std::vector<TestImage> images{testing::MakeTestImage(300, 300, 3, 1),
                                        testing::MakeTestImage(300, 257, 1, 2),
                                        testing::MakeTestImage(300, 200, 3, 3)};
    file.BeginDocument();
    for (const TestImage& image : images) WritePage(image, 150, 40, 64);
    file.EndDocument();
    const auto pdf = testing::WriteFile(testing::DocumentFolder() / "pages.pdf", sink.bytes);
    EXPECT_EQ(testing::QpdfFault(pdf), "");
    const testing::CommandResult info = testing::RunCommand("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.output.find("Pages:           3\n"), std::string::npos) << info.output;
    // pdfinfo reports the first page here: (300 + 2 * 40) * 72 / 150 = 182.4 points on both sides.
    EXPECT_NE(info.output.find("Page size:       182.4 x 182.4 pts"), std::string::npos) << info.output;
    for (int32_t page = 0; page < 3; ++page) {
        const TestImage& image = images[static_cast<size_t>(page)];
        const bool gray = image.components == 1;
        // Rendering at the document's own 150 dpi maps image pixels one to one, so the picture
        // starts at the 40-pixel margin. The 35 dB threshold leaves room for JPEG loss and small
        // differences in edge placement.
        EXPECT_GE(testing::RegionPsnr(testing::RenderWithPoppler(pdf, page + 1, 150, gray), image, 40, 40), 35.0)
            << "poppler page " << page;
        EXPECT_GE(testing::RegionPsnr(testing::RenderWithMupdf(pdf, page + 1, 150, gray), image, 40, 40), 35.0)
            << "mupdf page " << page;
    }
}

}  // namespace
}  // namespace tvra
