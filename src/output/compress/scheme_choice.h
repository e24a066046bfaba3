// The automatic schemes 101 to 103: measure a PackBits variant and a
// bit-run coding of the band and pick the smaller, or report the band blank
// or better sent uncompressed.
#pragma once

#include <cstdint>

namespace tvra {

// 0 for a band without ink (every bit 1), otherwise the scheme of the
// smaller trial (ties go to the bit-run scheme) when it is below the band
// size, else 10. A scheme other than 101, 102 and 103 gives 10. Writes
// nothing.
int32_t ChooseScheme(int32_t scheme, const uint8_t* band, int32_t lines, int32_t bytesPerLine);

}  // namespace tvra
