// The content classifier of contone bands: how many levels a band uses and
// how sharp its edges are, from value histograms and histograms of each
// interior pixel's largest difference to its four neighbours.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

#include "output/contone_formats.h"
#include "output/print_format.h"

namespace tvra {
namespace {

using Histogram = std::array<int64_t, 256>;

// The values cover every pixel, while the differences cover interior pixels only, so the two
// histograms have different totals.
struct ChannelCounts {
    Histogram values{};
    Histogram differences{};
};

// Both ends of the range are included.
int64_t Sum(const Histogram& h, int32_t from, int32_t to) {
    int64_t sum = 0;
    for (int32_t v = from; v <= to; ++v) sum += h[v];
    return sum;
}

int32_t Distinct(const Histogram& h) {
    return static_cast<int32_t>(std::count_if(h.begin(), h.end(), [](int64_t n) { return n > 0; }));
}

// Counts one channel of pixels `step` bytes apart, lines `stride` apart.
// Neighbouring pixels count into four partial histograms, so that runs of
// one value do not wait on one counter.
template <int32_t kStep>
void Count(const uint8_t* data, int32_t width, int32_t lines, int64_t stride, ChannelCounts& counts) {
    std::array<std::array<uint32_t, 256>, 4> values{};
    std::array<std::array<uint32_t, 256>, 4> differences{};
    for (int32_t y = 0; y < lines; ++y) {
        const uint8_t* row = data + y * stride;
        // The first and last lines lack a neighbour above or below, and lines under three pixels
        // have no interior, so their pixels add to the value histogram alone.
        if (y == 0 || y == lines - 1 || width < 3) {
            for (int32_t x = 0; x < width; ++x) ++values[x & 3][row[x * kStep]];
            continue;
        }
        const uint8_t* up = row - stride;
        const uint8_t* down = row + stride;
        // The two end pixels of an interior line lack a side neighbour and count as values only.
        ++values[0][row[0]];
        ++values[1][row[(width - 1) * kStep]];
        for (int32_t x = 1; x < width - 1; ++x) {
            const int32_t at = x * kStep;
            const int c = row[at];
            const int m = std::max(std::max(std::abs(row[at - kStep] - c), std::abs(row[at + kStep] - c)),
                                   std::max(std::abs(up[at] - c), std::abs(down[at] - c)));
            ++values[x & 3][c];
            ++differences[x & 3][m];
        }
    }
    for (int32_t v = 0; v < 256; ++v) {
        for (int32_t k = 0; k < 4; ++k) {
            counts.values[v] += values[k][v];
            counts.differences[v] += differences[k][v];
        }
    }
}

// Returns 1 or 0 from the interior size n and the threshold t. A single level gives 1, and 2 to 14
// levels give 1 only when no difference reaches 15.
int32_t ClassifyGray(const ChannelCounts& g, int64_t n, int64_t t, int64_t& white) {
    white = g.values[255];
    const int32_t distinct = Distinct(g.values);
    const int64_t mid = Sum(g.differences, 15, 240);
    const int64_t high = Sum(g.differences, 241, 255);
    const int64_t flat = g.differences[0];
    if (distinct < 2) return 1;
    if (distinct < 15) return mid + high == 0 ? 1 : 0;
    // 153 / 256 is about 60 percent: with n = 1000, more than 597 flat pixels together with any
    // difference of 15 or more give 0.
    if (flat > (n * 153) >> 8 && mid + high > 0) return 0;
    // What remains gives 0 only when differences of 0 or at least 241 make up more than t pixels
    // and the strong ones outnumber the flat ones.
    return (high + flat <= t || flat >= high) ? 1 : 0;
}

int32_t ClassifyRgb(const std::array<ChannelCounts, 3>& c, int64_t t, int64_t& white) {
    // The smallest channel count is an upper bound on the pure white pixels, since the channels
    // are counted apart.
    white = std::min({c[0].values[255], c[1].values[255], c[2].values[255]});
    bool allBelow2 = true;
    bool allBelow15 = true;
    bool allLowAboveT = true;
    bool someSmooth = false;
    // The level and low-difference tests must hold in all three channels, but one channel is
    // enough for someSmooth.
    for (const ChannelCounts& channel : c) {
        const int32_t distinct = Distinct(channel.values);
        allBelow2 = allBelow2 && distinct < 2;
        allBelow15 = allBelow15 && distinct < 15;
        allLowAboveT = allLowAboveT && Sum(channel.differences, 0, 14) > t;
        const int64_t strong = Sum(channel.differences, 241, 255);
        const int64_t flat = channel.differences[0];
        someSmooth = someSmooth || flat >= strong || strong + flat <= t;
    }
    // Neutral means that the three channels have equal counts for each difference from 0 to 14, as
    // they do when red, green and blue are the same in every pixel.
    bool neutral = true;
    for (int32_t v = 0; v <= 14; ++v) {
        neutral = neutral && c[0].differences[v] == c[1].differences[v] &&
                  c[1].differences[v] == c[2].differences[v];
    }
    if (allBelow2) return 1;
    if (allBelow15) return allLowAboveT && !neutral ? 1 : 0;
    return someSmooth ? 1 : 0;
}

}  // namespace

int32_t CPrintFormat::ClassifyBand(const OutputBandRecord& band, uint8_t planeMask) {
    const bool gray = IsContoneGray(band.format);
    const bool rgb = IsContoneRgb(band.format);
    const int32_t pixelBytes = gray ? 1 : 3;
    // The products are taken in 64 bits so that large dimensions cannot wrap past the check. A
    // line stride shorter than the pixels, negative ones included, is refused as well.
    if ((!gray && !rgb) || band.data == nullptr || band.width <= 0 || band.lines <= 0 ||
        int64_t{band.bytesPerLine} < int64_t{band.width} * pixelBytes ||
        int64_t{band.bytesPerLine} * band.lines > band.bufferSize) {
        return 0;
    }
    // Bands under three lines or pixels have no interior.
    const int64_t n = band.width >= 3 && band.lines >= 3
                          ? int64_t{band.width - 2} * (band.lines - 2)
                          : 0;
    // All but about one part in 128 of the interior: n = 1000 gives 1000 - 7 = 993.
    const int64_t t = n - (n >> 7);
    int64_t white = 0;
    int32_t result = 0;
    if (gray) {
        ChannelCounts counts;
        Count<1>(band.data, band.width, band.lines, band.bytesPerLine, counts);
        result = ClassifyGray(counts, n, t, white);
    } else {
        std::array<ChannelCounts, 3> counts;
        for (int32_t c = 0; c < 3; ++c) {
            // Starting at byte c and stepping 3 bytes picks one channel out of the interleaved
            // pixels.
            Count<3>(band.data + c, band.width, band.lines, band.bytesPerLine, counts[c]);
        }
        result = ClassifyRgb(counts, t, white);
    }
    // Only a 1 is refined by format, plane mask and white count; a 0 goes back as it is.
    if (result != 1) return result;
    if (planeMask == 4 && band.format == kRgb24Pe8) return 4;
    // A final 1 needs bit 1 of the mask and white of at least a sixteenth of the interior, 62 for
    // n = 1000. White includes border pixels, and with n = 0 the mask alone decides.
    if (white < (n >> 4) || (planeMask & 2) == 0) return 2;
    return 1;
}

}  // namespace tvra
