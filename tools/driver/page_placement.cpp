#include "page_placement.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "output/page_record.h"
#include "output/paper_sizes.h"

namespace driver {
namespace {

constexpr int32_t kA4PaperCode = 9;

struct NamedPaper {
    const char* name;
    int32_t code;
};
constexpr NamedPaper kPaperNames[] = {
    {"A3", 8}, {"A4", kA4PaperCode}, {"A5", 11}, {"LETTER", 1}, {"LEGAL", 5},
};

// The table entry of a Windows paper code the table lists with a size of
// its own; empty for unlisted codes (which the library prints as A4) and
// for the custom size.
std::optional<int32_t> ListedPaperIndex(int32_t code) {
    const int32_t index = tvra::PaperIndexOf(code);
    if (index == tvra::kDefaultPaperIndex && code != kA4PaperCode) return std::nullopt;
    const tvra::PaperSize& paper = tvra::PaperSizeAt(index);
    if (paper.width <= 0 || paper.height <= 0) return std::nullopt;
    return index;
}

// A side within a few pixels of the table's: the table rounds to 1/300 inch,
// renderers to the pixel.
bool Near(int32_t side, int32_t tableSide, int32_t resolution) {
    const int32_t tolerance = std::max(2, resolution / 100);
    return std::abs(side - tableSide) <= tolerance;
}

struct PaperMatch {
    int32_t code;
    bool sheet;
    int32_t distance;
};

}  // namespace

std::optional<int32_t> PaperCodeOf(const std::string& text) {
    for (const NamedPaper& paper : kPaperNames) {
        if (text.size() == std::strlen(paper.name) &&
            std::equal(text.begin(), text.end(), paper.name, [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == b;
            })) {
            return paper.code;
        }
    }
    char* end = nullptr;
    const long code = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || code <= 0 || code > tvra::kCustomPaperCode) return std::nullopt;
    if (!ListedPaperIndex(static_cast<int32_t>(code))) return std::nullopt;
    return static_cast<int32_t>(code);
}

PagePlacement PlacePage(int32_t width, int32_t height, int32_t xResolution, int32_t yResolution,
                        std::optional<int32_t> paperCode) {
    // The paper whose sheet or band area the page's size is nearest to.
    std::optional<PaperMatch> best;
    for (int32_t code = 1; code <= tvra::kCustomPaperCode; ++code) {
        const std::optional<int32_t> index = ListedPaperIndex(code);
        if (!index) continue;
        const tvra::PaperSize& paper = tvra::PaperSizeAt(*index);
        tvra::PageRecord record;
        record.paperCode = code;
        int32_t areaWidth = 0, areaHeight = 0;
        tvra::GetPaperInfo(&record, xResolution, yResolution, &areaWidth, &areaHeight);
        const int32_t sheetWidth = tvra::ScalePaperUnits(paper.width, xResolution);
        const int32_t sheetHeight = tvra::ScalePaperUnits(paper.height, yResolution);
        for (const auto& [w, h, sheet] : {std::tuple{sheetWidth, sheetHeight, true},
                                          std::tuple{areaWidth, areaHeight, false}}) {
            if (!Near(width, w, xResolution) || !Near(height, h, yResolution)) continue;
            const int32_t distance = std::max(std::abs(width - w), std::abs(height - h));
            if (!best || distance < best->distance) best = PaperMatch{code, sheet, distance};
        }
    }

    PagePlacement placement;
    placement.paperCode = paperCode.value_or(best ? best->code : kA4PaperCode);
    placement.sheet = best && best->sheet;
    placement.bandArea = best && !best->sheet;
    if (placement.sheet) {
        // The page record's margins, all four at the x resolution.
        const tvra::PaperSize& paper = tvra::PaperSizeAt(tvra::PaperIndexOf(placement.paperCode));
        placement.left = placement.top = tvra::ScalePaperUnits(paper.margin, xResolution);
    }
    return placement;
}

}  // namespace driver
