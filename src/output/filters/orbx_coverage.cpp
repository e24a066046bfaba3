/*
 * Measures the ink of bands and turns the sums into shares of the most ink possible. Low values
 * are ink, so a byte of 0xFF has none. CountBand adds a band to its plane's counters, in record A
 * as bytes, in records B and C through Add in units of 8. Percent and CoverageHundredths then find
 * the plane by colour id and divide through ShareOf.
 */
#include "output/filters/orbx_coverage.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace tvra {

namespace {

// Most ink one pixel can take at a depth.
int64_t FullInkPerPixel(int32_t bitsPerPixel) {
    // A depth other than 1, 2 or 4 counts 1 per pixel here while CountInk gives it 0, so such a
    // band adds to the total without ink.
    return bitsPerPixel == 2 ? 3 : bitsPerPixel == 4 ? 15 : 1;
}

int64_t CountOneBits(std::span<const uint8_t> bytes) {
    int64_t ones = 0;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        // Copying lets the bytes start at an unaligned address; the number of 1 bits does not
        // depend on byte order.
        std::memcpy(&word, bytes.data() + i, 8);
        ones += std::popcount(word);
    }
    for (; i < bytes.size(); ++i) {
        ones += std::popcount(bytes[i]);
    }
    return ones;
}

// Sum of (full - value) over the pixels of `bits` bits in each byte.
template <int Bits>
int64_t CountLevelInk(std::span<const uint8_t> bytes) {
    constexpr unsigned kMask = (1u << Bits) - 1;
    int64_t ink = 0;
    for (const uint8_t byte : bytes) {
        // The cast drops the high bits that ~ sets after promotion to int. At 2 bits, byte 0x1B
        // inverts to 0xE4, whose pixels give 0 + 1 + 2 + 3 = 6.
        unsigned inverted = static_cast<uint8_t>(~byte);
        for (int shift = 0; shift < 8; shift += Bits) {
            ink += (inverted >> shift) & kMask;
        }
    }
    return ink;
}

// ink / total x scale cut toward zero; 0 without a total. Counters of a
// malformed band could give more ink than total, which is capped at the scale.
double ShareOf(int64_t ink, int64_t total, double scale) {
    if (total <= 0 || ink <= 0) {
        return 0;
    }
    // The cap keeps the result within the callers' casts to 8 and 16 bits, at most 100 or 10000.
    // An ink of 2 in a total of 3 at scale 100 gives 66.
    return std::trunc(std::fmin(static_cast<double>(ink) / static_cast<double>(total), 1.0) * scale);
}

}  // namespace

int64_t CountInk(std::span<const uint8_t> bytes, int32_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1: return static_cast<int64_t>(bytes.size()) * 8 - CountOneBits(bytes);
        case 2: return CountLevelInk<2>(bytes);
        case 4: return CountLevelInk<4>(bytes);
        default: return 0;
    }
}

OrbxCoverageSample::OrbxCoverageSample() {
    for (int32_t p = 0; p < kOrbxCoveragePlanes; ++p) {
        planes[p].colourId = kOrbxColourIds[p];
    }
}

void OrbxCoverageSample::CountBand(int32_t plane, int32_t firstLine, std::span<const uint8_t> bytes,
                                   bool blank) {
    // The range is half-open and tests the band's first line alone. With start and end at their
    // initial 0 no band is counted.
    if (plane < 0 || plane >= kOrbxCoveragePlanes || end <= start || firstLine < start ||
        firstLine >= end) {
        return;
    }
    const int64_t ink = blank ? 0 : static_cast<int64_t>(bytes.size()) * 8 - CountOneBits(bytes);
    Plane& counters = planes[plane];
    // Dividing by 8 matches the bytes of the total: 20 inked bits add 2. A blank band still adds
    // its total, which lowers the share.
    counters.ink += ink / 8;
    counters.total += static_cast<int64_t>(bytes.size());
    ++counters.additions;
}

uint8_t OrbxCoverageSample::Percent(int32_t colourId) const {
    for (const Plane& plane : planes) {
        if (plane.colourId == colourId) {
            return static_cast<uint8_t>(ShareOf(plane.ink, plane.total, 100.0));
        }
    }
    return 0;
}

OrbxCoverageRecord::OrbxCoverageRecord(bool withRange) : ranged(withRange) {
    for (int32_t p = 0; p < kOrbxCoveragePlanes; ++p) {
        planes[p].colourId = kOrbxColourIds[p];
    }
}

void OrbxCoverageRecord::Add(OrbxCoveragePlane& plane, int64_t ink, int64_t total, int32_t lines) {
    // The remainders carried are those of this addition alone.
    plane.ink += (plane.inkRemainder + ink) >> 3;
    plane.inkRemainder = static_cast<int32_t>(ink & 7);
    plane.total += (plane.totalRemainder + total) >> 3;
    plane.totalRemainder = static_cast<int32_t>(total & 7);
    plane.linesCounted += lines;
}

void OrbxCoverageRecord::CountBand(int32_t plane, int32_t firstLine, std::span<const uint8_t> bytes,
                                   bool blank, int32_t bitsPerPixel, int32_t printableWidth,
                                   int32_t lines) {
    if (plane < 0 || plane >= kOrbxCoveragePlanes) {
        return;
    }
    if (ranged && (end <= start || firstLine < start || firstLine >= end)) {
        return;
    }
    const int64_t ink = blank ? 0 : CountInk(bytes, bitsPerPixel);
    // The first factor is 64-bit, so the product is not computed in 32 bits. At 2 bits per pixel,
    // 1000 pixels and 64 lines give 3 x 1000 x 64 = 192000.
    const int64_t total = FullInkPerPixel(bitsPerPixel) * printableWidth * lines;
    Add(planes[plane], ink, total, lines);
}

void OrbxCoverageRecord::AddRemainingLines(int32_t plane, int32_t bitsPerPixel,
                                           int32_t printableWidth, int32_t lines) {
    if (plane < 0 || plane >= kOrbxCoveragePlanes) {
        return;
    }
    Add(planes[plane], 0, FullInkPerPixel(bitsPerPixel) * printableWidth * lines, lines);
}

uint16_t OrbxCoverageRecord::CoverageHundredths(int32_t colourId) const {
    for (const OrbxCoveragePlane& plane : planes) {
        if (plane.colourId == colourId) {
            return static_cast<uint16_t>(ShareOf(plane.ink, plane.total, 10000.0));
        }
    }
    return 0;
}

}  // namespace tvra
