/*
 * Finds paper sizes in a constant table and scales them to dots. A Windows code is first mapped to
 * a table index and the index then to an entry, and both steps fall back to A4. GetPaperInfo joins
 * these steps for a page record; for custom paper, whose entry is empty, it works from the
 * record's own page size and changes the record.
 */
#include "output/paper_sizes.h"

#include <algorithm>
#include <array>
#include <limits>

#include "output/page_record.h"

namespace tvra {
namespace {

// A sixth of an inch, so 100 dots at 600 dpi.
constexpr int32_t kMargin = 50;

// The position of an entry is its index, which the code list below and kCustomPaperIndex rely on,
// so new sizes must not shift old ones. Entries 19 to 22 are empty, and of these only 21 has a
// code. The last two are entries 0 and 2 turned on their side.
constexpr std::array<PaperSize, kPaperSizeCount> kPaperSizes = {{
    {2550, 3300, kMargin}, {2550, 4200, kMargin}, {2480, 3507, kMargin},
    {2175, 3150, kMargin}, {3300, 5100, kMargin}, {3507, 4960, kMargin},
    {1237, 2850, kMargin}, {1162, 2250, kMargin}, {1913, 2704, kMargin},
    {1299, 2598, kMargin}, {3030, 4290, kMargin}, {2149, 3035, kMargin},
    {2079, 2952, kMargin}, {1200, 1800, kMargin}, {1181, 1748, kMargin},
    {1740, 2370, kMargin}, {1748, 2480, kMargin}, {1240, 1748, kMargin},
    {1511, 2149, kMargin}, {0, 0, kMargin},       {0, 0, kMargin},
    {0, 0, kMargin},       {0, 0, kMargin},       {1346, 1913, kMargin},
    {2550, 3900, kMargin}, {1087, 1950, kMargin}, {1162, 2662, kMargin},
    {900, 1500, kMargin},  {2550, 4050, kMargin}, {825, 1800, kMargin},
    {1650, 2550, kMargin}, {3780, 5315, kMargin}, {3600, 5400, kMargin},
    {2705, 3815, kMargin}, {3225, 4650, kMargin}, {2328, 3225, kMargin},
    {3300, 2550, kMargin}, {3507, 2480, kMargin},
}};

struct PaperCodeEntry {
    int32_t code;
    int32_t index;
};

constexpr PaperCodeEntry kPaperCodes[] = {
    {1, 0},    {5, 1},    {9, 2},    {7, 3},    {3, 4},    {8, 5},    {20, 6},
    {37, 7},   {28, 8},   {27, 9},   {12, 10},  {13, 11},  {34, 12},  {130, 13},
    {43, 14},  {69, 15},  {11, 16},  {70, 17},  {88, 18},  {256, 21}, {31, 23},
    {14, 24},  {38, 25},  {19, 26},  {72, 27},  {190, 28}, {191, 29}, {6, 30},
    {192, 31}, {52, 32},  {30, 33},  {193, 34}, {194, 35}, {75, 36},  {77, 37},
};

}  // namespace

int32_t PaperIndexOf(int32_t paperCode) {
    for (const PaperCodeEntry& entry : kPaperCodes) {
        if (entry.code == paperCode) return entry.index;
    }
    return kDefaultPaperIndex;
}

// The reference is to the constant table, so it stays valid after the call.
const PaperSize& PaperSizeAt(int32_t index) {
    if (index < 0 || index >= kPaperSizeCount) index = kDefaultPaperIndex;
    return kPaperSizes[index];
}

int32_t ScalePaperUnits(int64_t units, int64_t resolution) {
    if (units <= 0 || resolution <= 0) return 0;
    // Multiplying before dividing keeps the fraction of an inch: 2175 units at 200 dpi give 1450
    // dots, where dividing first would give 1400.
    const int64_t dots = units * std::min<int64_t>(resolution, std::numeric_limits<int32_t>::max()) /
                         kPaperUnitsPerInch;
    return static_cast<int32_t>(std::min<int64_t>(dots, std::numeric_limits<int32_t>::max()));
}

int32_t GetPaperInfo(PageRecord* page, int32_t xResolution, int32_t yResolution,
                     int32_t* width, int32_t* height) {
    // Code 2 is not in the list, so without a record the lookup falls back to the default paper.
    int32_t code = 2;
    bool isIndex = false;
    if (page == nullptr) {
        xResolution = 600;
        yResolution = 600;
    } else {
        code = page->paperCode;
        isIndex = page->paperCodeIsIndex != 0;
    }

    int32_t index;
    if (!isIndex) {
        // Codes above 256 go straight to the default; the list holds none of them.
        index = code > kCustomPaperCode ? kDefaultPaperIndex : PaperIndexOf(code);
    } else {
        index = (code >= 0 && code < kPaperSizeCount) ? code : kDefaultPaperIndex;
    }

    int32_t w;
    int32_t h;
    if (index == kCustomPaperIndex && page != nullptr) {
        // Both margins of an axis are taken off together: a page 5100 dots wide at 600 dpi leaves
        // 4900. A page smaller than its margins gives 0, not a negative size.
        const int64_t marginX = ScalePaperUnits(2 * kMargin, xResolution);
        const int64_t marginY = ScalePaperUnits(2 * kMargin, yResolution);
        page->printableWidth = static_cast<int32_t>(std::max<int64_t>(page->pageWidth - marginX, 0));
        page->printableHeight =
            static_cast<int32_t>(std::max<int64_t>(page->pageHeight - marginY, 0));
        w = page->printableWidth;
        h = page->printableHeight;
    } else {
        const PaperSize& paper = PaperSizeAt(index);
        // The entries are portrait for the most part and used as they stand: A4 at 600 dpi gives
        // 4760 by 6814. An empty entry would give a negative length, which scales to 0.
        w = ScalePaperUnits(paper.width - 2 * paper.margin, xResolution);
        h = ScalePaperUnits(paper.height - 2 * paper.margin, yResolution);
    }

    // The swap touches only the returned values, so a custom page's record keeps its unturned
    // size. It needs both outputs: a caller that asks for one gets it unturned.
    if (page != nullptr && page->orientation == 1 && width != nullptr && height != nullptr) {
        std::swap(w, h);
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return index;
}

}  // namespace tvra
