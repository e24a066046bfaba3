// Where the driver stand-in's page stands on the sheet, and on which paper
// it is printed: a page the size of a sheet of the library's paper table is
// that sheet, and its band area starts at the printable area's top-left
// corner; any other page is laid from that corner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace driver {

// The Windows paper code of `--paper`: a code of the paper table, or one of
// the names A3, A4, A5, LETTER and LEGAL (any case); empty for anything else
// (unlisted codes and the custom size included).
std::optional<int32_t> PaperCodeOf(const std::string& text);

struct PagePlacement {
    int32_t paperCode = 0;     // Windows paper code
    bool sheet = false;        // the page is a sheet of the paper table
    bool bandArea = false;     // the page is the size of a paper's band area
    // The page pixel at the band area's top-left corner.
    int32_t left = 0;
    int32_t top = 0;
};

// The placement of a `width` x `height` page whose pixels are at the
// resolution of the driver's bands. A page within a few pixels (1/100 inch,
// at least 2) of a sheet of the paper table is read as that sheet, the band
// area from the paper's margins; one of a paper's band area is sent from its
// top-left pixel. `paperCode` (of `PaperCodeOf`) chooses the paper; without
// it the page's own paper is taken, else A4.
PagePlacement PlacePage(int32_t width, int32_t height, int32_t xResolution, int32_t yResolution,
                        std::optional<int32_t> paperCode);

}  // namespace driver
