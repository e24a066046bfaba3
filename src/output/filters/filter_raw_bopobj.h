// A diagnostic emulation: writes nothing to the job stream but dumps every
// page into two bitmap files of the dump folder, one with the picture and
// one with each pixel's object type in false colours.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output/filter_abstract.h"
#include "output/filters/raw_bitmap.h"

namespace tvra {

// Colours (blue, green, red) of the object bytes.
using DebugDumpPalette = std::array<std::array<uint8_t, 3>, 256>;

// The palette of a page of `format` whose pixels are `pixelBytes` bytes.
DebugDumpPalette BuildDebugDumpPalette(int32_t format, int32_t pixelBytes);

// The document name of a job: the text in double quotes after
// "@PJL COMMENT DOCNAME=" in the block, at most 259 characters; empty when
// the block has none.
std::string FindDocumentName(const uint8_t* block, int32_t size);

// The dump file name of a page: backslashes, slashes and colons of the
// document name become underscores, so that the file stays in the folder.
std::string DumpFileName(const std::string& documentName, int32_t page, int32_t format,
                         const char* kind);

class FilterRAWBOPOBJ : public FilterAbstract {
public:
    FilterRAWBOPOBJ() = default;
    ~FilterRAWBOPOBJ() override;

    void GetBandGeometry(PageRecord* page) override;
    bool StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo* info) override;
    bool EndJob(PageRecord*) override { return true; }
    bool StartPage(PageRecord* page) override;
    bool EndPage(PageRecord* page) override;
    bool WriteBand(PageRecord* page, BandBlock* block) override;
    // The bitmap's lines: whole bands, as its header declares.
    int64_t BandAreaLines(const PageRecord& page) const override { return BitmapPageLines(page); }

    int32_t PageCounter() const { return pageCounter_; }
    const std::string& DocumentName() const { return documentName_; }

private:
    using DumpRowProc = void (*)(const uint8_t* source, int32_t pixels,
                                 const DebugDumpPalette& palette, uint8_t* picture,
                                 uint8_t* object);
    void CloseFiles();

    std::FILE* picture_ = nullptr;
    std::FILE* object_ = nullptr;
    int32_t pageCounter_ = 0;
    std::string documentName_;
    // Chosen at page start: the pixel size, its row routine and palette.
    int32_t pixelBytes_ = 1;
    DumpRowProc dumpRow_ = nullptr;
    DebugDumpPalette palette_{};
    std::vector<uint8_t> pictureRow_;
    std::vector<uint8_t> objectRow_;
    int32_t rowPixels_ = 0;
};

}  // namespace tvra
