/*
 * Lays out small colour-table files in memory and reads the fields back at fixed offsets. Tables
 * and blocks are queued on one writer first; Write then returns the finished bytes in the byte
 * order asked for, or an empty vector when the layout cannot be written.
 */
#include <gtest/gtest.h>

#include <vector>

#include "colour/cts_writer.h"
#include "cts_fixture.h"

namespace tvra {
namespace {

using test::Bytes;

TEST(CtsWriter, PlacesBlocksAndPayloadsWhereAsked) {
    // A user-colour-table layout of two entries: directory at 108 with
    // 32-byte entries, two record arrays and a check block, then the data
    // at 464, shared by both entries.
    CCTSWriter writer;
    writer.SetVersion("0006");
    writer.SetEntrySize(32);
    writer.Header().directoryKind = 2;
    // Each block starts where the part before it ends: two 32-byte entries fill 112 to 175, then
    // 176 + 128 = 304, 304 + 128 = 432 and 432 + 32 = 464.
    writer.AddBlock(176, std::vector<uint8_t>(128, 'n'));
    writer.AddBlock(304, std::vector<uint8_t>(128, 'a'));
    writer.AddBlock(432, std::vector<uint8_t>(32, 'c'));
    writer.AddTable(CTS_GRAY_CONVERSION, Bytes({1, 2}), test::Ramp(10, 1));
    writer.AddTable(CTS_GRAY_CONVERSION, Bytes({3}), test::Ramp(10, 1));
    writer.Table(1).offset = 464;  // the first entry's bytes again
    for (CtsByteOrder order : {CtsByteOrder::Native, CtsByteOrder::Swapped}) {
        const auto bytes = writer.Write(order);
        // 464 plus a single run of 10 bytes; a second copy for the shared entry would give 484.
        ASSERT_EQ(bytes.size(), 474u) << test::OrderName(order);
        EXPECT_EQ(LoadCtsU32(bytes.data() + 4, order), 474u);
        EXPECT_EQ(LoadCtsU16(bytes.data() + 108, order), 2);
        EXPECT_EQ(LoadCtsU16(bytes.data() + 110, order), 32);
        EXPECT_EQ(LoadCtsU32(bytes.data() + 112 + 24, order), 464u);
        EXPECT_EQ(LoadCtsU32(bytes.data() + 144 + 24, order), 464u);
        EXPECT_EQ(LoadCtsU32(bytes.data() + 144 + 28, order), 10u);
        EXPECT_EQ(bytes[176], 'n');
        EXPECT_EQ(bytes[431], 'a');
        EXPECT_EQ(bytes[463], 'c');
        EXPECT_EQ(bytes[464], test::Ramp(10, 1)[0]);
    }
}

TEST(CtsWriter, RefusesLayoutsItCannotWrite) {
    CCTSWriter writer;
    writer.SetVersion("0006");
    writer.SetEntrySize(11);
    writer.AddTable(CTS_CURVE, {}, Bytes({1}));
    EXPECT_TRUE(writer.Write(CtsByteOrder::Native).empty());
    writer.SetEntrySize(12);
    // One byte at 0xFFFFFFFF would end at 0x100000000, more than a 32-bit size can hold.
    writer.Table(0).offset = 0xFFFFFFFF;
    EXPECT_TRUE(writer.Write(CtsByteOrder::Native).empty());
}

}  // namespace
}  // namespace tvra
