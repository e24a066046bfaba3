/*
 * Checks the table set itself: reading an image into memory, laying out its entries, changing and
 * finding them, and writing it again. A set is held in native byte order whatever the file had,
 * and a flag remembers a swapped source so that writing can restore its order. Layout gives the
 * entries their offsets and lets equal data share its bytes, and the written image gets a check
 * word that brings its sum to 0xA55A. Most tests build a file with the fixture, load it, and
 * compare offsets or bytes worked out by hand. The later ones feed in damaged files and counts
 * larger than the data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "ucs_fixture.h"

namespace tvra::test {
namespace {

// A fixed clock is needed because the file's head carries a date, which the exact-image test
// compares.
class UcsTableSetTest : public FixedClockTest {};

TEST_F(UcsTableSetTest, LaysOutOneEntryAtTheFormatsOffsets) {
    struct Case {
        uint32_t alignBase, alignment, dataOffset, fileLength;
    };
    // With one entry, the 108-byte head is followed by 4 bytes of count and entry size, 32 for the
    // directory entry, two records of 64 and the 32-byte check block, so data can start at 304.
    // Base 2 with alignment 16 adds 14 bytes, because 318 + 2 is 320, a multiple of 16. With base
    // 16, 304 + 16 is a multiple already and a full 16 bytes are still added. Base 0 adds none.
    for (const Case& c : {Case{0, 0, 304, 314}, Case{2, 16, 318, 328}, Case{16, 16, 320, 330},
                          Case{0, 16, 304, 314}}) {
        UcsFixtureEntry entry = Table(5, {1}, Ramp(10, 3));
        entry.alignBase = c.alignBase;
        entry.alignment = c.alignment;
        UCSTableSet set = LoadedSet(UcsFixtureFile({entry}, 6, CtsByteOrder::Native));
        ASSERT_EQ(set.Count(), 1u) << c.alignBase << "/" << c.alignment;
        EXPECT_EQ(set.header->directoryOffset, 108);
        EXPECT_EQ(set.header->recordArrayOffset1, 144u);
        EXPECT_EQ(set.header->recordArrayOffset2, 208u);
        EXPECT_EQ(set.header->checkBlockOffset, 272u);
        EXPECT_EQ(set.directory.entries[0].offset, c.dataOffset);
        EXPECT_EQ(set.header->fileLength, c.fileLength);
        EXPECT_EQ(set.entryData[0].padding, c.dataOffset - 304);
    }
}

TEST_F(UcsTableSetTest, LayoutRefusesAnAlignmentNoTableNeeds) {
    UcsFixtureEntry entry = Table(5, {1}, Ramp(10, 3));
    entry.alignBase = 2;
    entry.alignment = 16;
    UCSTableSet set = LoadedSet(UcsFixtureFile({entry}, 6, CtsByteOrder::Native));
    ASSERT_EQ(set.Count(), 1u);
    // The expectation follows kUcsMaxAlignment, so a changed limit moves the border without
    // breaking the test. A limit is needed because the padding can grow as large as the alignment.
    for (const uint32_t alignment : {uint32_t{1} << 20, uint32_t{1} << 30}) {
        // Attributes are raw bytes, so the value is copied in rather than written through a cast
        // pointer.
        std::memcpy(set.entryAttributes[0].data() + kUcsAlignmentOffset, &alignment, 4);
        const uint32_t length = LayoutUCSTableSet(set);
        if (alignment <= kUcsMaxAlignment) {
            EXPECT_GT(length, 0u);
        } else {
            EXPECT_EQ(length, 0u);
        }
    }
}

TEST_F(UcsTableSetTest, IdenticalEntriesShareTheirBytesUnlessMarked) {
    // The value -1 marks no entry, 0 the first and 1 the second. A mark on either of the two equal
    // entries is enough to keep them apart.
    for (int marked = -1; marked <= 1; ++marked) {
        std::vector<UcsFixtureEntry> entries = {Table(5, {1}, Ramp(10, 3)), Table(6, {2}, Ramp(10, 3)),
                                                Table(7, {}, Ramp(10, 4))};
        if (marked >= 0) entries[marked].noShare = kUcsNoShareMark;
        UCSTableSet set = LoadedSet(UcsFixtureFile(entries, 6, CtsByteOrder::Native));
        ASSERT_EQ(set.Count(), 3u);
        // 144 bytes do not depend on the number of entries: head, count, entry size and check
        // block. Each entry adds 32 for the directory and twice 64 for its records, so three
        // entries put the first data at 624.
        const uint32_t first = 144 + 160 * 3;
        EXPECT_EQ(set.directory.entries[0].offset, first);
        if (marked < 0) {
            // The second entry points at the first one's bytes and records its index. The third
            // has the same length but other bytes, so it follows at 634, and the file ends at 644
            // instead of 654.
            EXPECT_EQ(set.directory.entries[1].offset, first);
            EXPECT_EQ(set.entryData[1].ownData, 0);
            EXPECT_EQ(set.entryData[1].sharedIndex, 0);
            EXPECT_EQ(set.directory.entries[2].offset, first + 10);
            EXPECT_EQ(set.header->fileLength, first + 20);
        } else {
            EXPECT_EQ(set.directory.entries[1].offset, first + 10) << marked;
            EXPECT_EQ(set.entryData[1].ownData, 1);
            EXPECT_EQ(set.header->fileLength, first + 30);
        }
        EXPECT_EQ(set.header->lowestTableId, 5u);
        EXPECT_EQ(set.header->highestTableId, 7u);
    }
}

// Shared bytes are converted by the first entry's id alone, so entries whose
// ids convert the data differently keep their own bytes.
TEST_F(UcsTableSetTest, EntriesShareOnlyBytesThatConvertAlike) {
    const std::vector<uint8_t> data = WordPayload({3, 2}, 3);
    for (CtsByteOrder order : {CtsByteOrder::Native, CtsByteOrder::Swapped}) {
        UCSTableSet set = LoadedSet(
            UcsFixtureFile({Table(1, {}, data), Table(5, {}, data), Table(1, {7}, data)}, 6, order));
        ASSERT_EQ(set.Count(), 3u);
        EXPECT_EQ(set.entryData[1].ownData, 1);
        // The third entry shares with the first although one that cannot share lies between them,
        // and although their keys differ.
        EXPECT_EQ(set.entryData[2].sharedIndex, 0);
        UCSTableSet again = LoadedSet(WrittenImage(set));
        ASSERT_EQ(again.Count(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(again.entryData[i].data, data) << i;
    }
}

// The written image of a two-entry set, byte for byte.
TEST_F(UcsTableSetTest, WritesTheExactImage) {
    UcsFixtureEntry a = Table(5, {1, 2}, Ramp(10, 3));
    a.name = "a";
    UcsFixtureEntry b = Table(6, {3}, Ramp(6, 9));
    b.name = "b";
    UCSTableSet set = LoadedSet(UcsFixtureFile({a, b}, 6, CtsByteOrder::Native));
    const std::vector<uint8_t> image = WrittenImage(set);

    // 112 + 2 * 32 puts the names at 176, two records of 64 put the attributes at 304 and the
    // check block at 432, and its 32 bytes put the data at 464. With 10 and 6 bytes of data the
    // file ends at 480. Bytes that are not set below must be zero in the image.
    std::vector<uint8_t> expected(480, 0);
    uint8_t* e = expected.data();
    StoreLe16(e, 0x5678);
    StoreLe16(e + 2, 108);
    StoreLe32(e + 4, 480);
    // Version, tag and set name lie next to each other, 4, 4 and 11 bytes, and are compared in one
    // piece.
    std::memcpy(e + 8, "0006tvrafixture set", 19);
    std::memcpy(e + 48, "2024/03/05,06:07:08", 19);
    StoreLe32(e + 68, 176);
    StoreLe32(e + 72, 304);
    StoreLe32(e + 76, 5);
    StoreLe32(e + 80, 6);
    StoreLe32(e + 96, 2);
    for (int k = 0; k < 4; ++k) e[100 + k] = static_cast<uint8_t>(0x10 + k);  // drawn at load
    StoreLe32(e + 104, 432);
    StoreLe16(e + 108, 2);
    StoreLe16(e + 110, 32);
    StoreLe32(e + 112, 5);
    e[116] = 1;
    e[117] = 2;
    StoreLe32(e + 136, 464);
    StoreLe32(e + 140, 10);
    StoreLe32(e + 144, 6);
    e[148] = 3;
    StoreLe32(e + 168, 474);
    StoreLe32(e + 172, 6);
    e[176] = 'a';
    e[240] = 'b';
    // The first two bytes of the block are the check word, so the filler begins at the third and
    // its values go on from there.
    for (int k = 2; k < 32; ++k) e[432 + k] = static_cast<uint8_t>(0x14 + k);  // drawn at writing
    const std::vector<uint8_t> dataA = Ramp(10, 3), dataB = Ramp(6, 9);
    std::copy(dataA.begin(), dataA.end(), e + 464);
    std::copy(dataB.begin(), dataB.end(), e + 474);
    uint32_t sum = 0;
    // The image is summed as big-endian 16-bit words while the check word is still zero, so this
    // has to come after every other store.
    for (size_t k = 0; k < expected.size(); k += 2) sum += expected[k] * 256u + expected[k + 1];
    // The word makes up the difference modulo 65536. A sum of 0x1A55B would give 0xFFFF, and
    // together they are 0x2A55A, whose low 16 bits are the target.
    StoreBe16(e + 432, (0xA55A - sum) & 0xFFFF);
    EXPECT_EQ(image, expected);
}

TEST_F(UcsTableSetTest, EveryWrittenImageSumsToTheTarget) {
    for (CtsByteOrder order : {CtsByteOrder::Native, CtsByteOrder::Swapped}) {
        // Odd lengths leave a last byte without a partner, and the image must reach the same sum
        // without being padded to an even size.
        for (size_t length : {9u, 10u, 11u, 19686u}) {
            UCSTableSet set =
                LoadedSet(UcsFixtureFile({Table(1, {}, WordPayload({4, 2}, 4)), Table(9, {}, Ramp(length, 1))}, 6, order));
            const std::vector<uint8_t> image = WrittenImage(set);
            ASSERT_FALSE(image.empty());
            EXPECT_EQ(image.size() % 2, length % 2);
            EXPECT_EQ(UcsImageSum(image), 0xA55A) << length;
        }
    }
}

TEST_F(UcsTableSetTest, ReadsVersionTwoAsVersionSix) {
    const std::vector<uint8_t> key = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
    UCSTableSet set = LoadedSet(UcsFixtureFile(
        {Table(5, key, Ramp(12, 1)), Table(6, key, Ramp(7, 2)), Table(30, {9}, Ramp(3, 3))}, 2,
        CtsByteOrder::Native));
    ASSERT_EQ(set.Count(), 3u);
    // The rest of the test goes through a written image, because a version 2 file is written back
    // with version 6 entries.
    EXPECT_EQ(set.header->directoryKind, 0u);
    UCSTableSet again = LoadedSet(WrittenImage(set));
    ASSERT_EQ(again.Count(), 3u);
    EXPECT_EQ(std::memcmp(again.header->version, "0006", 4), 0);
    EXPECT_EQ(again.directory.entrySize, 32);
    for (size_t i = 0; i < 2; ++i) {
        const uint8_t* stored = again.directory.Key(i);
        EXPECT_EQ(std::vector<uint8_t>(stored, stored + 8), key);
        // Version 2 keys have 8 bytes here, and the other 12 of the longer key must be zero, as a
        // zero in a stored key matches whatever is asked for.
        EXPECT_EQ(std::vector<uint8_t>(stored + 8, stored + 20), std::vector<uint8_t>(12, 0));
    }
    EXPECT_EQ(again.entryData[1].data, Ramp(7, 2));
    EXPECT_EQ(again.entryData[2].data, Ramp(3, 3));
}

TEST_F(UcsTableSetTest, SwappedFilesAreHeldNativeAndWrittenBackSwapped) {
    const std::vector<uint8_t> curve = WordPayload({3, 2}, 3);
    CtsParameterBlock head;
    head.count32A = 1;
    head.count16B = 2;
    head.count8A = 1;
    // One 32-bit value, two 16-bit values and one byte take 4 + 4 + 1 = 9 bytes, so the block has
    // a value of each width to convert.
    const std::vector<uint8_t> block = ParameterPayload(head, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    UcsFixtureEntry aligned = Table(7, {}, block);
    aligned.alignBase = 2;
    aligned.alignment = 16;
    const std::vector<UcsFixtureEntry> entries = {Table(1, {4}, curve), aligned};
    UCSTableSet native = LoadedSet(UcsFixtureFile(entries, 6, CtsByteOrder::Native));
    UCSTableSet swapped = LoadedSet(UcsFixtureFile(entries, 6, CtsByteOrder::Swapped));
    ASSERT_EQ(swapped.Count(), 2u);
    EXPECT_EQ(swapped.byteOrderFlag, 'V');
    EXPECT_EQ(swapped.entryData[0].data, curve);
    EXPECT_EQ(swapped.entryData[1].data, block);
    // Padding must come out alike in both byte orders, or the same set would have two layouts.
    EXPECT_EQ(swapped.directory.entries[1].offset, native.directory.entries[1].offset);

    const std::vector<uint8_t> image = WrittenImage(swapped);
    ASSERT_EQ(image.size(), native.header->fileLength);
    // The mark reads correctly as big-endian, so the head was swapped back as well as the data.
    EXPECT_EQ(LoadBe16(image.data()), 0x5678);
    EXPECT_EQ(UcsImageSum(image), 0xA55A);
    UCSTableSet again = LoadedSet(image);
    EXPECT_EQ(again.byteOrderFlag, 'V');
    EXPECT_EQ(again.entryData[0].data, curve);
    EXPECT_EQ(again.entryData[1].data, block);
    EXPECT_EQ(swapped.entryData[1].data, block) << "writing converts copies";
}

TEST_F(UcsTableSetTest, RefusesBadFiles) {
    const std::vector<uint8_t> good = UcsFixtureFile({Table(5, {}, Ramp(10, 1))}, 6, CtsByteOrder::Native);
    // Changes one field in a copy of the good file, so each patched case differs from it in a
    // single value.
    auto patched = [&](size_t offset, uint32_t value, size_t width) {
        std::vector<uint8_t> bytes = good;
        if (width == 2) StoreLe16(bytes.data() + offset, value);
        else StoreLe32(bytes.data() + offset, value);
        return bytes;
    };
    const size_t size = good.size();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The good file has 314 bytes. A record of 64 at 251, 10 bytes of data at 305 or 11 at 304
    // would all end at 315. The last two cases aim at 32-bit overflow: 0xFFFFFFFC + 10 wraps to 6
    // and 0xFFFFFFF0 + 64 to 48, which would pass a bounds check made in 32 bits.
    std::vector<Case> cases = {
        {"swapped version 2", UcsFixtureFile({Table(5, {}, Ramp(10, 1))}, 2, CtsByteOrder::Swapped)},
        {"108 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 108)},
        {"count 0", patched(108, 0, 2)},
        {"other tag", patched(12, 0x41525654, 4)},
        {"version 3", patched(8, 0x33303030, 4)},
        {"other mark", patched(0, 0x1234, 2)},
        {"directory one byte past", patched(108, 0xFFFF, 2)},
        {"names one byte past", patched(68, static_cast<uint32_t>(size - 63), 4)},
        {"attributes one byte past", patched(72, static_cast<uint32_t>(size - 63), 4)},
        {"data one byte past", patched(112 + 24, static_cast<uint32_t>(size - 9), 4)},
        {"length one byte past", patched(112 + 28, 11, 4)},
        {"offset near 2^32", patched(112 + 24, 0xFFFFFFFC, 4)},
        {"records near 2^32", patched(68, 0xFFFFFFF0, 4)},
    };
    for (const Case& c : cases) {
        UCSTableSet set;
        EXPECT_EQ(LoadUCSTableSetBuff(c.bytes.data(), set, c.bytes.size()), 0u) << c.what;
        // A refused file must leave the set empty, not half filled.
        EXPECT_EQ(set.Count(), 0u) << c.what;
    }
    UCSTableSet set;
    // The unpatched file loads and returns its length, so the refusals above come from the
    // patches.
    EXPECT_EQ(LoadUCSTableSetBuff(good.data(), set, good.size()), 314u);
    const std::string path = WriteBytes(TestFolder() / "set.ucs", good);
    UCSTableSet fromFile;
    EXPECT_EQ(LoadUCSTableSet(fromFile, path.c_str()), 314u);
    EXPECT_EQ(fromFile.entryData[0].data, Ramp(10, 1));
    EXPECT_EQ(LoadUCSTableSet(fromFile, (TestFolder() / "missing").c_str()), 0u);
    EXPECT_EQ(LoadUCSTableSet(fromFile, nullptr), 0u);
}

// Counts that name more than the entry holds convert the words it holds, in
// the file read and in the file written, and nothing outside the entry.
TEST_F(UcsTableSetTest, SwappedEntriesConvertTheWordsTheyHold) {
    CtsParameterBlock head;
    // The head claims 1000 values of 32 bits, but 5 bytes follow. One value fits, so 1, 2, 3, 4 is
    // stored as 4, 3, 2, 1 and the fifth byte stays as it is.
    head.count32A = 1000;
    const std::vector<uint8_t> block = ParameterPayload(head, Bytes({1, 2, 3, 4, 5}));
    const std::vector<uint8_t> lut = WordPayload({17, 4, 2}, 2);
    std::vector<uint8_t> storedBlock(28, 0);
    StoreBe32(storedBlock.data() + 4, 1000);
    const std::vector<uint8_t> blockData = Bytes({4, 3, 2, 1, 5});
    storedBlock.insert(storedBlock.end(), blockData.begin(), blockData.end());
    const std::vector<uint8_t> storedLut = Bytes({0, 17, 0, 4, 0, 2, 1, 2, 4, 3});
    const std::vector<uint8_t> file =
        UcsFixtureFile({Table(7, {}, block), Table(0, {}, lut)}, 6, CtsByteOrder::Swapped);
    const auto storedAt = [](const std::vector<uint8_t>& image, uint32_t offset, size_t length) {
        return std::vector<uint8_t>(image.begin() + offset, image.begin() + offset + length);
    };
    // The fixture's file is checked first, since loading it could otherwise hide a mistake made
    // the same way in both directions. Its data offsets are read as big-endian from the directory
    // entries at 112 and 144.
    EXPECT_EQ(storedAt(file, LoadBe32(file.data() + 112 + 24), block.size()), storedBlock);
    EXPECT_EQ(storedAt(file, LoadBe32(file.data() + 144 + 24), lut.size()), storedLut);

    UCSTableSet set = LoadedSet(file);
    ASSERT_EQ(set.Count(), 2u);
    EXPECT_EQ(set.entryData[0].data, block);
    EXPECT_EQ(set.entryData[1].data, lut);
    const std::vector<uint8_t> written = WrittenImage(set);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(storedAt(written, set.directory.entries[0].offset, block.size()), storedBlock);
    EXPECT_EQ(storedAt(written, set.directory.entries[1].offset, lut.size()), storedLut);
}

TEST_F(UcsTableSetTest, ReplacingRoundsUpAndMovesLaterEntries) {
    UCSTableSet set = LoadedSet(UcsFixtureFile(
        {Table(5, {}, Ramp(8, 1)), Table(6, {}, Ramp(4, 2)), Table(7, {}, Ramp(4, 2))}, 6, CtsByteOrder::Native));
    ASSERT_EQ(set.Count(), 3u);
    const std::vector<uint8_t> fresh = Ramp(19686, 5);
    const uint32_t first = 144 + 160 * 3;
    // 19686 bytes are rounded up to 19688 and the two extra bytes are zero. The function returns
    // the new file length, 624 + 19688 + 4 = 20316, where the last two entries count once because
    // they share their 4 bytes.
    EXPECT_EQ(ReplaceUCSEntryData(set, 0, fresh.data(), 19686), first + 19688 + 4);
    EXPECT_EQ(set.directory.entries[0].length, 19688u);
    EXPECT_EQ(set.entryData[0].data[19686], 0);
    EXPECT_EQ(set.entryData[0].data[19687], 0);
    EXPECT_EQ(set.directory.entries[1].offset, first + 19688);
    EXPECT_EQ(set.directory.entries[2].offset, first + 19688) << "still shares entry 1";
    // Index 3 is one past the last entry. It is refused with 0, like a replacement of no bytes.
    EXPECT_EQ(ReplaceUCSEntryData(set, 3, fresh.data(), 4), 0u);
    EXPECT_EQ(ReplaceUCSEntryData(set, 1, fresh.data(), 0), 0u);

    const uint32_t filler = LoadLe32(set.header->filler);
    const std::vector<CtsDirectoryEntry> before = set.directory.entries;
    // A new layout must confirm the offsets that the replacement worked out, though it draws a new
    // filler.
    EXPECT_EQ(LayoutUCSTableSet(set), first + 19688 + 4);
    EXPECT_NE(LoadLe32(set.header->filler), filler);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(set.directory.entries[i].offset, before[i].offset);
}

TEST_F(UcsTableSetTest, FindsEntriesByIdAndKey) {
    std::vector<uint8_t> longKey(24, 0);
    for (size_t k = 0; k < longKey.size(); ++k) longKey[k] = static_cast<uint8_t>(k + 1);
    std::vector<uint8_t> twenty(longKey.begin(), longKey.begin() + 20);
    UCSTableSet set = LoadedSet(UcsFixtureFile(
        {Table(5, {1, 2}, Ramp(4, 1)), Table(5, {1, 0, 3}, Ramp(4, 2)), Table(6, twenty, Ramp(4, 3))}, 6,
        CtsByteOrder::Native));
    const uint8_t k123[] = {1, 2, 3};
    const uint8_t k193[] = {1, 9, 3};
    const uint8_t k194[] = {1, 9, 4};
    struct Case {
        uint32_t id;
        const uint8_t* key;
        int32_t length;
        int32_t index;
    };
    // A zero in a stored key matches every byte, and the first match wins. So 1, 2, 3 finds entry
    // 0, though entry 1 would match too, while 1, 9, 3 fails on the 2 and finds entry 1. The
    // request 1, 9, 4 finds entry 1 when two bytes are compared and nothing when three are. Length
    // 0 accepts the first entry with the id, even with a null key.
    for (const Case& c : {Case{5, k123, 3, 0}, Case{5, k193, 3, 1}, Case{5, k194, 2, 1}, Case{5, k194, 3, -1},
                          Case{5, nullptr, 0, 0}, Case{5, nullptr, 3, -1}, Case{5, k194, 0, 0},
                          Case{6, longKey.data(), 24, 2}, Case{8, k123, 3, -1}}) {
        EXPECT_EQ(FindUCSEntry(set, c.id, c.key, c.length), c.index) << c.id << " " << c.length;
    }
    longKey[20] = 99;  // beyond the 20 compared bytes
    EXPECT_EQ(FindUCSEntry(set, 6, longKey.data(), 24), 2);
    uint32_t length = 0;
    // The pointer leads into the set's own data, not to a copy, so it must not be used after that
    // data is replaced or the set is gone.
    EXPECT_EQ(GetUCSEntryData(set, 2, &length), set.entryData[2].data.data());
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(GetUCSEntryData(set, 3, &length), nullptr);
}

}  // namespace
}  // namespace tvra::test
