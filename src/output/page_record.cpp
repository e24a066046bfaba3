/*
 * Fills the page record at a page start from the driver's set-up, the conversion options and the
 * stage's formats. The steps build on each other: the resolution scales the paper, the page size
 * less the margins gives the printable area, and that gives the band area in raster pixels. Fields
 * that no step sets, such as the band height, keep what the record held. A false result can leave
 * the record partly filled and the set-up's page size already changed, so neither should be used
 * as a finished page.
 */
#include "output/page_record.h"

#include <algorithm>
#include <cstring>

#include "interface/conversion_options.h"
#include "interface/pipeline_types.h"
#include "output/paper_sizes.h"

namespace tvra {
namespace {

// The page end in the print-format stage indexes a four-entry coverage array by plane, up to the
// record's plane count, so a larger limit needs a larger array there.
constexpr int32_t kMaxOutputPlanes = 4;

bool HasObjectPlane(int32_t format) {
    return format == 71 || format == 80 || format == 81 || (format >= 85 && format <= 91);
}

// The right and bottom margins are not among the copied fields and keep the record's values. The
// two names are copied at the record's full 32 bytes, without adding a terminator.
void CopyGeometry(PageRecord& page, const PageGeometry& geometry) {
    page.bandAreaWidth = geometry.bandAreaWidth;
    page.bandAreaHeight = geometry.bandAreaHeight;
    page.printableWidth = geometry.printableWidth;
    page.printableHeight = geometry.printableHeight;
    page.leftMargin = geometry.leftMargin;
    page.topMargin = geometry.topMargin;
    page.geometryValue7 = geometry.values7To8[0];
    page.geometryValue8 = geometry.values7To8[1];
    page.useOverlay = geometry.useOverlay;
    page.duplexMode = geometry.duplexMode;
    std::copy_n(geometry.values11To14, 3, page.geometryValues11To13.begin());
    page.geometryValue14 = geometry.values11To14[3];
    std::memcpy(page.mediaTypeName.data(), geometry.mediaTypeName, page.mediaTypeName.size());
    std::memcpy(page.mediaSizeName.data(), geometry.mediaSizeName, page.mediaSizeName.size());
}

}  // namespace

// BuildPageRecord does not call this, so values outside its own assignments carry over from page
// to page unless the caller resets the record.
void ResetPageRecord(PageRecord& page) { page = PageRecord{}; }

// Whether a format is colour does not follow from its object plane: 90 has one and is not listed
// here, while 20 is listed and has none.
int32_t IsColourFormat(int32_t format) {
    switch (format) {
        case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28:
        case 29: case 30: case 31: case 34: case 40: case 44: case 47: case 60: case 70:
        case 71: case 85: case 86: case 87: case 88: case 89: case 91: case 92: case 94:
        case 95: case 96: case 97: case 9999:
            return 1;
        default:
            return 0;
    }
}

bool MeasuresInRasterPixels(int32_t emulationId) {
    return emulationId == 10 || emulationId == 20 || emulationId == 30;
}

bool BuildPageRecord(int32_t emulationId, PageRecord* pagePointer, PageSetup* setupPointer,
                     const ConversionOptions* options, const StageDescriptor* stage) {
    if (pagePointer == nullptr || setupPointer == nullptr || options == nullptr ||
        stage == nullptr) {
        return false;
    }
    PageRecord& page = *pagePointer;
    PageSetup& setup = *setupPointer;
    const bool raster = MeasuresInRasterPixels(emulationId);

    page.xDpi = options->xDpi;
    page.yDpi = options->yDpi;
    page.rasterXDpi = setup.xResolution;
    page.rasterYDpi = setup.yResolution;
    page.copies = setup.copies;
    page.paperCode = setup.paperCode;
    page.orientation = setup.orientation & 0xFF;
    page.pageWidth = setup.pageWidth;
    page.pageHeight = setup.pageHeight;
    page.paperCodeIsIndex = setup.paperCodeIsIndex;

    // Picks the unit of all page sizes below. The raster emulations scale paper by the set-up's
    // resolution, the others by that of the options.
    const int32_t resolutionX = raster ? page.rasterXDpi : page.xDpi;
    const int32_t resolutionY = raster ? page.rasterYDpi : page.yDpi;
    if (resolutionX <= 0 || resolutionY <= 0) return false;

    // The same field holds either a table index or a Windows code: index 2 and code 9 both lead to
    // A4.
    const PaperSize& paper = PaperSizeAt(page.paperCodeIsIndex != 0 ? page.paperCode
                                                                     : PaperIndexOf(page.paperCode));
    // Zero means that the driver gave no size. A4 at 600 dpi becomes 4960 by 7014 dots, and the
    // result must go back into the set-up because the margin step below reads it from there.
    if (page.pageWidth == 0) {
        page.pageWidth = ScalePaperUnits(paper.width, resolutionX);
        setup.pageWidth = page.pageWidth;
    }
    if (page.pageHeight == 0) {
        page.pageHeight = ScalePaperUnits(paper.height, resolutionY);
        setup.pageHeight = page.pageHeight;
    }
    if (page.pageWidth < 0 || page.pageHeight < 0) return false;

    if (setup.geometry != nullptr) {
        CopyGeometry(page, *setup.geometry);
    } else {
        // At 600 dpi the margin of 50 units is 100 dots, which leaves 4760 of an A4 width of 4960.
        const int32_t margin = ScalePaperUnits(paper.margin, resolutionX);
        page.leftMargin = page.topMargin = page.rightMargin = page.bottomMargin = margin;
        page.printableWidth = setup.pageWidth - 2 * margin;
        page.printableHeight = setup.pageHeight - 2 * margin;
        if (raster) {
            page.bandAreaWidth = page.printableWidth;
            page.bandAreaHeight = page.printableHeight;
        } else {
            if (page.xDpi <= 0 || page.yDpi <= 0) return false;
            // Converts device dots to raster pixels: 4760 dots at 600 dpi are 2380 pixels at a
            // raster of 300. The product is taken in 64 bits, as it can exceed 32.
            page.bandAreaWidth = static_cast<int32_t>(int64_t{page.rasterXDpi} *
                                                      page.printableWidth / page.xDpi);
            page.bandAreaHeight = static_cast<int32_t>(int64_t{page.printableHeight} *
                                                       page.rasterYDpi / page.yDpi);
        }
        page.duplexMode = 255;
    }

    page.mediaSource = setup.mediaSource;
    std::copy_n(setup.passThrough, 3, page.passThrough.begin());
    page.outputPlanes = std::clamp(options->outputPlanes, 0, kMaxOutputPlanes);
    page.outputBitsPerPixel = options->outputBitsPerPixel;
    page.quality = options->quality;
    page.outputFormat = options->outputFormat;
    // Colour is judged by the output format, but the object plane by the stage's input, since that
    // is the format of the bands.
    page.colour = IsColourFormat(page.outputFormat);
    page.objectPlane = HasObjectPlane(stage->inputFormat) ? 1 : 0;
    page.bandFormat = stage->inputFormat;
    page.packetCapacity = 524288;
    page.tonerSave = options->tonerSave;

    // Zero sizes pass here, and StartPage refuses an empty band area later. Custom paper without a
    // page size or geometry fails: at 600 dpi its width is 0 - 200.
    return page.printableWidth >= 0 && page.printableHeight >= 0 && page.bandAreaWidth >= 0 &&
           page.bandAreaHeight >= 0 && page.leftMargin >= 0 && page.topMargin >= 0 &&
           page.rightMargin >= 0 && page.bottomMargin >= 0;
}

}  // namespace tvra
