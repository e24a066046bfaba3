// Writes a PCLm document: each page stacks JPEG strips, one per band, each
// strip a complete JPEG image with a small contents object of its own.
//
// Objects: 1 catalog, 2 pages tree; a page whose page object is P has its
// contents stream P + 1, strip i's image P + 2 + 2i and strip i's contents
// P + 3 + 2i; the next page object is P + 2 + 2n for n strips. The strips'
// texts are written by the caller as the bands come; their lengths, kept in
// the page's strip-length list, place them at EndPage.
#pragma once

#include <cstdint>
#include <string>

#include "output/compress/document_stream.h"
#include "output/compress/offset_list.h"

namespace tvra {

class DocumentText;

class CPCLmFile {
public:
    CPCLmFile(DocumentOutputProc output, void* context) : stream_(output, context) {}

    // Objects 0 to 2 reserved and the header written.
    void BeginDocument();
    // Resolution (96 for a low 16 bits of 0) and colour of the pages that
    // follow; the scale is 72 / resolution.
    void SetPageFormat(int32_t xDpi, int32_t yDpi, bool colour);
    // Reserves the page's objects and writes the page object and the
    // contents stream, which draws the strips from the top down. A page
    // without strips is blank.
    void BeginPage(int32_t pageWidth, int32_t pageHeight, int32_t leftMargin,
                   int32_t bottomMargin, int32_t imageWidth, int32_t imageHeight,
                   int32_t bandHeight, int32_t strips);
    // The texts around one strip; none of them counts into the position.
    int32_t WriteStripHeader(int32_t object, int32_t width, int32_t height, int32_t length);
    int32_t WriteStripEnd();
    int32_t WriteStripContents(int32_t object);
    // Places the strips whose lengths are not 0, in object order.
    void EndPage();
    // Catalog, pages tree, cross-reference table and trailer.
    void EndDocument();

    int32_t FirstStripObject() const { return firstStripObject_; }
    int32_t PageCount() const { return pageObjects_.Count(); }
    int32_t Strips() const { return strips_; }
    // Two entries per strip of the current page: image and contents lengths.
    OffsetList& StripLengths() { return stripLengths_; }
    const OffsetList& ObjectOffsets() const { return objectOffsets_; }
    int64_t Position() const { return stream_.Position(); }
    bool TakeFailure() { return stream_.TakeFailure(); }

private:
    void Reserve(int64_t value);
    void WritePage(int32_t pageWidth, int32_t pageHeight);
    void WriteContents(int32_t imageWidth, int32_t imageHeight, int32_t bandHeight,
                       int32_t leftMargin, int32_t bottomMargin);
    void WriteCatalog();
    void WritePages();
    // The table and trailer; the table starts at objectOffsets[0].
    void WriteXrefAndTrailer();

    DocumentStream stream_;
    OffsetList objectOffsets_;  // by object number; 0 for objects not placed
    OffsetList pageObjects_;
    OffsetList stripLengths_;
    int32_t xDpi_ = 600;
    int32_t yDpi_ = 600;
    bool colour_ = false;
    int32_t nextObject_ = 3;
    int32_t contentObject_ = 0;
    int32_t firstStripObject_ = 0;
    int32_t strips_ = 0;
};

}  // namespace tvra
