/*
 * Runs a whole page through one TVRA_Process call, with a private copy of the pixels as both input
 * and output band. The handle is released on every path after its creation, and the returned
 * status tells a refusal by the library from a failed write.
 */
#include "gray_page.h"

#include <cstdio>
#include <vector>

#include "conversion_string.h"
#include "tvra.h"

namespace driver {

int RunGrayConversion(const std::string& creation, PageImage page, const std::string& outputPath) {
    std::printf("creation string:   %s\n", creation.c_str());
    HandleInfo info{};
    void* handle = TVRA_CreateHandle(creation.c_str(), &info);
    if (handle == nullptr) {
        std::printf("TVRA_CreateHandle failed\n");
        return 1;
    }
    // The conversion works in place, so a mapped page file is copied first.
    const size_t size = static_cast<size_t>(page.width) * page.height * 3;
    // Three bytes per pixel are read whatever page.channels says, so the caller must have widened
    // a gray page to RGB before the call.
    std::vector<uint8_t> pixels(page.Pixels(), page.Pixels() + size);
    BandDescriptor band{};
    band.format = kRgb24;
    band.width = page.width;
    band.lines = page.height;
    band.bytesPerLine = 3 * page.width;
    band.bufferSize = static_cast<int32_t>(pixels.size());
    band.data = pixels.data();
    const int32_t returned = TVRA_Process(handle, TVRA_MODE_SUBSERVICE, &band, &band);
    std::printf("TVRA_Process mode 1, gray conversion of %dx%d pixels: %d\n", page.width, page.height, returned);
    int status = returned != 0 ? 0 : 1;
    // Pixels are written only after a successful conversion; an empty path skips the write and
    // keeps status 0.
    if (returned != 0 && !outputPath.empty() &&
        !WritePnm(outputPath, page.width, page.height, 3, pixels.data())) {
        std::fprintf(stderr, "%s: cannot be written\n", outputPath.c_str());
        status = 2;
    }
    std::printf("TVRA_ReleaseHandle: %d\n", TVRA_ReleaseHandle(handle));
    return status;
}

}  // namespace driver
