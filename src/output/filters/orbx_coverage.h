// The colorant counters that some ORBX emulations report at the end of each
// page: a sample of the middle band in whole percent (A), the whole first
// page of the job (B) or the lower part of the page from the middle band down
// (C) in hundredths of a percent.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tvra {

inline constexpr int32_t kOrbxCoveragePlanes = 4;

// The ORBX colour id of plane p: K, C, M, Y.
inline constexpr std::array<int32_t, kOrbxCoveragePlanes> kOrbxColourIds{4, 1, 2, 3};

// Record A: inked bits and all bits of the planes in the sampled band.
struct OrbxCoverageSample {
    struct Plane {
        int64_t ink = 0;    // in units of 8 bits
        int64_t total = 0;  // in bytes
        int32_t additions = 0;
        int32_t colourId = 0;
    };
    std::array<Plane, kOrbxCoveragePlanes> planes{};
    int32_t start = 0;  // first sampled page line
    int32_t end = 0;    // last sampled page line

    OrbxCoverageSample();
    // Counts a band whose first page line is `firstLine`, when it lies in the
    // sampled range.
    void CountBand(int32_t plane, int32_t firstLine, std::span<const uint8_t> bytes, bool blank);
    // Whole percent of colour id `colourId`.
    uint8_t Percent(int32_t colourId) const;
};

struct OrbxCoveragePlane {
    int64_t ink = 0;    // in units of 8
    int64_t total = 0;  // in units of 8
    int32_t colourId = 0;
    int32_t inkRemainder = 0;    // 0 to 7
    int32_t totalRemainder = 0;  // 0 to 7
    int32_t linesCounted = 0;
};

// Records B and C: ink in level units against the most ink the printable
// area can take. Record C counts only bands from its start line on.
struct OrbxCoverageRecord {
    std::array<OrbxCoveragePlane, kOrbxCoveragePlanes> planes{};
    int32_t start = 0;
    int32_t end = 0;
    bool ranged = false;  // record C

    explicit OrbxCoverageRecord(bool withRange);
    void CountBand(int32_t plane, int32_t firstLine, std::span<const uint8_t> bytes, bool blank,
                   int32_t bitsPerPixel, int32_t printableWidth, int32_t lines);
    // Lines no band covered count as lines without ink.
    void AddRemainingLines(int32_t plane, int32_t bitsPerPixel, int32_t printableWidth,
                           int32_t lines);
    // ink / total x 10000 of colour id `colourId`, 0 without a total.
    uint16_t CoverageHundredths(int32_t colourId) const;

private:
    void Add(OrbxCoveragePlane& plane, int64_t ink, int64_t total, int32_t lines);
};

// Ink of a plane at 1, 2 or 4 bits per pixel: the 0 bits, the sum of 3 - v or
// the sum of 15 - v over the pixels; 0 for any other depth.
int64_t CountInk(std::span<const uint8_t> bytes, int32_t bitsPerPixel);

}  // namespace tvra
