/*
 * Answers questions about a pixel format id from one switch table, and turns the stage span of a
 * resolved chain into a route code. Plane count, bit depth, line length and buffer size all derive
 * from GetFormatLayout, so a format added there reaches the size functions as well. An id missing
 * from the table yields no layout, which the callers here turn into 0 instead of an error. The
 * functions keep no state and can be called in any order.
 */
#include "interface/pixel_format.h"

#include <limits>

namespace tvra {

std::optional<FormatLayout> GetFormatLayout(int32_t id) {
    switch (id) {
        case 0: return FormatLayout{1, 1, 1, false};
        case 4: return FormatLayout{1, 2, 1, false};
        case 7: return FormatLayout{1, 4, 1, false};
        case 10: case 11: return FormatLayout{1, 8, 1, false};
        case 12: return FormatLayout{2, 8, 1, true};
        case 20: case 21: return FormatLayout{1, 24, 1, false};
        case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29:
            return FormatLayout{1, 32, 1, false};
        case 30: case 31: return FormatLayout{1, 32, 1, false};
        case 34: return FormatLayout{2, 32, 1, true};
        // The bit depth is per plane, so this format spends four bits on a pixel, one in each of
        // four planes.
        case 40: return FormatLayout{4, 1, 4, false};
        case 44: return FormatLayout{4, 2, 4, false};
        case 47: return FormatLayout{4, 4, 4, false};
        case 60: return FormatLayout{4, 8, 4, false};
        // The extra plane counts in `planes` but not in `colourPlanes`: four planes of S bytes per
        // line plus one of a byte per pixel make five.
        case 70: case 71: return FormatLayout{5, 8, 4, true};
        case 80: return FormatLayout{2, 8, 1, true};
        case 81: return FormatLayout{1, 16, 1, false};
        case 85: case 86: case 87: case 88: return FormatLayout{1, 32, 1, false};
        case 89: return FormatLayout{2, 32, 1, true};
        case 90: return FormatLayout{2, 8, 2, false};
        case 91: return FormatLayout{4, 8, 4, false};
        case 92: return FormatLayout{3, 8, 3, false};
        case 93: return FormatLayout{1, 8, 1, false};
        case 94: case 95: return FormatLayout{1, 24, 1, false};
        case 96: case 97: return FormatLayout{1, 32, 1, false};
        case 98: return FormatLayout{2, 24, 1, true};
        case 9998: return FormatLayout{1, 8, 1, false};
        case 9999: return FormatLayout{1, 32, 1, false};
        default: return std::nullopt;
    }
}

int32_t GetPlaneCount(int32_t id) {
    // Every id from 9998 up counts as one plane, even one without a layout, such as 10000, whose
    // bit depth is still 0.
    if (id >= kGray8Direct) return 1;
    const std::optional<FormatLayout> layout = GetFormatLayout(id);
    return layout ? layout->planes : 0;
}

int32_t GetBitsPerPixel(int32_t id) {
    const std::optional<FormatLayout> layout = GetFormatLayout(id);
    return layout ? layout->bitsPerPixel : 0;
}

int64_t GetBytesPerLine(int64_t width, int32_t id) {
    switch (GetBitsPerPixel(id)) {
        // Depths below a byte round up to whole bytes: a width of 9 at 1 bit gives 16 >> 3 = 2
        // bytes.
        case 1: return (width + 7) >> 3;
        case 2: return (width + 3) >> 2;
        case 4: return (width + 1) >> 1;
        case 8: return width;
        case 16: return 2 * width;
        case 24: return 3 * width;
        case 32: return 4 * width;
        default: return 0;
    }
}

int64_t GetBandBufferSize(int64_t lines, int64_t bytesPerLine, int64_t width, int32_t id) {
    const std::optional<FormatLayout> layout = GetFormatLayout(id);
    if (!layout) return 0;
    // Hostile sizes saturate instead of overflowing: callers compare the
    // result with their limits.
    int64_t planeBytes = 0;
    int64_t lineBytes = 0;
    int64_t size = 0;
    // Each step needs the result of the one before, and the first overflow ends the chain. Format
    // 70 with 100 bytes per line, width 100 and 10 lines gives 400, then 500, then 5000 bytes.
    if (__builtin_mul_overflow(int64_t{layout->colourPlanes}, bytesPerLine, &planeBytes) ||
        __builtin_add_overflow(planeBytes, layout->extraPlane ? width : 0, &lineBytes) ||
        __builtin_mul_overflow(lineBytes, lines, &size)) {
        return std::numeric_limits<int64_t>::max();
    }
    return size;
}

int32_t GetRouteCode(int32_t firstStage, int32_t lastStage, int32_t extraLines) {
    struct Span {
        int32_t first, last, code;
    };
    static constexpr Span kRasterSpans[] = {
        {2, 2, 1}, {3, 3, 2}, {4, 4, 3}, {5, 5, 4}, {2, 3, 5},
        {3, 4, 6}, {4, 5, 7}, {2, 4, 8}, {3, 5, 9}, {2, 5, 10},
    };
    static constexpr Span kPrintFormatSpans[] = {
        {6, 6, 21}, {5, 6, 22}, {4, 6, 23}, {3, 6, 24}, {2, 6, 25},
    };
    for (const Span& span : kRasterSpans) {
        if (span.first == firstStage && span.last == lastStage) {
            // Context lines move a raster route into the windowed range: stages 3 to 5 give 9
            // without them and 19 with them. Print-format routes below ignore the count.
            return extraLines != 0 ? span.code + 10 : span.code;
        }
    }
    for (const Span& span : kPrintFormatSpans) {
        if (span.first == firstStage && span.last == lastStage) return span.code;
    }
    // A chain without stages, 0 to 0, matches neither table and ends here.
    return kRouteNone;
}

}  // namespace tvra
