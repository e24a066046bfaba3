// Writes a PDF 1.3 document in which every page is one full-page JPEG
// image. The writer writes the objects around each image and counts every
// byte; the caller appends the image's JPEG bytes to the same output between
// AddPage and FinishPage and reports their number to FinishPage.
//
// Objects: 1 pages tree, 2 catalog, 3 information dictionary; page k has its
// page object 5k+4, resources 5k+5, image 5k+6, image length 5k+7 and
// contents 5k+8.
#pragma once

#include <cstdint>

#include "output/compress/document_stream.h"
#include "output/compress/offset_list.h"

namespace tvra {

class DocumentText;

enum class PdfImageKind : int32_t { None = 0, GrayJpeg = 8, ColourJpeg = 9 };

class CPDFFile {
public:
    // "%PDF-1.3", then a comment line of four bytes above 127 that marks the
    // file as binary.
    static constexpr int32_t kHeaderBytes = 15;

    CPDFFile(DocumentOutputProc output, void* context) : stream_(output, context) {}

    // Writes the header; no page begun yet.
    void BeginDocument();
    // The image kind and resolution of the pages that follow; a resolution
    // whose low 16 bits are 0 counts as 96.
    void SetPageFormat(PdfImageKind kind, int32_t xDpi, int32_t yDpi);
    // Writes the page, resources and image dictionary, ending with "stream".
    void AddPage(int32_t imageWidth, int32_t imageHeight, int32_t pageWidth, int32_t pageHeight);
    // Ends the image stream of dataLength bytes and writes the length and
    // contents objects.
    void FinishPage(int32_t dataLength, int32_t imageWidth, int32_t imageHeight,
                    int32_t pageWidth, int32_t pageHeight);
    // Information dictionary, pages tree, catalog, cross-reference table and
    // trailer; nothing when no page was begun.
    void EndDocument();

    int64_t Position() const { return stream_.Position(); }
    int32_t PageCount() const { return lastPage_ + 1; }
    const OffsetList& ObjectOffsets() const { return objectOffsets_; }
    // True (once) when a text or offset could not be allocated since the
    // last call: the document lost an object.
    bool TakeFailure() { return stream_.TakeFailure(); }

private:
    void RecordObject();
    void EmitObject(const DocumentText& text);
    void WritePage(int32_t page, int32_t pageWidth, int32_t pageHeight);
    void WriteResources(int32_t page);
    void WriteImageHeader(int32_t page, int32_t imageWidth, int32_t imageHeight);
    void WriteContents(int32_t page, int32_t imageWidth, int32_t imageHeight, int32_t pageWidth,
                       int32_t pageHeight);
    void WriteInfo();
    void WritePages();
    void WriteCatalog();
    void WriteXrefAndTrailer(int64_t infoOffset, int64_t pagesOffset, int64_t catalogOffset);

    DocumentStream stream_;
    OffsetList objectOffsets_;  // objects 4, 5, 6, ... in object order
    PdfImageKind imageKind_ = PdfImageKind::None;
    int32_t xDpi_ = 600;
    int32_t yDpi_ = 600;
    int32_t lastPage_ = -1;
};

// A resolution as the document writers take it: the low 16 bits, 96 when
// they are 0.
int32_t DocumentResolution(int32_t dpi);

}  // namespace tvra
