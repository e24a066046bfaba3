// The paper sizes that the print-format stage knows, in 1/300 inch, and the
// mapping from Windows paper codes to them.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tvra {

struct PageRecord;

struct PaperSize {
    int32_t width;
    int32_t height;
    int32_t margin;
};

inline constexpr int32_t kPaperSizeCount = 38;
inline constexpr int32_t kDefaultPaperIndex = 2;  // A4: every unlisted code
inline constexpr int32_t kCustomPaperIndex = 21;
inline constexpr int32_t kCustomPaperCode = 256;
inline constexpr int32_t kPaperUnitsPerInch = 300;

// The table entry of a Windows paper code.
int32_t PaperIndexOf(int32_t paperCode);

// The entry at an index; an index outside the table gives the default entry.
const PaperSize& PaperSizeAt(int32_t index);

// A length in 1/300 inch at a resolution, rounded down; negative lengths and
// resolutions give 0, and results beyond 32 bits are capped.
int32_t ScalePaperUnits(int64_t units, int64_t resolution);

// The paper entry of a page and its printable size at the given resolution
// (width and height swapped for a turned page). A custom size takes the page
// size of the record and writes the printable size into it. Without a page
// the resolution is 600 x 600 and the paper is the default one. Either output
// may be null.
int32_t GetPaperInfo(PageRecord* page, int32_t xResolution, int32_t yResolution,
                     int32_t* width, int32_t* height);

// The largest `bound(width, height)` of the papers of the table, either way
// up, in dots at the resolution: what a capacity written back before the
// page is known must cover.
template <typename Bound>
int64_t LargestOverPapers(int32_t xResolution, int32_t yResolution, Bound bound) {
    int64_t largest = 0;
    for (int32_t index = 0; index < kPaperSizeCount; ++index) {
        const PaperSize& paper = PaperSizeAt(index);
        for (const bool turned : {false, true}) {
            const int32_t width = ScalePaperUnits(turned ? paper.height : paper.width, xResolution);
            const int32_t height = ScalePaperUnits(turned ? paper.width : paper.height, yResolution);
            largest = std::max<int64_t>(largest, bound(width, height));
        }
    }
    return largest;
}

}  // namespace tvra
