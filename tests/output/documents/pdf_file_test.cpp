/*
 * Checks the PDF writer by comparing the bytes it hands to a collecting sink with literal document
 * text, and by opening a finished document in outside readers. The tests share a fixture that
 * fixes the clock, so that the creation date is predictable, and ties one writer to one sink. A
 * document goes through BeginDocument, then SetPageFormat, AddPage, the JPEG bytes and FinishPage
 * for each page, and last EndDocument. The JPEG bytes go straight into the sink between two pieces
 * of the writer's own output, so the order of these calls decides the bytes of the document.
 */
#include "output/compress/pdf_file.h"

#include <gtest/gtest.h>

#include <clocale>

#include "output/documents/document_judges.h"
#include "output/documents/document_sink.h"
#include "platform/clock.h"

namespace tvra {
namespace {

using testing::Bytes;
using testing::DocumentSink;
using testing::TestImage;

// 2026-06-15 10:20:30 UTC.
constexpr int64_t kInstant = 1781518830;

class PdfFileTest : public ::testing::Test {
protected:
    // The clock override outlives the fixture object, so TearDown has to undo it or later tests
    // would run at this instant.
    void SetUp() override { platform::SetClockForTesting(kInstant, 0); }
    void TearDown() override { platform::ResetClock(); }

    // One page per image, each image centred on a page `margin` pixels
    // larger on every side.
    void WritePages(const std::vector<TestImage>& images, int32_t dpi, int32_t margin) {
        file.BeginDocument();
        for (const TestImage& image : images) {
            file.SetPageFormat(image.components == 3 ? PdfImageKind::ColourJpeg : PdfImageKind::GrayJpeg,
                               dpi, dpi);
            const int32_t pageWidth = image.width + 2 * margin;
            const int32_t pageHeight = image.height + 2 * margin;
            file.AddPage(image.width, image.height, pageWidth, pageHeight);
            const Bytes jpeg = testing::EncodeJpeg(image);
            // The writer does not see these bytes and learns their count only from FinishPage. A
            // wrong count there would move Position() and the table's offsets away from what the
            // sink really holds.
            sink.Append(jpeg);
            file.FinishPage(static_cast<int32_t>(jpeg.size()), image.width, image.height, pageWidth,
                            pageHeight);
        }
        file.EndDocument();
    }

    // Declared before the writer, which is given its address, so it is built first and destroyed
    // last.
    DocumentSink sink;
    CPDFFile file{&DocumentSink::Collect, &sink};
};

TEST_F(PdfFileTest, JobWithoutPagesIsTheHeaderAlone) {
    file.BeginDocument();
    file.EndDocument();
    // The length 15 is the 9 bytes of the version line plus the 6 bytes of the binary comment
    // line. Without pages neither a table nor a trailer follows.
    EXPECT_EQ(sink.Text(), std::string("%PDF-1.3\n%\xEE\xD6\xCA\xE3\n", 15));
    EXPECT_EQ(file.Position(), 15);
}

TEST_F(PdfFileTest, ObjectsOfTwoPagesAndTheirTable) {
    WritePages({testing::MakeTestImage(40, 30, 1), testing::MakeTestImage(40, 30, 3)}, 72, 2);
    const std::string text = sink.Text();
    EXPECT_EQ(file.Position(), static_cast<int64_t>(sink.bytes.size()));
    // Objects 1 to 3 belong to the document and a page takes five more, so page 0 starts at object
    // 4 and page 1 at object 9. Two pages end at object 13, and the free entry 0 brings the table
    // and /Size to 14.
    EXPECT_NE(text.find("<</Type/Pages\n/Count 2\n/Kids[ 4 0 R 9 0 R ]\n"), std::string::npos);
    EXPECT_NE(text.find("xref\n0 14\n0000000000 65535 f \n"), std::string::npos);
    EXPECT_NE(text.find("trailer\n<</Size 14\n/Info 3 0 R\n/Root 2 0 R\n>>\n"), std::string::npos);
    EXPECT_NE(text.find("5 0 obj\n<</ProcSet[/PDF/ImageB]\n/XObject<</I0 6 0 R\n"), std::string::npos);
    EXPECT_NE(text.find("10 0 obj\n<</ProcSet[/PDF/ImageC]\n/XObject<</I1 11 0 R\n"), std::string::npos);
    // The length is a separate object because the dictionary is written before the data, while the
    // size arrives only with FinishPage.
    EXPECT_NE(text.find("/ColorSpace/DeviceRGB\n/Filter /DCTDecode\n/Length 12 0 R\n"), std::string::npos);
    std::string fault;
    // The free entry 0 points at no object, which leaves 13 of the 14 entries to check.
    EXPECT_EQ(testing::CheckXrefOffsets(sink.bytes, fault), 13) << fault;
    EXPECT_TRUE(text.ends_with("%%EOF\n"));
}

struct PageCase {
    int32_t dpi;
    int32_t imageWidth, imageHeight, pageWidth, pageHeight;
    const char* mediaBox;
    const char* matrix;
};

class PdfPageTextTest : public PdfFileTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PdfPageTextTest, MediaBoxAndMatrix) {
    const PageCase& c = GetParam();
    file.BeginDocument();
    file.SetPageFormat(PdfImageKind::GrayJpeg, c.dpi, c.dpi);
    file.AddPage(c.imageWidth, c.imageHeight, c.pageWidth, c.pageHeight);
    // A length of 0 matches the sink, as no image bytes were appended. The document is not ended
    // because the page's text is complete once FinishPage returns.
    file.FinishPage(0, c.imageWidth, c.imageHeight, c.pageWidth, c.pageHeight);
    const std::string text = sink.Text();
    EXPECT_NE(text.find(c.mediaBox), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("BT\n3 Tr\nET\nq\n") + c.matrix + "/I0 Do\nQ\n"), std::string::npos)
        << text;
}

// Points are pixels x 72 / dpi. In the first case 5100 pixels at 600 dpi give 612.00, and the
// border of (5100 - 4900) / 2 = 100 pixels gives the 12 that ends the matrix. With 0 read as 96
// dpi, the border of 48 pixels gives 36.
INSTANTIATE_TEST_SUITE_P(
    Cases, PdfPageTextTest,
    ::testing::Values(
        PageCase{600, 4900, 6400, 5100, 6600, "/MediaBox[0 0 612.00 792.00]\n", "588.00 0 0 768.00 12 12 cm\n"},
        // An image larger than its page is centred by its full offset.
        PageCase{72, 102, 52, 100, 50, "/MediaBox[0 0 100.00 50.00]\n", "102.00 0 0 52.00 -1 -1 cm\n"},
        PageCase{72, 1100, 100, 100, 100, "/MediaBox[0 0 100.00 100.00]\n", "1100.00 0 0 100.00 -500 0 cm\n"},
        // The low 16 bits of 0 count as 96.
        PageCase{0, 96, 96, 192, 96, "/MediaBox[0 0 144.00 72.00]\n", "72.00 0 0 72.00 36 0 cm\n"},
        PageCase{65536, 96, 96, 96, 96, "/MediaBox[0 0 72.00 72.00]\n", "72.00 0 0 72.00 0 0 cm\n"},
        // Rounded to single precision first: 100 / 3 x 72 = 2400.0000001...
        PageCase{300, 1000, 1000, 1000, 1000, "/MediaBox[0 0 240.00 240.00]\n", "240.00 0 0 240.00 0 0 cm\n"},
        PageCase{700, 1001, 10, 1001, 10, "/MediaBox[0 0 102.96 1.03]\n", "102.96 0 0 1.03 0 0 cm\n"}));

struct DateCase {
    int64_t offsetSeconds;
    const char* line;
};

class PdfDateTest : public PdfFileTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(PdfDateTest, InformationDictionaryHoldsTheDateAlone) {
    // Replaces the zero offset set by SetUp, and has to come before the document is written.
    platform::SetClockForTesting(kInstant, GetParam().offsetSeconds);
    WritePages({testing::MakeTestImage(8, 8, 1)}, 600, 0);
    // Matching from << to >> makes any further key in the dictionary a failure.
    EXPECT_NE(sink.Text().find(std::string("3 0 obj\n<<") + GetParam().line + ">>\nendobj\n"), std::string::npos)
        << sink.Text();
}

// The printed time moves by the full offset in seconds, but the suffix holds only hours and
// minutes. 19800 seconds turn 10:20:30 into 15:50:30 with +05'30', while 59 seconds give 10:21:29
// and still the suffix of a zero offset.
INSTANTIATE_TEST_SUITE_P(Offsets, PdfDateTest,
                         ::testing::Values(DateCase{19800, "/CreationDate (D:20260615155030+05'30')\n"},
                                           DateCase{-12600, "/CreationDate (D:20260615065030-03'30')\n"},
                                           DateCase{59, "/CreationDate (D:20260615102129Z00'00')\n"},
                                           DateCase{-59, "/CreationDate (D:20260615101931Z00'00')\n"},
                                           DateCase{0, "/CreationDate (D:20260615102030Z00'00')\n"},
                                           // Summer time in force at the instant.
                                           DateCase{7200, "/CreationDate (D:20260615122030+02'00')\n"}));

TEST_F(PdfFileTest, CommaDecimalLocaleChangesNoByte) {
    const std::vector<TestImage> images{testing::MakeTestImage(123, 45, 3)};
    WritePages(images, 700, 3);
    const Bytes plain = sink.bytes;
    // Copied into a string because a later setlocale call may overwrite the text returned here.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A setlocale call that fails leaves the locale unchanged, so the skip has nothing to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    sink.bytes.clear();
    // WritePages is bound to the fixture's writer, so its steps are repeated here by hand with the
    // same sizes: 123 + 2 x 3 = 129 and 45 + 2 x 3 = 51.
    CPDFFile again(&DocumentSink::Collect, &sink);
    again.BeginDocument();
    again.SetPageFormat(PdfImageKind::ColourJpeg, 700, 700);
    const Bytes jpeg = testing::EncodeJpeg(images[0]);
    again.AddPage(123, 45, 129, 51);
    sink.Append(jpeg);
    again.FinishPage(static_cast<int32_t>(jpeg.size()), 123, 45, 129, 51);
    again.EndDocument();
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(sink.bytes, plain);
    // Equality alone would also hold if both runs wrote commas, so the point is checked by itself:
    // 123 x 72 / 700 = 12.65 and 45 x 72 / 700 = 4.63.
    EXPECT_NE(sink.Text().find("12.65 0 0 4.63"), std::string::npos);
}

// The outside readers open the document and show the images where they
// were put.
TEST_F(PdfFileTest, ReadersShowEveryPage) {
    const std::vector<TestImage> images{testing::MakeTestImage(320, 250, 1, 1),
                                        testing::MakeTestImage(320, 250, 3, 2),
                                        testing::MakeTestImage(320, 250, 3, 3)};
    WritePages(images, 200, 50);
    const auto pdf = testing::WriteFile(testing::DocumentFolder() / "pages.pdf", sink.bytes);
    EXPECT_EQ(testing::QpdfFault(pdf), "");
    const testing::CommandResult info = testing::RunCommand("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.output.find("Pages:           3\n"), std::string::npos) << info.output;
    // The page is 320 + 2 x 50 = 420 by 250 + 2 x 50 = 350 pixels, which at 200 dpi are 151.2 by
    // 126 points.
    EXPECT_NE(info.output.find("Page size:       151.2 x 126 pts"), std::string::npos) << info.output;
    for (int32_t page = 0; page < 3; ++page) {
        const TestImage& image = images[static_cast<size_t>(page)];
        const bool gray = image.components == 1;
        // Rendering at the document's own 200 dpi gives one rendered pixel per image pixel, so the
        // image must lie at the margin, 50 and 50. A PSNR floor replaces equality because JPEG is
        // lossy. The readers count pages from 1.
        EXPECT_GE(testing::RegionPsnr(testing::RenderWithPoppler(pdf, page + 1, 200, gray), image, 50, 50), 35.0)
            << "poppler page " << page;
        EXPECT_GE(testing::RegionPsnr(testing::RenderWithMupdf(pdf, page + 1, 200, gray), image, 50, 50), 35.0)
            << "mupdf page " << page;
    }
}

}  // namespace
}  // namespace tvra
