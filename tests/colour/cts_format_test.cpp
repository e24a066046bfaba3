/*
 * Checks the byte-level helpers of the colour-table format in memory: payload conversion, header
 * check and coding, entry lookup, description text and parameter-block sizes. Most tests walk a
 * list of cases and name the failing one. Payloads are converted in place and then back again,
 * under two sets of rules: a colour-table file has its samples converted only if all of them are
 * present, a user-colour-table file has those converted that are there. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/cts_format.h"
#include "cts_fixture.h"

namespace tvra {
namespace {

using test::Bytes;

// Payloads as a file of the other byte order stores them, and as the reader
// must see them: from a colour-table file, and from a user-colour-table file
// (`user`; empty where it reads the same).
struct SwapCase {
    const char* what;
    // Selects the payload layout, since the bytes do not say themselves how they are built.
    uint32_t id;
    std::vector<uint8_t> stored;
    std::vector<uint8_t> native;
    std::vector<uint8_t> user = {};
};

// A word of two 0xAB bytes reads the same in both orders, so these cases show what happens to the
// first word at a given size without listing thousands of bytes.
std::vector<uint8_t> Filled(std::vector<uint8_t> head, size_t length) {
    head.resize(length, 0xAB);
    return head;
}

std::vector<SwapCase> SwapCases() {
    // Seven 32-bit numbers, 28 bytes, high byte first. The first is 0x01020304, which makes a
    // reversal visible. The three ones among the counts ask for one 32-bit value, one 16-bit value
    // and one byte: 4 + 2 + 1 = 7 bytes of data.
    const auto paramHead = Bytes({1, 2, 3, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0});
    const auto paramHeadNative = Bytes({4, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    // Takes both vectors by value, so the shared heads are unchanged for the next case.
    auto with = [](std::vector<uint8_t> head, std::vector<uint8_t> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // In the first LUT case grid 1, two channels and two bytes a sample need 4 bytes after the
    // 6-byte head. With only 2 there, a colour-table file gets just its head converted, a user
    // table its one sample too. A head with nothing after it stays as it is in a colour-table
    // file. Gray and edge tables go by total size: 28 bytes are converted but not 27, 17050 but
    // not 17049, while a user table has its first word converted at either size.
    return {
        {"lut with 16-bit samples", CTS_LUT3D, Bytes({0, 1, 0, 2, 0, 2, 0x12, 0x34, 0x56, 0x78}),
         Bytes({1, 0, 2, 0, 2, 0, 0x34, 0x12, 0x78, 0x56})},
        {"lut two bytes short keeps its samples", CTS_LUT3D, Bytes({0, 1, 0, 2, 0, 2, 0x12, 0x34}),
         Bytes({1, 0, 2, 0, 2, 0, 0x12, 0x34}), Bytes({1, 0, 2, 0, 2, 0, 0x34, 0x12})},
        {"lut with byte samples", CTS_LUT3D, Bytes({0, 1, 0, 2, 0, 1, 0x12, 0x34}),
         Bytes({1, 0, 2, 0, 1, 0, 0x12, 0x34})},
        {"lut head alone stays", CTS_LUT3D, Bytes({0, 1, 0, 2, 0, 2}), Bytes({0, 1, 0, 2, 0, 2}),
         Bytes({1, 0, 2, 0, 2, 0})},
        {"lut cut inside its head", CTS_LUT3D, Bytes({0, 1, 0, 2, 0}), Bytes({0, 1, 0, 2, 0})},
        {"curve with 16-bit samples", CTS_CURVE, Bytes({0, 2, 0, 2, 0xAB, 0xCD, 0xEF, 0x01}),
         Bytes({2, 0, 2, 0, 0xCD, 0xAB, 0x01, 0xEF})},
        {"curve with byte samples", CTS_CURVE, Bytes({0, 2, 0, 1, 0xAB, 0xCD}),
         Bytes({2, 0, 1, 0, 0xAB, 0xCD})},
        {"byte table: head only", CTS_BYTETABLE, Bytes({0, 2, 0, 1, 0xAA, 0xBB}),
         Bytes({2, 0, 1, 0, 0xAA, 0xBB})},
        {"byte table head alone", CTS_BYTETABLE, Bytes({0, 2, 0, 1}), Bytes({0, 2, 0, 1}), Bytes({2, 0, 1, 0})},
        {"curve head alone", CTS_CURVE, Bytes({0, 2, 0, 2}), Bytes({0, 2, 0, 2}), Bytes({2, 0, 2, 0})},
        {"curve one sample short", CTS_CURVE, Bytes({0, 2, 0, 2, 0xAB, 0xCD}), Bytes({2, 0, 2, 0, 0xAB, 0xCD}),
         Bytes({2, 0, 2, 0, 0xCD, 0xAB})},
        {"gray conversion above 27 bytes", CTS_GRAY_CONVERSION, Filled(Bytes({0, 1}), 28),
         Filled(Bytes({1, 0}), 28)},
        {"gray conversion of 27 bytes stays", CTS_GRAY_CONVERSION, Filled(Bytes({0, 1}), 27),
         Filled(Bytes({0, 1}), 27), Filled(Bytes({1, 0}), 27)},
        {"gray conversion word alone", CTS_GRAY_CONVERSION, Bytes({0, 1}), Bytes({0, 1}), Bytes({1, 0})},
        {"gray conversion of one byte", CTS_GRAY_CONVERSION, Bytes({1}), Bytes({1})},
        {"gray edge table above 17049 bytes", CTS_FINEEDGE_GRAY, Filled(Bytes({0, 1}), 17050),
         Filled(Bytes({1, 0}), 17050)},
        {"gray edge table of 17049 bytes stays", CTS_FINEEDGE_GRAY, Filled(Bytes({0, 1}), 17049),
         Filled(Bytes({0, 1}), 17049), Filled(Bytes({1, 0}), 17049)},
        {"colour edge table of 3 bytes", CTS_FINEEDGE_KCMY, Bytes({0, 1, 2}), Bytes({0, 1, 2}), Bytes({1, 0, 2})},
        {"colour edge table above 201481 bytes", CTS_FINEEDGE_KCMY, Filled(Bytes({0, 1}), 201482),
         Filled(Bytes({1, 0}), 201482)},
        {"parameter block: 32-bit and 16-bit arrays, bytes kept", CTS_PRINT_LUT,
         with(paramHead, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77})),
         with(paramHeadNative, Bytes({0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x77}))},
        {"parameter block short of its data: head only", CTS_PRINT_LUT,
         with(paramHead, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66})),
         with(paramHeadNative, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66})),
         with(paramHeadNative, Bytes({0x44, 0x33, 0x22, 0x11, 0x66, 0x55}))},
        {"parameter block cut inside a 32-bit value", CTS_PRINT_LUT, with(paramHead, Bytes({0x11, 0x22, 0x33})),
         with(paramHeadNative, Bytes({0x11, 0x22, 0x33}))},
        {"parameter head alone stays", CTS_PRINT_LUT, paramHead, paramHead, paramHeadNative},
        {"parameter block cut inside its head", CTS_PRINT_LUT, Bytes({0, 0, 0, 1, 0, 0}), Bytes({0, 0, 0, 1, 0, 0})},
    };
}

// The two directions meet the counts in different states: from the file they must be reversed
// before they are used, to the file they must be used before they are reversed.
TEST(CtsFormat, SwapsEachPayloadKindByItsId) {
    for (const SwapCase& c : SwapCases()) {
        for (CtsPayloadRules rules : {CtsPayloadRules::ColourTableFile, CtsPayloadRules::UserTableFile}) {
            const bool user = rules == CtsPayloadRules::UserTableFile;
            const std::vector<uint8_t>& native = user && !c.user.empty() ? c.user : c.native;
            // A copy, because SwapCtsTable works in place and c.stored is needed again for the way
            // back.
            std::vector<uint8_t> bytes = c.stored;
            SwapCtsTable(bytes.data(), c.id, bytes.size(), CtsSwapDirection::FromFile, rules);
            EXPECT_EQ(bytes, native) << c.what << (user ? " (user table)" : "");
            // Starts from the result of the first call, so a part that was left alone then must be
            // left alone again.
            SwapCtsTable(bytes.data(), c.id, bytes.size(), CtsSwapDirection::ToFile, rules);
            EXPECT_EQ(bytes, c.stored) << c.what << (user ? " (user table)" : "") << " (back to the file)";
        }
    }
}

TEST(CtsFormat, HugeCountsInAPayloadConvertNothingBeyondIt) {
    // Grid 65535 and 65535 channels, and parameter counts of 2^32 - 1.
    // A user-colour-table file converts the samples that are there.
    for (CtsPayloadRules rules : {CtsPayloadRules::ColourTableFile, CtsPayloadRules::UserTableFile}) {
        const bool user = rules == CtsPayloadRules::UserTableFile;
        // The head asks for 65535^3 x 65535 x 2 bytes, more than 64 bits can hold, so a wrapped
        // product must not pass for a size that fits. Only two samples are really there.
        std::vector<uint8_t> lut = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 1, 2, 3, 4});
        SwapCtsTable(lut.data(), CTS_LUT3D, lut.size(), CtsSwapDirection::FromFile, rules);
        EXPECT_EQ(lut, user ? Bytes({0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 2, 1, 4, 3})
                            : Bytes({0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 1, 2, 3, 4}));
        // 28 bytes of head and 13 of data: three whole 32-bit values and one byte over. 0xFF reads
        // the same reversed, so the different last byte is what would show a swap running past the
        // last whole value.
        std::vector<uint8_t> block(41, 0xFF);
        block[40] = 0x5A;
        SwapCtsTable(block.data(), CTS_DOCTYPE_RECORDS, block.size(), CtsSwapDirection::FromFile, rules);
        EXPECT_EQ(block[40], 0x5A) << "no part of a word";
        block.pop_back();
        EXPECT_EQ(block, std::vector<uint8_t>(40, 0xFF));
    }
}

// Encodes a header alone, so `length` is only a claim and may be wrong on purpose. Tag and version
// are copied as four bytes each without a NUL, so both must supply at least four.
std::vector<uint8_t> StoredHeader(const char* tag, const char version[4], uint32_t length,
                                  CtsByteOrder order = CtsByteOrder::Native) {
    CtsFileHeader header;
    header.byteOrderMark = CTS_BYTE_ORDER_MARK;
    header.fileLength = length;
    std::memcpy(header.tag, tag, 4);
    std::memcpy(header.version, version, 4);
    std::vector<uint8_t> bytes(kCtsHeaderSize);
    EncodeCtsHeader(header, order, bytes.data());
    return bytes;
}

TEST(CtsFormat, HeaderCheckReadsTagLengthAndVersion) {
    struct Case {
        const char* tag;
        // Not a C string: four digits leave no room for a NUL, so the cases use braces and the
        // failure message passes the length 4.
        const char version[4];
        uint32_t length;
        int32_t expected;
    };
    // The version is read as decimal text: a leading space is skipped and a NUL ends it, so " 12"
    // gives 12. "0000" gives 0, which is also the result for a refusal. The tag is case-sensitive,
    // and the claimed length must be exactly the 500 passed in.
    const Case cases[] = {
        {"tvra", {'0', '0', '0', '6'}, 500, 6},
        {"tvra", {'6', 0, 0, 0}, 500, 6},
        {"tvra", {'0', '0', '0', '1'}, 500, 1},
        {"tvra", {' ', '1', '2', 0}, 500, 12},
        {"tvra", {'a', 'b', 'c', 'd'}, 500, 0},
        {"tvra", {'0', '0', '0', '0'}, 500, 0},
        {"tvra", {0, 0, 0, 0}, 500, 0},
        {"tvrb", {'0', '0', '0', '2'}, 500, 0},
        {"TVRA", {'0', '0', '0', '2'}, 500, 0},
        {"tvra", {'0', '0', '0', '2'}, 499, 0},
    };
    for (const Case& c : cases) {
        const auto header = StoredHeader(c.tag, c.version, c.length);
        EXPECT_EQ(CheckCtsHeader(header.data(), 500), c.expected)
            << c.tag << " " << std::string(c.version, 4) << " " << c.length;
    }
    // The other byte order: the length is read reversed.
    const auto swapped = StoredHeader("tvra", "0006", 500, CtsByteOrder::Swapped);
    // The mark 0x5678 lies as 56 78 in the swapped header, and as 78 56 in a native little-endian
    // one.
    EXPECT_EQ(swapped[0], 0x56);
    EXPECT_EQ(swapped[1], 0x78);
    EXPECT_EQ(CheckCtsHeader(swapped.data(), 500), 6);
}

TEST(CtsFormat, HeaderRoundTripsInBothOrders) {
    CtsFileHeader header;
    header.byteOrderMark = CTS_BYTE_ORDER_MARK;
    header.directoryOffset = 108;
    header.fileLength = 0x01020304;
    std::memcpy(header.version, "0006", 4);
    std::memcpy(header.tag, "tvra", 4);
    std::memcpy(header.name, "a b c", 5);
    std::memcpy(header.timeStamp, "2014/08/06,12:00:00", 19);
    // The numbers are all different, so two fields exchanged in encoding or decoding would show.
    header.recordArrayOffset1 = 11;
    header.recordArrayOffset2 = 12;
    header.lowestTableId = 13;
    header.highestTableId = 14;
    header.reserved[2] = 15;
    header.directoryKind = 2;
    std::memcpy(header.filler, "\x01\x02\x03\x04", 4);
    header.checkBlockOffset = 16;
    for (CtsByteOrder order : {CtsByteOrder::Native, CtsByteOrder::Swapped}) {
        uint8_t bytes[kCtsHeaderSize];
        EncodeCtsHeader(header, order, bytes);
        const CtsFileHeader back = DecodeCtsHeader(bytes, order);
        // Compares the whole structs as raw memory, so a field set above but left out of the
        // coding fails here.
        EXPECT_EQ(std::memcmp(&back, &header, sizeof header), 0) << test::OrderName(order);
        // Fields of single bytes never move.
        EXPECT_EQ(std::memcmp(bytes + 12, "tvra", 4), 0);
        EXPECT_EQ(std::memcmp(bytes + 100, "\x01\x02\x03\x04", 4), 0);
    }
    uint8_t bytes[kCtsHeaderSize];
    EncodeCtsHeader(header, CtsByteOrder::Swapped, bytes);
    // 0x01020304 has four different bytes, so finding 1 2 3 4 at offset 4 fixes both the place and
    // the order of the length.
    EXPECT_EQ(std::vector<uint8_t>(bytes + 4, bytes + 8), Bytes({1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint8_t>(bytes + 96, bytes + 100), Bytes({0, 0, 0, 2}));
}

TEST(CtsFormat, FindsEntriesWithWildcardKeys) {
    CtsDirectory directory;
    directory.entrySize = 20;  // 8 key bytes
    directory.entries = {{6, 200, 4}, {6, 300, 4}, {7, 400, 4}, {6, 500, 4}};
    // The keys lie end to end, 8 bytes for each entry, so the key of entry i starts at 8 x i and
    // must follow the order of `entries`.
    directory.keys = Bytes({5, 1, 1, 0, 0, 0, 0, 0,   // id 6: first byte 5
                            0, 2, 0, 0, 0, 0, 0, 0,   // id 6: any first byte, second 2
                            0, 0, 0, 0, 0, 0, 0, 0,   // id 7: matches everything
                            0, 0, 0, 0, 0, 0, 0, 0}); // id 6: matches everything
    struct Case {
        uint32_t id;
        std::vector<uint8_t> key;
        // Kept apart from the size of `key`, so a case can pass 0 or a negative length with a
        // valid pointer.
        int32_t keyLength;
        int32_t expected;
    };
    // The first match in directory order wins. 9 2 7 fails entry 0 at its first byte and takes
    // entry 1, whose zeros accept the 9 and the 7. 9 9 9 goes on to entry 3, past entry 2, whose
    // key would match but whose id is 7.
    const Case cases[] = {
        {6, Bytes({5, 1, 1}), 3, 0},
        {6, Bytes({9, 2, 7}), 3, 1},
        {6, Bytes({5, 2, 7}), 3, 1},
        {6, Bytes({9, 9, 9}), 3, 3},
        {6, Bytes({9, 9, 9}), 0, 0},   // length 0 compares nothing
        {6, Bytes({9, 9, 9}), -4, 0},  // nor does a negative length
        {7, Bytes({1, 2, 3}), 3, 2},
        {8, Bytes({0, 0, 0}), 3, -1},
        // Longer keys compare only the entry's width.
        {6, Bytes({5, 1, 1, 0, 0, 0, 0, 0, 9, 9, 9}), 11, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindCtsEntry(&directory, c.id, c.key.data(), c.keyLength), c.expected)
            << "id " << c.id << " key length " << c.keyLength;
    }
    // A null key fails even with length 0, where a valid pointer finds entry 0. Results count from
    // 0, and -1 means no match.
    EXPECT_EQ(FindCtsEntry(&directory, 6, nullptr, 0), -1);
    EXPECT_EQ(FindCtsEntry(nullptr, 6, cases[0].key.data(), 3), -1);
}

TEST(CtsFormat, DescriptionTakesTheNamesThirdWordAndTheTimeStamp) {
    struct Case {
        const char* name;
        const char* timeStamp;
        int32_t capacity;
        const char* expected;
    };
    // The third word is taken only when it is the last, so two words or four leave nothing before
    // the parenthesis. Bytes 01, 02 and 7F are dropped. The capacity includes the NUL: 3 has room
    // for "(X" and 1 for no text. The literal is split after \x7F because the hex escape would
    // otherwise take in the 2.
    const Case cases[] = {
        {"A B C", "2014/08/06,12:00:00", 256, "C(2014/08/06,12:00:00)"},
        {"A B", "2014/08/06,12:00:00", 256, "(2014/08/06,12:00:00)"},
        {"A B C D", "2014/08/06,12:00:00", 256, "(2014/08/06,12:00:00)"},
        {"A B \x01V\x7F" "2", "t\x02s", 256, "V2(ts)"},
        {"A B", "X", 3, "(X"},
        {"A B C", "X", 1, ""},
        {"A B C", "X", 2, "C"},
        {"tv colour v1.2", "", 8, "v1.2()"},
        {"", "", 256, "()"},
    };
    for (const Case& c : cases) {
        CtsFileHeader header;
        // Copies the text without its NUL, so the expected results rely on the rest of the field
        // being zero.
        std::memcpy(header.name, c.name, std::strlen(c.name));
        std::memcpy(header.timeStamp, c.timeStamp, std::strlen(c.timeStamp));
        char text[256];
        // With '#' in every place, a missing terminator would show up in the string comparison.
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(MakeCtsDescription(text, c.capacity, header), 1);
        EXPECT_STREQ(text, c.expected) << c.name << " / " << c.timeStamp << " / " << c.capacity;
    }
    // Full fields without a NUL: the name's 32 and the time stamp's 20 bytes.
    CtsFileHeader full;
    // Six bytes up to the third word and 26 in it fill all 32, so reading must stop at the end of
    // the field.
    std::memcpy(full.name, "ab cd efghijklmnopqrstuvwxyz0123", 32);
    std::memset(full.timeStamp, 'T', 20);
    char text[256];
    EXPECT_EQ(MakeCtsDescription(text, 256, full), 1);
    EXPECT_EQ(std::string(text), "efghijklmnopqrstuvwxyz0123(" + std::string(20, 'T') + ")");
    EXPECT_EQ(MakeCtsDescription(nullptr, 256, full), 0);
    EXPECT_EQ(MakeCtsDescription(text, 0, full), 0);
}

TEST(CtsFormat, ParameterBlockDataSizeCountsEveryArray) {
    CtsParameterBlock head;
    head.count32A = 1;
    head.count32B = 2;
    head.count16A = 3;
    head.count16B = 4;
    head.count8A = 5;
    head.count8B = 6;
    // 12 + 14 + 11 = 37 bytes. FitsIn takes the payload size with the 28-byte head included, so 65
    // is the smallest that fits.
    EXPECT_EQ(head.DataSize(), 4u * 3 + 2u * 7 + 11);
    EXPECT_TRUE(head.FitsIn(28 + 37));
    EXPECT_FALSE(head.FitsIn(28 + 36));
    // In 32 bits the size would wrap: 4 x (0xFFFFFFFF + 2) becomes 4, and 4 + 14 + 11 = 29 would
    // seem to fit. The true size is above 2^34, too much even for a payload of 2^32 bytes.
    head.count32A = 0xFFFFFFFF;
    EXPECT_FALSE(head.FitsIn(size_t{1} << 32));
}

}  // namespace
}  // namespace tvra
