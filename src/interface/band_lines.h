// Geometry checks of band records and the one line copier that every window
// and placement copy goes through: bands are copied plane by plane in the
// layout of their pixel format (colour planes of S bytes per line one after
// another, then the trailing 8-bit plane of one byte per pixel).
#pragma once

#include <cstdint>
#include <optional>

#include "tvra.h"

namespace tvra {

// Bytes of a band of this geometry when it is positive and fits a band
// record's int32 size; empty otherwise (unknown format, overflow, zero).
std::optional<int32_t> ComputeBandSize(int64_t lines, int64_t bytesPerLine, int64_t width,
                                       int32_t format);

// True when a band record describes memory that holds what its format needs:
// a known format, positive width and lines, a line length and buffer size at
// least what the format needs, a buffer, and context lines within the lines.
bool IsConsistentBand(const BandDescriptor& band);

// True when two bands lay out their lines alike (format, width, line length),
// so that lines of one can be copied into the other.
bool SameLineLayout(const BandDescriptor& a, const BandDescriptor& b);

// Copies `count` lines of every plane from line `from` of `source` to line
// `to` of `destination`. The bands must share their line layout; both may be
// the same buffer with different line counts (overlapping regions are moved
// safely). The direct formats copy nothing. False when the layouts differ,
// the format has no layout, or a line lies outside either band.
bool CopyBandLines(const BandDescriptor& destination, int32_t to, const BandDescriptor& source,
                   int32_t from, int32_t count);

// Sets `count` lines of every plane from line `to` on to 0xFF (blank).
bool BlankBandLines(const BandDescriptor& band, int32_t to, int32_t count);

// Copies the words that describe a band's pixels (format to data).
void CopyBandGeometry(BandDescriptor& to, const BandDescriptor& from);

// Lines 0 to E - 1 of the new window become the old window's last E own
// lines (the context above that the next band carries on). 1, or 0 when
// the windows cannot share lines.
int32_t CarryWindowContext(const BandDescriptor& newWindow, const BandDescriptor& oldWindow,
                           int32_t extraLines);

// Copies the source's lines (and its driver line tags, when it has them, into
// the destination's tags) into the destination, the two aligned on their
// first own line; lines the source does not cover stay as they are. 1, or 0
// when the bands cannot share lines.
int32_t PlaceBandLines(BandDescriptor* destination, const BandDescriptor* source);

}  // namespace tvra
