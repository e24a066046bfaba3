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

// True when the object plane at `objects` (line 0 of the band's own lines,
// lines `width` bytes apart), with `above` lines before it and the band's
// lines plus `below` lines from it, lies inside the band's buffer; the
// buffer starts `above` colour lines before the band's data.
bool ObjectPlaneInsideBand(const BandDescriptor& band, const uint8_t* objects, int32_t above,
                           int32_t below);

}  // namespace tvra
