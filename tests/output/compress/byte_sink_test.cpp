/*
 * Checks that a sink over a caller's buffer appends up to its capacity, drops what would pass it
 * and records the overflow.
 */
#include "output/compress/byte_sink.h"

#include <gtest/gtest.h>

#include <array>

namespace tvra {
namespace {

TEST(ByteSinkTest, AppendsWithinCapacityAndDropsWhatWouldPassIt) {
    std::array<uint8_t, 4> buffer{};
    ByteSink sink;
    sink.data = buffer.data();
    sink.capacity = 4;
    const uint8_t bytes[] = {1, 2, 3};
    PutByte(9, &sink);
    PutBytes(bytes, &sink, 3);
    EXPECT_EQ(sink.length, 4);
    EXPECT_EQ(buffer, (std::array<uint8_t, 4>{9, 1, 2, 3}));
    EXPECT_FALSE(sink.overflow);

    // Filling the buffer exactly was no overflow; the first byte beyond it is, and the length
    // stays at 4.
    PutByte(7, &sink);
    PutBytes(bytes, &sink, 1);
    EXPECT_EQ(sink.length, 4);
    EXPECT_TRUE(sink.overflow);
}

TEST(ByteSinkTest, DisabledSinkWritesNothing) {
    std::array<uint8_t, 4> buffer{};
    const uint8_t bytes[] = {1, 2};
    ByteSink sink;
    sink.data = buffer.data();  // capacity 0: no buffer could be allocated
    PutBytes(bytes, &sink, 2);
    PutByte(1, &sink);
    EXPECT_EQ(sink.length, 0);
    EXPECT_EQ(buffer, (std::array<uint8_t, 4>{}));
    // A null sink must be accepted by both calls and ignored.
    PutByte(1, nullptr);
    PutBytes(bytes, nullptr, 2);
}

}  // namespace
}  // namespace tvra
