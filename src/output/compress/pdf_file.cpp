/*
 * Builds each PDF object as a text, emits it and notes the byte position where it starts, so that
 * the cross-reference table can be written last. The calls run BeginDocument, then SetPageFormat,
 * AddPage, the caller's JPEG bytes and FinishPage for each page, then EndDocument. Page objects go
 * into objectOffsets_ in number order, while the three fixed objects are written at the end and
 * their offsets passed along directly. Running out of memory while a text is built does not escape
 * as an exception; it marks the stream as failed, to be fetched with TakeFailure.
 */
#include "output/compress/pdf_file.h"

#include <new>

#include "output/compress/document_text.h"
#include "platform/clock.h"

namespace tvra {
namespace {

constexpr int32_t kPagesObject = 1;
constexpr int32_t kCatalogObject = 2;
constexpr int32_t kInfoObject = 3;
constexpr int32_t kObjectsPerPage = 5;
constexpr int32_t kFirstPageObject = 4;
constexpr char kHeader[] = "%PDF-1.3\n%\xEE\xD6\xCA\xE3\n";
constexpr char kImageEnd[] = "endstream\nendobj\n";

// Pages count from 0: page 0 owns objects 4 to 8, page 1 owns 9 to 13.
int32_t PageObject(int32_t page) { return kObjectsPerPage * page + kFirstPageObject; }

// A size in pixels at dpi, in points.
double Points(int32_t pixels, int32_t dpi) { return static_cast<double>(pixels) / dpi * 72.0; }

// Half the difference of the sizes (toward minus infinity), in whole points.
int64_t CentringOffset(int32_t outer, int32_t inner, int32_t dpi) {
    // An outer size of 5100 and an inner of 4800 at 600 dpi give 150 pixels, or 18 points. An
    // image larger than the page gives a negative offset and so overhangs on both sides. The
    // 64-bit difference cannot overflow.
    return ((int64_t{outer} - inner) >> 1) * 72 / dpi;
}

}  // namespace

int32_t DocumentResolution(int32_t dpi) {
    // 66136 (0x10258) becomes 600 and 65536 becomes 96. The result is 1 to 65535, so the divisions
    // by it never meet a zero.
    const int32_t low = dpi & 0xFFFF;
    return low == 0 ? 96 : low;
}

void CPDFFile::BeginDocument() {
    stream_.SetPosition(0);
    objectOffsets_.Clear();
    imageKind_ = PdfImageKind::None;
    lastPage_ = -1;
    // The explicit length leaves out the literal's terminating zero: 9 bytes for the version line
    // and 6 for the binary comment.
    stream_.Emit(std::string_view(kHeader, kHeaderBytes));
}

void CPDFFile::SetPageFormat(PdfImageKind kind, int32_t xDpi, int32_t yDpi) {
    imageKind_ = kind;
    xDpi_ = DocumentResolution(xDpi);
    yDpi_ = DocumentResolution(yDpi);
}

void CPDFFile::RecordObject() {
    // Must run directly before the object's text is emitted, and in object order: entry i of the
    // list stands for object i + 4.
    if (objectOffsets_.Add(stream_.Position()) < 0) stream_.MarkFailed();
}

void CPDFFile::EmitObject(const DocumentText& text) { stream_.Emit(text.View()); }

void CPDFFile::AddPage(int32_t imageWidth, int32_t imageHeight, int32_t pageWidth,
                       int32_t pageHeight) {
    // Raised before anything is written, so the page counts and keeps its number even when one of
    // its texts fails.
    const int32_t page = ++lastPage_;
    try {
        RecordObject();
        WritePage(page, pageWidth, pageHeight);
        RecordObject();
        WriteResources(page);
        RecordObject();
        // Must stay last: its text ends inside the open image stream, and the next bytes in the
        // output have to be the caller's JPEG data.
        WriteImageHeader(page, imageWidth, imageHeight);
    } catch (const std::bad_alloc&) {
        stream_.MarkFailed();
    }
}

void CPDFFile::FinishPage(int32_t dataLength, int32_t imageWidth, int32_t imageHeight,
                          int32_t pageWidth, int32_t pageHeight) {
    const int32_t page = lastPage_;
    if (page < 0) return;
    try {
        // The JPEG bytes did not pass through stream_, so its position is moved past them here.
        // Otherwise every later offset would be too small by dataLength.
        stream_.Advance(dataLength);
        stream_.Emit(kImageEnd);
        RecordObject();
        DocumentText length;
        // The length is an object of its own because the image dictionary, written before the
        // data, could only refer to it by number.
        length.Int(PageObject(page) + 3).Text(" 0 obj\n").Int(dataLength).Text("\nendobj\n");
        EmitObject(length);
        RecordObject();
        WriteContents(page, imageWidth, imageHeight, pageWidth, pageHeight);
    } catch (const std::bad_alloc&) {
        stream_.MarkFailed();
    }
}

void CPDFFile::WritePage(int32_t page, int32_t pageWidth, int32_t pageHeight) {
    DocumentText text;
    text.Int(PageObject(page)).Text(" 0 obj\n<</Type/Page\n/Parent ").Int(kPagesObject);
    text.Text(" 0 R\n/Resources ").Int(PageObject(page) + 1).Text(" 0 R\n/MediaBox[0 0 ");
    // The page box is in points: 5100 pixels at 600 dpi become 612.00.
    text.FloatFixed(Points(pageWidth, xDpi_), 2).Text(" ");
    text.FloatFixed(Points(pageHeight, yDpi_), 2).Text("]\n/Contents[");
    text.Int(PageObject(page) + 4).Text(" 0 R]\n>>\nendobj\n");
    EmitObject(text);
}

void CPDFFile::WriteResources(int32_t page) {
    DocumentText text;
    text.Int(PageObject(page) + 1).Text(" 0 obj\n");
    text.Text(imageKind_ == PdfImageKind::GrayJpeg ? "<</ProcSet[/PDF/ImageB]\n"
                                                    : "<</ProcSet[/PDF/ImageC]\n");
    text.Text("/XObject<</I").Int(page).Text(" ").Int(PageObject(page) + 2);
    text.Text(" 0 R\n>>\n>>\nendobj\n");
    EmitObject(text);
}

void CPDFFile::WriteImageHeader(int32_t page, int32_t imageWidth, int32_t imageHeight) {
    DocumentText text;
    text.Int(PageObject(page) + 2).Text(" 0 obj\n<</Type/XObject\n/Subtype/Image\n");
    text.Text("/Width ").Int(imageWidth).Text("\n/Height ").Int(imageHeight).Text("\n");
    text.Text(imageKind_ == PdfImageKind::GrayJpeg
                  ? "/BitsPerComponent 8\n/ColorSpace/DeviceGray\n"
                  : "/BitsPerComponent 8\n/ColorSpace/DeviceRGB\n");
    text.Text("/Filter /DCTDecode\n/Length ").Int(PageObject(page) + 3).Text(" 0 R\n>>\nstream\n");
    EmitObject(text);
}

void CPDFFile::WriteContents(int32_t page, int32_t imageWidth, int32_t imageHeight,
                             int32_t pageWidth, int32_t pageHeight) {
    DocumentText content;
    // Text mode 3 is invisible and the text object is empty, so this line paints nothing.
    content.Text("BT\n3 Tr\nET\nq\n");
    // An image fills the unit square, so the matrix scales it to its size in points and then moves
    // it to the centre. For 4800 pixels on a page of 5100 at 600 dpi the width is 576.00 and the
    // shift 18.
    content.FloatFixed(Points(imageWidth, xDpi_), 2).Text(" 0 0 ");
    content.FloatFixed(Points(imageHeight, yDpi_), 2).Text(" ");
    content.Int(CentringOffset(pageWidth, imageWidth, xDpi_)).Text(" ");
    content.Int(CentringOffset(pageHeight, imageHeight, yDpi_)).Text(" cm\n/I");
    content.Int(page).Text(" Do\nQ\n");

    DocumentText text;
    // The length covers the drawing commands alone, which is why they are built first, in a text
    // of their own.
    text.Int(PageObject(page) + 4).Text(" 0 obj\n<</Length ").Int(static_cast<int64_t>(content.Size()));
    text.Text("\n>>\nstream\n").Text(content.View()).Text("endstream\nendobj\n");
    EmitObject(text);
}

void CPDFFile::WriteInfo() {
    const platform::LocalTime now = platform::ReadLocalTime();
    DocumentText text;
    text.Int(kInfoObject).Text(" 0 obj\n<<");
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    text.Text("/CreationDate (D:").Padded(int64_t{now.local.tm_year} + 1900, 4);
    text.Padded(now.local.tm_mon + 1, 2).Padded(now.local.tm_mday, 2);
    text.Padded(now.local.tm_hour, 2).Padded(now.local.tm_min, 2).Padded(now.local.tm_sec, 2);
    const int64_t offset = now.offsetEastSeconds;
    // Offsets under a minute are written as UTC. An offset of -12600 seconds gives 3 hours and 30
    // minutes, written -03'30'.
    if (offset >= 60 || offset <= -60) {
        const int64_t magnitude = offset < 0 ? -offset : offset;
        const int64_t hours = magnitude / 3600;
        const int64_t minutes = (magnitude - 3600 * hours) / 60;
        text.Text(offset < 0 ? "-" : "+").Padded(hours, 2).Text("'").Padded(minutes, 2).Text("')\n");
    } else {
        text.Text("Z00'00')\n");
    }
    text.Text(">>\nendobj\n");
    EmitObject(text);
}

void CPDFFile::WritePages() {
    DocumentText text;
    text.Int(kPagesObject).Text(" 0 obj\n<</Type/Pages\n/Count ").Int(PageCount());
    text.Text("\n/Kids[ ");
    for (int32_t page = 0; page <= lastPage_; ++page) text.Int(PageObject(page)).Text(" 0 R ");
    text.Text("]\n>>\nendobj\n");
    EmitObject(text);
}

void CPDFFile::WriteCatalog() {
    DocumentText text;
    text.Int(kCatalogObject).Text(" 0 obj\n<</Type/Catalog\n/Pages ").Int(kPagesObject);
    text.Text(" 0 R\n>>\nendobj\n");
    EmitObject(text);
}

void CPDFFile::WriteXrefAndTrailer(int64_t infoOffset, int64_t pagesOffset,
                                   int64_t catalogOffset) {
    const int64_t xrefOffset = stream_.Position();
    // Object 0 and the three fixed objects add 4 to the recorded ones: two pages record 10
    // offsets, giving 14, one more than the highest number, 13.
    const int64_t size = int64_t{objectOffsets_.Count()} + kFirstPageObject;
    DocumentText text;
    text.Text("xref\n0 ").Int(size).Text("\n0000000000 65535 f \n");
    // Each entry must be exactly 20 bytes, since readers find an object's entry by its number; the
    // space before the newline belongs to that count.
    const auto entry = [&text](int64_t offset) { text.Padded(offset, 10).Text(" 00000 n \n"); };
    // In object number order, 1 to 3, which differs from the order EndDocument writes them in.
    entry(pagesOffset);
    entry(catalogOffset);
    entry(infoOffset);
    for (const int64_t offset : objectOffsets_.Values()) entry(offset);
    text.Text("trailer\n<</Size ").Int(size).Text("\n/Info ").Int(kInfoObject);
    text.Text(" 0 R\n/Root ").Int(kCatalogObject).Text(" 0 R\n>>\n");
    text.Text("startxref\n").Int(xrefOffset).Text("\n%%EOF\n");
    EmitObject(text);
}

void CPDFFile::EndDocument() {
    // No byte beyond the header means no page was begun, and no tables are written.
    if (stream_.Position() <= kHeaderBytes) return;
    try {
        const int64_t infoOffset = stream_.Position();
        WriteInfo();
        const int64_t pagesOffset = stream_.Position();
        WritePages();
        const int64_t catalogOffset = stream_.Position();
        WriteCatalog();
        WriteXrefAndTrailer(infoOffset, pagesOffset, catalogOffset);
    } catch (const std::bad_alloc&) {
        stream_.MarkFailed();
    }
}

}  // namespace tvra
