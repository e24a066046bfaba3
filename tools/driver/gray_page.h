// The stand-in's processing mode 1 for a handle created with
// ID_GRAYSCALEENHANCEMENT: the page sent as one RGB24 band, converted to
// neutral gray in place and written back as a PPM.
#pragma once

#include <string>

#include "page_image.h"

namespace driver {

// 0 when the library converted the page, 1 when it returned 0, 2 when the
// output could not be written.
int RunGrayConversion(const std::string& creation, PageImage page, const std::string& outputPath);

}  // namespace driver
