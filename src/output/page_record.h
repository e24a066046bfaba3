// The page description that the print-format stage builds at every page
// start and hands to every printer-language filter of the page.
#pragma once

#include <array>
#include <cstdint>

#include "tvra.h"

namespace tvra {

struct ConversionOptions;
struct StageDescriptor;

// Sizes are in device dots, for the raster emulations (PDF, PCLm, PWG) in
// raster pixels.
struct PageRecord {
    int32_t xDpi = 600;
    int32_t yDpi = 600;
    int32_t rasterXDpi = 600;
    int32_t rasterYDpi = 600;
    int32_t copies = 1;
    int32_t paperCode = 1;        // Windows paper code, or a paper table index
    int32_t orientation = 0;      // 1: the page is turned
    int32_t printableWidth = 4900;
    int32_t printableHeight = 6400;
    int32_t leftMargin = 100;
    int32_t topMargin = 100;
    int32_t rightMargin = 100;
    int32_t bottomMargin = 100;
    int32_t pageWidth = 5100;
    int32_t pageHeight = 6600;
    int32_t bandAreaWidth = 4900;   // in raster pixels
    int32_t bandAreaHeight = 6400;  // in raster pixels
    int32_t mediaSource = 0;
    std::array<int32_t, 3> passThrough{};
    int32_t outputPlanes = 1;
    int32_t outputBitsPerPixel = 1;
    int32_t quality = 0;
    int32_t geometryValue7 = 0;
    int32_t outputFormat = 0;
    int32_t colour = 0;           // the output format is a colour format
    int32_t objectPlane = 0;      // the stage's input carries object information
    int32_t bandFormat = 0;       // of the bands the filters are handed: the stage's input
    int32_t packetCapacity = 524288;
    int32_t geometryValue8 = 0;
    int32_t tonerSave = 0;
    int32_t reserved31 = 0;
    int32_t useOverlay = 0;
    std::array<char, 32> mediaTypeName{};  // not necessarily zero-terminated
    std::array<char, 32> mediaSizeName{};  // not necessarily zero-terminated
    std::array<int32_t, 3> geometryValues11To13{};
    int32_t duplexMode = 0;       // 255 when the driver gave no geometry
    int32_t geometryValue14 = 2;
    int32_t paperCodeIsIndex = 0;
    int32_t banded = 1;
    int32_t bandHeight = 128;
    int32_t bytesPerLine = 0;     // of one plane
    std::array<uint8_t, 4> endOfPageBytes{0xFF, 0xFF, 0xFF, 0x00};
    int32_t endOfPageValue = 0xFFFF;
    void* pageContext = nullptr;
    // Of the document filters (PDF, PCLm): the last band written into the
    // page, by whichever filter of the page wrote it; -1 before any.
    int32_t lastDocumentBand = -1;
};

void ResetPageRecord(PageRecord& page);

// 1 for the colour formats (RGB, CMYK, KCMY and their internal forms).
int32_t IsColourFormat(int32_t format);

// The raster emulations measure the page in the driver's raster pixels.
bool MeasuresInRasterPixels(int32_t emulationId);

// Rebuilds the page record from the driver's page set-up (and writes the
// computed page size back into it). False, and the page not to be started,
// when a pointer is null, a resolution it divides by is not positive, or a
// size comes out negative.
bool BuildPageRecord(int32_t emulationId, PageRecord* page, PageSetup* setup,
                     const ConversionOptions* options, const StageDescriptor* stage);

}  // namespace tvra
