/*
 * Measures a page in 8 x 8 blocks, filling four planes with one byte per block, the last of them a
 * class, and gathers page-wide maxima of chroma and luma. CreateIbceStatistics has to come first:
 * it replaces the state's statistics and sizes the planes, and BuildIbceBlockStatistics refuses an
 * image of another size. AnalyzeIbcePageGray runs both and derives one grey gain. Classes are not
 * purely local, since a block can also mark its four neighbours while the scan goes left to right
 * and top to bottom.
 */
#include "colour/ibce_page_analysis.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "colour/ibce_tables.h"
#include "colour/pixel_layout.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

constexpr int kBlock = 8;
constexpr int32_t kGainLimit = 270;

// The planes are allocated as zeros, so a block that no rule and no mark reaches is kTakesPart.
// The kNextTo values come only from a neighbouring block.
enum BlockClass : uint8_t {
    kTakesPart = 0,
    kBorderOrForced = 1,
    kSkin = 2,
    kFlat = 3,
    kTwoPeaks = 4,
    kWideTwoPeaks = 5,
    kGradient = 6,
    kNextToSkin = 7,
    kNextToFlat = 8,
    kNextToGradient = 9,
};

// Where R, G and B of a pixel lie; a GRAY8 image reads its byte as all three.
struct ImageLayout {
    int32_t bytes = 0, red = 0, green = 0, blue = 0;
};

bool LayoutOfImage(const IbcePageImage& image, ImageLayout& layout) {
    if (image.format == kGray8) {
        layout = {1, 0, 0, 0};
        return true;
    }
    PixelLayout l;
    if (GetPixelLayout(image.format, l) == 0) return false;
    const RuntimeLayout r(l);
    layout = {r.bytes, r.red, r.green, r.blue};
    return true;
}

// The 64-bit product keeps a very wide image from overflowing the stride test; a negative stride
// fails it.
bool UsableImage(const IbcePageImage& image, ImageLayout& layout) {
    return image.data != nullptr && image.width >= 1 && image.lines >= 1 && LayoutOfImage(image, layout) &&
           int64_t{image.bytesPerLine} >= int64_t{image.width} * layout.bytes;
}

// Rows and columns outside the image read by reflection without repeating
// the edge; images too small for it keep the index inside.
int32_t Reflected(int32_t i, int32_t count) {
    // With 10 rows, -4 reads row 4 and 11 reads 2 * 10 - 2 - 11 = 7. With one row the clamp brings
    // each index to 0.
    if (i < 0) i = -i;
    if (i >= count) i = 2 * count - 2 - i;
    return std::clamp(i, 0, count - 1);
}

struct BlockMeasure {
    int32_t luma[kBlock][kBlock];
    int32_t histogram[128] = {};
    bool white = false;
    int32_t halfMaximum = 1;
    int32_t darkest = 255;
    int32_t sum = 0, sumOfSquares = 0, skin = 0;
};

// The fullest bin of [from, to), the later one on ties; bin 0 when empty.
int32_t FullestBin(const int32_t* histogram, int32_t from, int32_t to) {
    int32_t best = 0;
    for (int32_t i = std::max(from, 0); i < std::min(to, 128); ++i) {
        // best starts at bin 0, which may lie outside the span; the second test replaces it with
        // the first bin of the span however full bin 0 is.
        if (histogram[i] >= histogram[best] || best < from) best = i;
    }
    return best;
}

// Steps of 5 or less either way count as level, so an even line passes as well; only a line with
// larger steps in both directions fails.
bool IsMonotone(const int32_t (&luma)[kBlock][kBlock], int line, bool row) {
    int up = 0, down = 0;
    for (int i = 0; i + 1 < kBlock; ++i) {
        const int32_t step = row ? luma[line][i] - luma[line][i + 1] : luma[i][line] - luma[i + 1][line];
        up += step > 5;
        down += step < -5;
    }
    return up == 0 || down == 0;
}

}  // namespace

IbceStatistics* CreateIbceStatistics(ColorConversionState& state, const IbcePageImage& image) {
    state.ibceStatistics.reset();
    ImageLayout layout;
    if (!UsableImage(image, layout)) return nullptr;
    std::unique_ptr<IbceStatistics> s(new (std::nothrow) IbceStatistics);
    if (!s) return nullptr;
    s->imageWidth = image.width;
    s->imageLines = image.lines;
    s->blocksAcross = static_cast<int32_t>((int64_t{image.width} + 7) >> 3);
    s->blocksDown = static_cast<int32_t>((int64_t{image.lines} + 7) >> 3);
    if (image.tuningGiven != 0) {
        s->strengthBase = image.tuning[0];
        s->midLimit = image.tuning[1];
        s->darkenStep = image.tuning[2];
        s->lightenStep = image.tuning[3];
    }
    // The trailing () zeroes the planes, which the class scan relies on because it reads a block's
    // mark before it writes the class.
    s->planes.reset(new (std::nothrow) uint8_t[4 * s->Blocks()]());
    if (!s->planes) return nullptr;
    state.ibceStatistics = std::move(s);
    return state.ibceStatistics.get();
}

int32_t BuildIbceBlockStatistics(const IbcePageImage& image, IbceStatistics& s, IbcePageMeasures& measures) {
    ImageLayout layout;
    if (!UsableImage(image, layout) || s.imageWidth != image.width || s.imageLines != image.lines) return 0;
    std::vector<int64_t> rows, columns;
    try {
        rows.resize(static_cast<size_t>(s.blocksDown) * kBlock);
        columns.resize(static_cast<size_t>(s.blocksAcross) * kBlock);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Blocks are shifted by 4: block 0 covers rows -4 to 3, block 1 rows 4 to 11. With the
        // byte offsets worked out once here, the pixel loop needs no edge tests.
        rows[i] = Reflected(static_cast<int32_t>(i) - 4, image.lines) * int64_t{image.bytesPerLine};
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        columns[i] = Reflected(static_cast<int32_t>(i) - 4, image.width) * int64_t{layout.bytes};
    }
    uint8_t* half = s.Plane(kIbceHalfMaximum);
    uint8_t* darkest = s.Plane(kIbceDarkest);
    uint8_t* mean = s.Plane(kIbceMean);
    uint8_t* classes = s.Plane(kIbceBlockClass);
    int32_t chroma[5] = {};  // yellow, green, cyan, blue, magenta
    int32_t lumaMaximum = 0;
    for (int32_t by = 0; by < s.blocksDown; ++by) {
        for (int32_t bx = 0; bx < s.blocksAcross; ++bx) {
            BlockMeasure m;
            for (int j = 0; j < kBlock; ++j) {
                const uint8_t* line = image.data + rows[size_t(by) * kBlock + j];
                for (int i = 0; i < kBlock; ++i) {
                    const uint8_t* p = line + columns[size_t(bx) * kBlock + i];
                    const int32_t r = p[layout.red], g = p[layout.green], b = p[layout.blue];
                    const int32_t y = (306 * r + 601 * g + 117 * b + 512) >> 10;
                    const int32_t cb = ((b + 1) * 512 - 339 * g - 173 * r) >> 10;
                    const int32_t cr = ((r + 1) * 512 - 429 * g - 83 * b) >> 10;
                    const int32_t high = std::max({r, g, b});
                    const int32_t delta = high - std::min({r, g, b});
                    const int32_t hue1024 = IbceHue(r, g, b);
                    const int32_t hue = hue1024 < 0 ? -1 : hue1024 >> 10;
                    const int32_t c2 = (cr * cr + cb * cb) >> 6;
                    m.luma[j][i] = y;
                    ++m.histogram[y >> 1];
                    if (y > 253) m.white = true;
                    // Luma 254 and 255 only set the flag, so halfMaximum is at most 126 and leaves
                    // the top bit of its byte free for that flag: a brightest luma of 200 beside
                    // white is stored as 100 + 128 = 228.
                    if (y < 254) m.halfMaximum = std::max(m.halfMaximum, y >> 1);
                    m.darkest = std::min(m.darkest, y);
                    m.sum += y;
                    m.sumOfSquares += y * y;
                    if ((r > 45 && g > 30 && b > 10 && std::abs(r - g) > 15 && r > g && r > b && delta > 15 &&
                         hue < 70) ||
                        hue > 355) {
                        ++m.skin;
                    }
                    static constexpr int32_t kBands[5][2] = {{41, 85}, {101, 145}, {161, 205}, {221, 265}, {281, 325}};
                    // Hues between the bands, 86 to 100 for instance, and pixels without a hue
                    // (-1) count for none of them.
                    for (int band = 0; band < 5; ++band) {
                        if (hue >= kBands[band][0] && hue <= kBands[band][1]) chroma[band] = std::max(chroma[band], c2);
                    }
                }
            }
            const size_t at = size_t(by) * s.blocksAcross + bx;
            const int32_t blockMean = m.sum >> 6;
            half[at] = static_cast<uint8_t>(m.halfMaximum + (m.white ? 0x80 : 0));
            darkest[at] = static_cast<uint8_t>(m.darkest);
            mean[at] = static_cast<uint8_t>(blockMean);
            lumaMaximum = std::max(lumaMaximum, 2 * m.halfMaximum);

            // The class: later rules overwrite earlier ones; a mark left by
            // a neighbour stays unless a rule of the block's own fires.
            uint8_t cls = classes[at];
            // Blocks to the left and above are finished, so the mark replaces their class; those
            // to the right and below start from the mark and may still overrule it.
            const auto markNeighbours = [&](uint8_t mark) {
                if (bx > 0) classes[at - 1] = mark;
                if (bx + 1 < s.blocksAcross) classes[at + 1] = mark;
                if (by > 0) classes[at - s.blocksAcross] = mark;
                if (by + 1 < s.blocksDown) classes[at + s.blocksAcross] = mark;
            };
            if (m.white && blockMean < 200) cls = kBorderOrForced;
            if (2 * m.skin > 60) {
                cls = kSkin;
                markNeighbours(kNextToSkin);
            }
            const int32_t variance = (m.sumOfSquares >> 6) - blockMean * blockMean;
            // Asks for a variance below twice the mean and a spread below 7/16 of it: at mean 160,
            // below 320 and below 70. A black block has mean 0 and so is never flat.
            if (4 * variance < 8 * blockMean && (2 * m.halfMaximum - m.darkest) < (7 * blockMean) >> 4) {
                cls = kFlat;
                markNeighbours(kNextToFlat);
            }
            const int32_t lo = m.darkest >> 1, hi = m.halfMaximum, range = hi - lo;
            // An all-white block has lo = 127 and hi = 1: mid becomes 64, both spans searched
            // below are empty, and the valley test fails.
            const int32_t mid = std::clamp((range >> 1) + lo, 0, 127);
            const int32_t p1 = FullestBin(m.histogram, lo, mid), p2 = FullestBin(m.histogram, mid, hi);
            // The middle bin must be lower than both peaks. Distances are in bins of two levels,
            // so 60 means 120 levels of luma.
            if (m.histogram[mid] < m.histogram[p1] && m.histogram[mid] < m.histogram[p2]) {
                if (p2 - p1 >= 5 && blockMean >= 31 && blockMean <= 59 && range < 100) cls = kTwoPeaks;
                if (p2 - p1 >= 60) cls = kWideTwoPeaks;
            }
            int monotoneRows = 0, monotoneColumns = 0;
            for (int k = 0; k < kBlock; ++k) {
                monotoneRows += IsMonotone(m.luma, k, true);
                monotoneColumns += IsMonotone(m.luma, k, false);
            }
            if (monotoneRows > 6 || monotoneColumns > 6) {
                cls = kGradient;
                markNeighbours(kNextToGradient);
            }
            // Comes last so that it beats the block's own rules; marks already sent to neighbours
            // stay.
            if (bx == 0 || by == 0 || bx + 1 == s.blocksAcross || by + 1 == s.blocksDown) cls = kBorderOrForced;
            classes[at] = cls;
        }
    }
    // Has to follow the loop, where marks and classes would overwrite it. The page measures are
    // complete all the same.
    if (image.noBlockMapping != 0) std::fill(classes, classes + s.Blocks(), uint8_t{kBorderOrForced});
    measures.yellowChroma = chroma[0];
    measures.greenChroma = chroma[1];
    measures.cyanChroma = chroma[2];
    measures.blueChroma = chroma[3];
    measures.magentaChroma = chroma[4];
    measures.lumaMaximum = lumaMaximum;
    return 1;
}

int32_t AnalyzeIbcePageGray(ColorConversionState& state, const IbcePageImage* image, int32_t lineStep) {
    if (image == nullptr) {
        state.ibceStatistics.reset();
        return 1;
    }
    IbceStatistics* s = CreateIbceStatistics(state, *image);
    if (s == nullptr) return 1;
    s->cellShift = lineStep == 8 ? 6 : 7;
    IbcePageMeasures measures;
    BuildIbceBlockStatistics(*image, *s, measures);
    if (image->noPageMeasures == 0) {
        // The measured maximum is even and at most 252, so the gain lies between 260 and the
        // limit: 250 gives 262.
        s->grayGain = measures.lumaMaximum == 0 ? kGainLimit : std::min(65536 / measures.lumaMaximum, kGainLimit);
    }
    s->smoothingOff = image->smoothingOff;
    s->sharpenOff = image->sharpenOff;
    s->mappingOff = image->noBlockMapping != 0 && image->noPageMeasures != 0;
    return 1;
}

}  // namespace tvra
