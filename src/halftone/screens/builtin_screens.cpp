#include "halftone/screens/builtin_screens.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace tvra {
namespace {

// The screens are clustered dots on a square grid. Within one dot cell of
// side s the pixels are ranked by their distance from the cell's centre
// (nearest first, ties in row-major order): the dot grows from the centre.
// The dot cells of a screen are ranked by a Bayer matrix, so that at each
// step of darkening one more cell grows its dot. The global rank is
// rank-in-cell x cells + Bayer rank of the cell, and the thresholds fall
// evenly from 255 (first rank) to 1 (last rank): a level of 255 never makes a
// dot, a level of 0 always does, and a flat level L darkens the share of
// pixels whose threshold is above L.
//
// Multi-level screens order (threshold k, pixel) pairs as k x pixels + pixel
// rank, so every pixel takes its first step of colorant before any takes its
// second; thresholds of a pixel therefore never rise with k.

int BayerRank(int x, int y, int order) {
    int rank = 0;
    // The finest position bit gives the most significant digit, so that
    // consecutive ranks lie far apart.
    for (int bit = 1; bit < order; bit *= 2) {
        const int bx = (x & bit) != 0;
        const int by = (y & bit) != 0;
        rank = rank * 4 + (((bx ^ by) << 1) | by);
    }
    return rank;
}

// Ranks of the s x s pixels of a dot cell, centre first.
std::vector<int> DotCellRanks(int side) {
    std::vector<int> order(static_cast<size_t>(side) * side);
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    auto distance = [side](int i) {
        const int dx = 2 * (i % side) + 1 - side;
        const int dy = 2 * (i / side) + 1 - side;
        return dx * dx + dy * dy;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](int l, int r) { return distance(l) < distance(r); });
    std::vector<int> rank(order.size());
    for (size_t r = 0; r < order.size(); ++r) rank[order[r]] = static_cast<int>(r);
    return rank;
}

// Global rank of every pixel of a screen of `cellsAcross` x `cellsAcross`
// dot cells of side `side`, row-major.
std::vector<int> PixelRanks(int side, int cellsAcross) {
    const int width = side * cellsAcross;
    const std::vector<int> inCell = DotCellRanks(side);
    const int cells = cellsAcross * cellsAcross;
    std::vector<int> ranks(static_cast<size_t>(width) * width);
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            const int cellRank = BayerRank(x / side, y / side, cellsAcross);
            ranks[static_cast<size_t>(y) * width + x] =
                inCell[(y % side) * side + (x % side)] * cells + cellRank;
        }
    }
    return ranks;
}

uint8_t ThresholdOfRank(int rank, int ranks) {
    return static_cast<uint8_t>(255 - (rank * 255) / ranks);
}

std::vector<uint8_t> Build1Bit() {
    constexpr int kSide = 12, kCells = 8, kWidth = kSide * kCells;  // 96
    const std::vector<int> ranks = PixelRanks(kSide, kCells);
    std::vector<uint8_t> bytes(ranks.size());
    for (size_t i = 0; i < ranks.size(); ++i) {
        bytes[i] = ThresholdOfRank(ranks[i], kWidth * kWidth);
    }
    return bytes;
}

std::vector<uint8_t> BuildMultiLevel(int levels) {
    constexpr int kSide = 6, kCells = 4, kWidth = kSide * kCells, kStride = 2 * kWidth;  // 24, 48
    const std::vector<int> ranks = PixelRanks(kSide, kCells);
    const int pixels = kWidth * kWidth;
    std::vector<uint8_t> bytes(static_cast<size_t>(kStride) * levels * kWidth);
    for (int r = 0; r < kWidth; ++r) {
        for (int k = 0; k < levels; ++k) {
            uint8_t* row = bytes.data() + (static_cast<size_t>(r) * levels + k) * kStride;
            for (int i = 0; i < kStride; ++i) {
                const int x = i % kWidth;
                row[i] = ThresholdOfRank(k * pixels + ranks[r * kWidth + x], levels * pixels);
            }
        }
    }
    return bytes;
}

}  // namespace

BuiltinScreen GetBuiltinScreen(int32_t bits) {
    static const std::vector<uint8_t> screen1 = Build1Bit();
    static const std::vector<uint8_t> screen2 = BuildMultiLevel(3);
    static const std::vector<uint8_t> screen4 = BuildMultiLevel(15);
    if (bits == 2) return {24, 24, 48, 3, screen2};
    if (bits == 4) return {24, 24, 48, 15, screen4};
    return {96, 96, 96, 1, screen1};
}

}  // namespace tvra
