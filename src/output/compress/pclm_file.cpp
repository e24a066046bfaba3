/*
 * Writes the PDF objects of a PCLm document and keeps the byte offset of each for the
 * cross-reference table. An object's number is its index in the offset list, so entries are
 * reserved in numbering order and filled in once the position is known. Each page begins with its
 * page and contents objects; the strip objects follow, and their offsets are worked out from their
 * lengths when the page ends. The catalog and the page tree come last, since only then are all
 * pages known. Failed allocations mark the stream as failed instead of leaving the class as
 * exceptions.
 */
#include "output/compress/pclm_file.h"

#include <new>

#include "output/compress/document_text.h"
#include "output/compress/pdf_file.h"

namespace tvra {
namespace {

constexpr int32_t kCatalogObject = 1;
constexpr int32_t kPagesObject = 2;
constexpr int32_t kFirstPageObject = 3;
constexpr char kHeader[] = "%PDF-1.7\n%PCLm 1.0\n";
constexpr char kStripEnd[] = "\nendstream\nendobj\n";
constexpr char kStripContents[] = "q /image Do Q\n";

// 2550 pixels at 300 dpi are 612 points.
double Points(int32_t pixels, int32_t dpi) { return static_cast<double>(pixels) / dpi * 72.0; }

}  // namespace

void CPCLmFile::Reserve(int64_t value) {
    if (objectOffsets_.Add(value) < 0) stream_.MarkFailed();
}

void CPCLmFile::BeginDocument() {
    objectOffsets_.Clear();
    pageObjects_.Clear();
    stripLengths_.Clear();
    nextObject_ = kFirstPageObject;
    contentObject_ = firstStripObject_ = strips_ = 0;
    // Entries 1 and 2 wait for the catalog and the page tree. Entry 0 belongs to no written object
    // and later carries the position of the cross-reference table.
    for (int32_t object = 0; object < kFirstPageObject; ++object) Reserve(0);
    stream_.SetPosition(0);
    stream_.Emit(kHeader);
}

void CPCLmFile::SetPageFormat(int32_t xDpi, int32_t yDpi, bool colour) {
    xDpi_ = DocumentResolution(xDpi);
    yDpi_ = DocumentResolution(yDpi);
    colour_ = colour;
}

void CPCLmFile::BeginPage(int32_t pageWidth, int32_t pageHeight, int32_t leftMargin,
                          int32_t bottomMargin, int32_t imageWidth, int32_t imageHeight,
                          int32_t bandHeight, int32_t strips) {
    const int32_t page = nextObject_;
    strips_ = strips > 0 ? strips : 0;
    contentObject_ = page + 1;
    firstStripObject_ = page + 2;
    try {
        // Objects are numbered by their place in the list: the list must
        // reach this page's objects even when an earlier entry was lost.
        while (objectOffsets_.Count() < page) {
            if (objectOffsets_.Add(0) < 0) {
                stream_.MarkFailed();
                return;
            }
        }
        // The page's own offset has to be taken before WritePage moves the position. The contents
        // and strip entries stay 0 until their places are known.
        Reserve(stream_.Position());
        Reserve(0);
        for (int64_t i = 0; i < 2 * int64_t{strips_}; ++i) Reserve(0);
        if (!stripLengths_.ResetTo(2 * strips_)) stream_.MarkFailed();
        WritePage(pageWidth, pageHeight);
        if (pageObjects_.Add(page) < 0) stream_.MarkFailed();
        // A page takes two numbers plus two per strip. With 4 strips the first page is object 3,
        // its contents 4, the images 5, 7, 9 and 11, the strip contents 6, 8, 10 and 12, and the
        // next page is 13.
        nextObject_ = page + 2 + 2 * strips_;
        objectOffsets_.Set(contentObject_, stream_.Position());
        WriteContents(imageWidth, imageHeight, bandHeight, leftMargin, bottomMargin);
    } catch (const std::bad_alloc&) {
        stream_.MarkFailed();
    }
}

void CPCLmFile::WritePage(int32_t pageWidth, int32_t pageHeight) {
    DocumentText text;
    text.Int(contentObject_ - 1).Text(" 0 obj\n<<\n/Type /Page\n/Parent ").Int(kPagesObject);
    text.Text(" 0 R\n/Resources <<\n/XObject <<\n");
    for (int32_t i = 0; i < strips_; ++i) {
        text.Text("/Image").Int(i).Text(" ").Int(firstStripObject_ + 2 * int64_t{i}).Text(" 0 R\n");
    }
    text.Text(">>\n>>\n/MediaBox [0 0 ").FloatFixed(Points(pageWidth, xDpi_), 2).Text(" ");
    text.FloatFixed(Points(pageHeight, yDpi_), 2).Text("]\n/Contents [").Int(contentObject_);
    text.Text(" 0 R]\n>>\nendobj\n");
    stream_.Emit(text.View());
}

void CPCLmFile::WriteContents(int32_t imageWidth, int32_t imageHeight, int32_t bandHeight,
                              int32_t leftMargin, int32_t bottomMargin) {
    DocumentText content;
    // This matrix lets the strips below be placed in pixels. Its shift is itself in points, so the
    // left margin is converted here, rounded toward zero: at 300 dpi the scale is 0.24 and a
    // margin of 100 pixels becomes 24.
    content.Fixed(72.0 / xDpi_, 6).Text(" 0 0 ").Fixed(72.0 / yDpi_, 6).Text(" ");
    content.Int(int64_t{leftMargin} * 72 / xDpi_).Text(" 0 cm\n");
    // Top strip first; the last strip takes the lines left, at the bottom.
    for (int32_t i = 0; i < strips_; ++i) {
        const bool last = i == strips_ - 1;
        // PDF counts y upward from the bottom. For an image of 1000 lines, bands of 300, 4 strips
        // and a bottom margin of 50, the strips start at y 750, 450, 150 and 50, and the last is
        // 100 lines high.
        const int64_t height = last ? imageHeight - int64_t{strips_ - 1} * bandHeight : bandHeight;
        const int64_t y = last ? bottomMargin
                               : int64_t{imageHeight} + bottomMargin - int64_t{i + 1} * bandHeight;
        content.Text("/P <</MCID 0>> BDC q\n").Int(imageWidth).Text(" 0 0 ").Int(height);
        content.Text(" 0 ").Int(y).Text(" cm\n/Image").Int(i).Text(" Do Q\nEMC\n");
    }
    DocumentText text;
    // The length stands ahead of the stream data, which is why the content is built in full first.
    text.Int(contentObject_).Text(" 0 obj\n<<\n/Length ").Int(static_cast<int64_t>(content.Size()));
    text.Text("\n>>\nstream\n").Text(content.View()).Text("endstream\nendobj\n");
    stream_.Emit(text.View());
}

// Opens an image object and leaves its stream open: the JPEG data, of exactly the given length,
// must follow, then WriteStripEnd.
int32_t CPCLmFile::WriteStripHeader(int32_t object, int32_t width, int32_t height,
                                    int32_t length) {
    try {
        DocumentText text;
        text.Int(object).Text(" 0 obj\n<<\n/Width ").Int(width).Text("\n/ColorSpace ");
        text.Text(colour_ ? "/DeviceRGB" : "/DeviceGray").Text("\n/Height ").Int(height);
        text.Text("\n/Filter /DCTDecode\n/Subtype /Image\n/Length ").Int(length);
        text.Text("\n/Type /XObject\n/BitsPerComponent 8\n/Name /Strip\n>>\nstream\n");
        return stream_.Send(text.View());
    } catch (const std::bad_alloc&) {
        stream_.MarkFailed();
        return 0;
    }
}

int32_t CPCLmFile::WriteStripEnd() { return stream_.Send(kStripEnd); }

int32_t CPCLmFile::WriteStripContents(int32_t object) {
    try {
        DocumentText text;
        // The terminating null of the array is not part of the stream, so the length is 14.
        text.Int(object).Text(" 0 obj\n<<\n/Length ").Int(sizeof kStripContents - 1);
        text.Text("\n>>\nstream\n").Text(kStripContents).Text("endstream\nendobj\n");
        return stream_.Send(text.View());
    } catch (const std::bad_alloc&) {
        stream_.MarkFailed();
        return 0;
    }
}

// Gives the strip objects their offsets by adding up lengths from the end of the page's contents,
// so their bytes must lie in the file in object order, image before strip contents. From position
// 1200, an image object of 5000 bytes puts its contents object at 6200.
void CPCLmFile::EndPage() {
    for (int32_t j = 0; j < stripLengths_.Count(); ++j) {
        const int64_t length = stripLengths_.At(j);
        // An object without a length keeps offset 0, which leaves it out of the cross-reference
        // table.
        if (length == 0) continue;
        objectOffsets_.Set(firstStripObject_ + j, stream_.Position());
        stream_.Advance(length);
    }
}

void CPCLmFile::WriteCatalog() {
    DocumentText text;
    text.Int(kCatalogObject).Text(" 0 obj\n<<\n/Type /Catalog\n/Pages ").Int(kPagesObject);
    text.Text(" 0 R\n>>\nendobj\n");
    stream_.Emit(text.View());
}

void CPCLmFile::WritePages() {
    DocumentText text;
    text.Int(kPagesObject).Text(" 0 obj\n<<\n/Type /Pages\n/Count ").Int(pageObjects_.Count());
    text.Text("\n/Kids\n[\n");
    for (const int64_t page : pageObjects_.Values()) text.Int(page).Text(" 0 R\n");
    text.Text("]\n>>\nendobj\n");
    stream_.Emit(text.View());
}

void CPCLmFile::WriteXrefAndTrailer() {
    // Objects never placed (a strip whose band did not come) split the table
    // into runs of placed objects.
    const std::span<const int64_t> offsets = objectOffsets_.Values();
    DocumentText text;
    text.Text("xref\n0 1\n0000000000 65535 f \n");
    int64_t highest = 0;
    for (size_t first = 1; first < offsets.size();) {
        if (offsets[first] == 0) {
            ++first;
            continue;
        }
        size_t end = first;
        while (end < offsets.size() && offsets[end] != 0) ++end;
        // If objects 1 to 4, 7 and 8 are placed, the sections are headed 1 4 and 7 2, and the
        // trailer's size is 9.
        text.Int(static_cast<int64_t>(first)).Text(" ").Int(static_cast<int64_t>(end - first));
        text.Text("\n");
        for (size_t object = first; object < end; ++object) {
            // The space before the newline brings the entry to the fixed 20 bytes by which readers
            // find an object's entry.
            text.Padded(offsets[object], 10).Text(" 00000 n \n");
        }
        highest = static_cast<int64_t>(end - 1);
        first = end;
    }
    text.Text("trailer\n<<\n/Size ").Int(highest + 1).Text("\n/Root ").Int(kCatalogObject);
    text.Text(" 0 R\n>>\nstartxref\n").Int(objectOffsets_.At(0)).Text("\n%%EOF\n");
    stream_.Emit(text.View());
}

void CPCLmFile::EndDocument() {
    try {
        objectOffsets_.Set(kCatalogObject, stream_.Position());
        WriteCatalog();
        objectOffsets_.Set(kPagesObject, stream_.Position());
        WritePages();
        // Entry 0 has to be set after the page tree is out and before the table is written,
        // because the trailer reads it back for startxref.
        objectOffsets_.Set(0, stream_.Position());
        WriteXrefAndTrailer();
    } catch (const std::bad_alloc&) {
        stream_.MarkFailed();
    }
}

}  // namespace tvra
