// Whether a band's buffer holds what its geometry declares, before a slot or
// a kernel reads or writes it.
#pragma once

#include <cstdint>

#include "tvra.h"

namespace tvra {

// True when the band has data, no negative sizes or context counts, lines
// of at least the format's bytes, and a buffer of at least `lines` lines of
// every plane.
bool BandHoldsLines(const BandDescriptor& band, int64_t lines);

// The band as the kernels see it: its lines plus the context lines it says
// lie around them.
inline bool BandHoldsItsLinesAndContext(const BandDescriptor& band) {
    return BandHoldsLines(band, int64_t{band.lines} + band.contextAbove + band.contextBelow);
}

}  // namespace tvra
