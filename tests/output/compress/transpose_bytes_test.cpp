#include "output/compress/transpose_bytes.h"

#include <gtest/gtest.h>

#include <vector>

#include "output/compress/band_fixtures.h"

namespace tvra {
namespace {

TEST(TransposeBytesTest, ColumnsBecomeRowsForEveryShape) {
    // Multiples of 4, of 16 and of the tile size, and neither, in both
    // directions.
    const std::pair<int32_t, int32_t> shapes[] = {{1, 1},   {1, 9},   {9, 1},   {4, 4},     {8, 3},
                                                  {5, 7},   {33, 31}, {64, 64}, {620, 128}, {3, 200},
                                                  {16, 16}, {17, 16}, {16, 17}, {47, 50},   {15, 300}};
    for (const auto& [width, height] : shapes) {
        const auto source = testing::NoiseBand(static_cast<size_t>(width) * height, 7);
        // One byte beyond the matrix shows a write past its end.
        std::vector<uint8_t> destination(source.size() + 1, 0xA5);
        TransposeBytes(destination.data(), width, source.data(), height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                ASSERT_EQ(destination[static_cast<size_t>(x) * height + y],
                          source[static_cast<size_t>(y) * width + x])
                    << width << "x" << height << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(destination.back(), 0xA5) << width << "x" << height;
    }
}

}  // namespace
}  // namespace tvra
