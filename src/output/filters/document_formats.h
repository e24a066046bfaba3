// The band formats the document filters (PDF, PCLm) code: their JPEG images
// take the layout from the bytes per pixel, so only formats whose bytes are
// gray, R, G, B or B, G, R, x give the page's own colours.
#pragma once

#include <cstdint>

namespace tvra {

inline bool IsDocumentEmulation(int32_t emulationId) { return emulationId == 10 || emulationId == 20; }

// GRAY8, RGB24 and BGRO32.
inline bool DocumentTakesFormat(int32_t format) { return format == 10 || format == 20 || format == 22; }

}  // namespace tvra
