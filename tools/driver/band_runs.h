// The two ways the driver stand-in sends a page: as raster bands through
// processing mode 3, or as a printing job through processing mode 4.
#pragma once

#include <cstdint>
#include <string>

#include "conversion_string.h"
#include "page_image.h"
#include "page_placement.h"
#include "tvra.h"

namespace driver {

struct RunSettings {
    int32_t inputFormat = kGray8;
    int32_t outputFormat = 0;
    int32_t bandLines = 128;     // processing mode 3
    int32_t xResolution = 600;   // of the driver's bands, processing mode 4
    int32_t yResolution = 600;
    int32_t pages = 1;           // processing mode 4: pages of the job
    uint8_t objectByte = 0;      // of every pixel of BGRO32 and BGRE32 bands
    // Processing mode 3: the output band is the input band scaled by the
    // device resolution over the source resolution (N_SRCXR, N_SRCYR).
    int32_t sourceXResolution = 600;
    int32_t sourceYResolution = 600;
    // Processing mode 4: bands for the whole band area, white below the
    // page. Documents (PDF, PCLm) declare their image at the page start.
    bool fillBandArea = false;
    int32_t ibceLineStep = 0;    // processing mode 4: non-zero sends a page image of this step
    PagePlacement placement;     // processing mode 4: the paper and where the page stands on it
    std::string outputPath;      // nothing is written when empty
};

// Sends the page in bands of `bandLines` lines and writes what came back:
// a PGM or PPM for one 8- or 24-bit plane, a PBM or PGM per colorant plane
// (path with "-k", "-c", "-m", "-y" before the suffix) for the KCMY and
// BLACK formats, else the bands' bytes as they arrived. 0 when the run was made (whatever the library returned, which
// it reports), 1 when the output could not be written.
int RunRasterPage(void* handle, const PageImage& page, const ConversionInfo& info,
                  const RunSettings& settings);

// Starts a job, sends `pages` pages of the image (each page started on the
// placement's paper, with a page image when the conversion asks for one, its
// bands as the library asks for them from the placement's corner, the page
// ended), ends the job, and
// writes the job output buffer's bytes of every command. 0 when the run was
// made, 1 when the output could not be written.
int RunPrintJob(void* handle, const PageImage& page, const RunSettings& settings);

}  // namespace driver
