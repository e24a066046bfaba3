/*
 * Writes colour-table files, opens them with CCTSDecoder and compares the fetched tables with the
 * payloads that went in. A test fills a CCTSWriter, Write stores the result in the test's own
 * folder, Open checks header and directory, and Fetch copies a table out and releases it. Damage
 * is done in the writer's records before writing or in the finished bytes at fixed offsets. Open
 * must succeed before a fetch can find anything. Expected payloads are in the reader's byte order,
 * so a swapped file passes only if the decoder converts it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "colour/cts_decoder.h"
#include "cts_fixture.h"

namespace tvra {
namespace {

using test::Bytes;
using test::SampleTables;
using test::SampleWriter;

// Native files carry the mark as this machine reads it, Swapped files carry it reversed. Tests
// that loop over both expect the same payloads from either, since conversion is the decoder's
// work.
constexpr CtsByteOrder kOrders[] = {CtsByteOrder::Native, CtsByteOrder::Swapped};

// Tables returned by GetTable belong to the caller and go back through ReleaseCtsTable, so the
// default deleter would not do. unique_ptr skips the deleter for a null pointer, which covers a
// missing table.
struct TableDeleter {
    void operator()(uint8_t* table) const { ReleaseCtsTable(table); }
};
using Table = std::unique_ptr<uint8_t, TableDeleter>;

// The table as a vector, or empty when it is missing.
std::vector<uint8_t> Fetch(CCTSDecoder& decoder, uint32_t id, const std::vector<uint8_t>& key,
                           CtsUsageRecord* usage = nullptr) {
    size_t length = 0;
    static const uint8_t kNoKey = 0;  // a key of length 0 still needs a pointer
    // The data() of an empty vector may be null, and a null key finds nothing whatever its length,
    // so kNoKey takes its place. With length 0 no key byte is compared and the first entry of the
    // id is found.
    Table table(decoder.GetTable(static_cast<int32_t>(id), key.empty() ? &kNoKey : key.data(),
                                 static_cast<int32_t>(key.size()), usage, &length));
    if (!table) return {};
    // The bytes are copied into the vector before `table` goes out of scope and releases the
    // original.
    return std::vector<uint8_t>(table.get(), table.get() + length);
}

// GoogleTest makes a new fixture for each test, so folder_ serves one test alone. Loops that write
// the same file name again replace the earlier file; their decoder is created inside the loop, so
// none is still open on the old one.
class CtsDecoderTest : public ::testing::Test {
   protected:
    // For files that are used as written. Tests that patch bytes call writer.Write themselves and
    // pass the result to the other overload.
    std::string Write(const std::string& name, const CCTSWriter& writer, CtsByteOrder order) {
        return test::WriteBytes(folder_ / name, writer.Write(order));
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        return test::WriteBytes(folder_ / name, bytes);
    }

    // TestFolder names the folder after the running test, which it takes from current_test_info().
    // This works in an initialiser because GoogleTest sets it before constructing the fixture;
    // with no test running the pointer is null.
    std::filesystem::path folder_ = test::TestFolder();
};

// The sample tables go through two versions and two byte orders, four files in all, and must come
// back byte for byte from each.
TEST_F(CtsDecoderTest, TwinFilesOfBothByteOrdersYieldTheSameTables) {
    for (const char* version : {"0002", "0006"}) {
        for (CtsByteOrder order : kOrders) {
            SCOPED_TRACE(std::string(version) + " " + test::OrderName(order));
            // The last version digit picks the entry size: 32 for "0006", 20 for "0002". An entry
            // has 12 fixed bytes and the rest is key, so the keys are 20 or 8 bytes wide.
            const uint16_t entrySize = version[3] == '6' ? 32 : 20;
            const std::string path = Write("twin.cts", SampleWriter(version, entrySize), order);
            CCTSDecoder decoder;
            CtsFileInfo info;
            ASSERT_EQ(decoder.Open(path.c_str(), nullptr, 0, &info, nullptr), 1);
            // storedMark keeps the mark as read from the file, without normalising it, so it still
            // tells the two files apart.
            EXPECT_EQ(decoder.Primary().storedMark,
                      order == CtsByteOrder::Native ? CTS_BYTE_ORDER_MARK : kCtsSwappedMark);
            // Both fields report the 7 that SampleWriter puts into the header's lowestTableId.
            EXPECT_EQ(info.lowestTableId, 7u);
            EXPECT_EQ(info.lowestTableIdCopy, 7u);
            EXPECT_STREQ(info.description, "v1.2(2014/08/06,12:00:00)");
            for (const test::SampleTable& table : SampleTables()) {
                EXPECT_EQ(Fetch(decoder, table.id, table.key), table.payload) << "id " << table.id;
            }
        }
    }
}

TEST_F(CtsDecoderTest, SwappedFileStoresNumbersInTheOtherOrder) {
    // A 16-bit LUT sample 0x0102 lies as 01 02 in the swapped file, 02 01 in
    // the native one; the key bytes lie alike in both.
    CCTSWriter writer;
    // Grid 1, one channel and two bytes a sample call for a single sample, so the payload is three
    // head words and one sample word, 8 bytes.
    writer.AddTable(CTS_LUT3D, Bytes({9, 8, 7}), test::WordPayload({1, 1, 2}, 1));
    const auto native = writer.Write(CtsByteOrder::Native);
    const auto swapped = writer.Write(CtsByteOrder::Swapped);
    ASSERT_EQ(native.size(), swapped.size());
    // The only payload lies at the very end of the file, so it can be found by counting 8 bytes
    // back.
    const size_t payload = native.size() - 8;
    EXPECT_EQ(std::vector<uint8_t>(native.begin() + payload, native.end()),
              Bytes({1, 0, 1, 0, 2, 0, 2, 1}));
    EXPECT_EQ(std::vector<uint8_t>(swapped.begin() + payload, swapped.end()),
              Bytes({0, 1, 0, 1, 0, 2, 1, 2}));
    // The first entry starts at 112, right after the 4-byte directory head. Four zero bytes come
    // first, then the key 9 8 7, padded with zeros to the 8 key bytes of a 20-byte entry.
    EXPECT_EQ(std::vector<uint8_t>(swapped.begin() + 112, swapped.begin() + 124),
              Bytes({0, 0, 0, 0, 9, 8, 7, 0, 0, 0, 0, 0}));
    // The directory head at 108 is two 16-bit numbers, the count 1 and the entry size 20, high
    // byte first in the swapped file.
    EXPECT_EQ(std::vector<uint8_t>(swapped.begin() + 108, swapped.begin() + 112),
              Bytes({0, 1, 0, 20}));
}

TEST_F(CtsDecoderTest, VersionOneReadsItsDirectoryAt84) {
    for (CtsByteOrder order : kOrders) {
        SCOPED_TRACE(test::OrderName(order));
        CCTSWriter writer;
        writer.SetVersion("0001");
        writer.Header().directoryOffset = 108;  // stored, but not where version 1 looks
        writer.AddTable(CTS_PRINT_CURVE, Bytes({1, 2, 3, 4}), SampleTables()[3].payload);
        const auto bytes = writer.Write(order);
        // The count is a 16-bit 1 at offset 84, so its low byte lies at 84 in the native file and
        // at 85 in the swapped one.
        EXPECT_EQ(bytes[84 + (order == CtsByteOrder::Native ? 0 : 1)], 1);  // the count
        const std::string path = Write("v1.cts", bytes);
        CCTSDecoder decoder;
        ASSERT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 1);
        EXPECT_EQ(decoder.Primary().version, 1);
        EXPECT_EQ(Fetch(decoder, CTS_PRINT_CURVE, Bytes({1, 2, 3, 4})), SampleTables()[3].payload);
    }
}

// The writer is told 32, yet for version 2 the decoder must step through the directory by 20. The
// table fetched is the ninth entry: with steps of 32 it would be sought 8 x 12 = 96 bytes too far
// on.
TEST_F(CtsDecoderTest, VersionTwoUsesTwentyByteEntriesWhateverIsStored) {
    const std::string path = Write("v2.cts", SampleWriter("0002", 32), CtsByteOrder::Swapped);
    CCTSDecoder decoder;
    ASSERT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(decoder.Primary().directory.entrySize, 20);
    EXPECT_EQ(Fetch(decoder, CTS_IEM_PARAMS, Bytes({3, 3})), SampleTables()[8].payload);
}

TEST_F(CtsDecoderTest, EntriesWithoutKeyBytesMatchAnyKey) {
    for (CtsByteOrder order : kOrders) {
        CCTSWriter writer;
        writer.SetVersion("0006");
        // The fixed part of an entry takes 12 bytes, so this size leaves a key width of 0. Nothing
        // is left to compare and the id alone decides, which is why the request 7 7 7 matches.
        writer.SetEntrySize(12);
        writer.AddTable(CTS_PRINT_CURVE, {}, Bytes({1, 2, 3}));
        const std::string path = Write("keyless.cts", writer, order);
        CCTSDecoder decoder;
        ASSERT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 1);
        EXPECT_EQ(Fetch(decoder, CTS_PRINT_CURVE, Bytes({7, 7, 7})), Bytes({1, 2, 3}))
            << test::OrderName(order);
    }
}

// Each case overwrites one header field of a good file: the length at 4, the version at 8, the tag
// at 12 or the directory kind at 96. With one field wrong at a time, a refusal can be traced to
// it.
TEST_F(CtsDecoderTest, RefusesBadHeaders) {
    const auto good = SampleWriter().Write(CtsByteOrder::Native);
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> shortLength(4);
    // A file must be exactly as long as its header says, so a claim that is one byte short is
    // enough for a refusal.
    StoreCtsU32(shortLength.data(), static_cast<uint32_t>(good.size() - 1), CtsByteOrder::Native);
    // The version text is read as a number that must come out above 0: "abcd" and "0000" give 0,
    // "-2" gives a negative number.
    const Case cases[] = {
        {"tag", 12, Bytes({'t', 'v', 'r', 'x'})},
        {"version abcd", 8, Bytes({'a', 'b', 'c', 'd'})},
        {"version 0000", 8, Bytes({'0', '0', '0', '0'})},
        {"negative version", 8, Bytes({'-', '2', 0, 0})},
        {"length one short", 4, shortLength},
        {"directory kind 3", 96, Bytes({3, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        auto bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.at);
        const std::string path = Write("bad.cts", bytes);
        CCTSDecoder decoder;
        EXPECT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 0) << c.what;
        // After a refused Open the decoder can still be called; a fetch simply finds nothing.
        EXPECT_TRUE(Fetch(decoder, CTS_CURVE, {}).empty()) << c.what;
    }
    // A header alone, or less.
    for (size_t size : {size_t{0}, size_t{50}, size_t{108}}) {
        auto bytes = std::vector<uint8_t>(good.begin(), good.begin() + size);
        // Makes the claimed length equal the real one, so that the length check alone cannot
        // explain the refusal. 50 and 108 fit in byte 4, byte 5 is cleared below, and the upper
        // two bytes are already 0 because the sample file is shorter than 65536 bytes.
        if (size >= 8) bytes[4] = static_cast<uint8_t>(size);
        if (size >= 8) bytes[5] = 0;
        const std::string path = Write("short.cts", bytes);
        CCTSDecoder decoder;
        EXPECT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 0) << size;
    }
    CCTSDecoder decoder;
    EXPECT_EQ(decoder.Open(nullptr, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(decoder.Open("", nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(decoder.Open((folder_ / "none.cts").c_str(), nullptr, 0, nullptr, nullptr), 0);
}

// One bad directory field refuses the whole file, unlike a bad range in a single entry, which
// costs only that table.
TEST_F(CtsDecoderTest, DamagedDirectoriesAreRefused) {
    struct Case {
        const char* what;
        const char* version;
        uint16_t entrySize;
        uint16_t directoryOffset;
        int patchCountTo;  // -1: the count as written
    };
    // The file written here is tiny, so none of these directories fits: 65535 entries of 32 bytes
    // need 2097120 bytes, 32767 entries of 20 bytes need 655340, and offset 0xFFF0 is 65520.
    const Case cases[] = {
        {"entry size below 12", "0006", 11, 108, -1},
        {"directory offset past the end", "0006", 32, 0xFFF0, -1},
        {"huge count", "0006", 32, 108, 0xFFFF},
        {"huge count, version 2", "0002", 20, 108, 0x7FFF},
    };
    for (const Case& c : cases) {
        for (CtsByteOrder order : kOrders) {
            CCTSWriter writer;
            writer.SetVersion(c.version);
            // The writer gets a usable size, and the stored field is patched to 11 afterwards.
            // Below 12 bytes an entry has no room for its fixed part.
            writer.SetEntrySize(c.entrySize < 12 ? 32 : c.entrySize);
            writer.AddTable(CTS_CURVE, {}, test::WordPayload({2, 1}, 1));
            auto bytes = writer.Write(order);
            // The patches below write through bytes.data() at fixed offsets, so an empty result
            // has to end the test here.
            ASSERT_FALSE(bytes.empty());
            // Stores in the file's own order, so the decoder reads the intended number from either
            // file. Offset 2 is the header's directory offset, 108 the entry count and 110 the
            // entry size.
            auto put16 = [&](size_t at, uint16_t value) { StoreCtsU16(bytes.data() + at, value, order); };
            if (c.entrySize < 12) put16(110, c.entrySize);
            if (c.patchCountTo >= 0) put16(108, static_cast<uint16_t>(c.patchCountTo));
            put16(2, c.directoryOffset);
            const std::string path = Write("dir.cts", bytes);
            CCTSDecoder decoder;
            EXPECT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 0)
                << c.what << " " << test::OrderName(order);
        }
    }
}

// Each entry has its own non-zero key byte, so a request can reach only its own entry and no
// neighbour can answer for a bad one. Open still succeeds: a bad range loses a table, not the
// file.
TEST_F(CtsDecoderTest, PayloadsOutsideTheFileAreMissing) {
    for (CtsByteOrder order : kOrders) {
        SCOPED_TRACE(test::OrderName(order));
        CCTSWriter writer;
        // Two head words and two samples make 8 bytes. That is why a stored length of 9 on the
        // last payload reaches past the end.
        const auto payload = test::WordPayload({2, 2}, 2);
        writer.AddTable(CTS_CURVE, Bytes({1}), payload);
        writer.AddTable(CTS_CURVE, Bytes({2}), payload);
        writer.Table(1).storedOffset = 0x100000;  // past the end
        writer.AddTable(CTS_CURVE, Bytes({3}), payload);
        writer.Table(2).storedOffset = 0xFFFFFFF0;  // offset + length wraps in 32 bits
        // In 32 bits 0xFFFFFFF0 + 0x20 is 0x10, which would look like a range inside the file, so
        // the bounds check must not rest on that sum.
        writer.Table(2).storedLength = 0x20;
        writer.AddTable(CTS_CURVE, Bytes({4}), payload);
        writer.Table(3).storedOffset = 0;  // no payload
        writer.AddTable(CTS_CURVE, Bytes({5}), payload);
        // A length of 0 counts as missing too, even with a good offset.
        writer.Table(4).storedLength = 0;
        writer.AddTable(CTS_CURVE, Bytes({6}), payload);
        writer.Table(5).storedLength = 9;  // one byte past the end of the file
        const auto bytes = writer.Write(order);
        const std::string path = Write("outside.cts", bytes);
        CCTSDecoder decoder;
        ASSERT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 1);
        CtsUsageRecord usage;
        EXPECT_EQ(Fetch(decoder, CTS_CURVE, Bytes({1}), &usage), payload);
        for (int key = 2; key <= 6; ++key) {
            EXPECT_TRUE(Fetch(decoder, CTS_CURVE, Bytes({key}), &usage).empty()) << key;
        }
        EXPECT_EQ(usage.count, 1);  // missing tables are not recorded
    }
}

TEST_F(CtsDecoderTest, AnyMarkButTheNativeOneMeansSwapped) {
    // Marked 0x1234: every number is read reversed, except that the length
    // check reverses the length only for the exact mark 0x7856.
    auto bytes = SampleWriter().Write(CtsByteOrder::Swapped);
    bytes[0] = 0x34;
    bytes[1] = 0x12;
    StoreCtsU32(bytes.data() + 4, static_cast<uint32_t>(bytes.size()), CtsByteOrder::Native);
    const std::string path = Write("odd-mark.cts", bytes);
    CCTSDecoder decoder;
    ASSERT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 1);
    for (const test::SampleTable& table : SampleTables()) {
        EXPECT_EQ(Fetch(decoder, table.id, table.key), table.payload) << "id " << table.id;
    }
    // With the length stored reversed, as the other order writes it, the
    // length check fails.
    StoreCtsU32(bytes.data() + 4, static_cast<uint32_t>(bytes.size()), CtsByteOrder::Swapped);
    const std::string refused = Write("odd-mark-refused.cts", bytes);
    EXPECT_EQ(decoder.Open(refused.c_str(), nullptr, 0, nullptr, nullptr), 0);
}

TEST_F(CtsDecoderTest, TruncatedFilesAreRefusedOrLoseTheTablesPastTheirEnd) {
    for (CtsByteOrder order : kOrders) {
        SCOPED_TRACE(test::OrderName(order));
        const auto whole = SampleWriter().Write(order);
        // The last sample table is 28 bytes long and ends the file, so the cut leaves 8 bytes of
        // it and touches no other table.
        auto cut = std::vector<uint8_t>(whole.begin(), whole.end() - 20);
        const std::string refused = Write("cut.cts", cut);
        CCTSDecoder decoder;
        EXPECT_EQ(decoder.Open(refused.c_str(), nullptr, 0, nullptr, nullptr), 0);
        // The length made to fit the cut: only the last table reached past it.
        StoreCtsU32(cut.data() + 4, static_cast<uint32_t>(cut.size()), order);
        const std::string path = Write("cut-fitted.cts", cut);
        ASSERT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 1);
        const auto samples = SampleTables();
        for (size_t i = 0; i + 1 < samples.size(); ++i) {
            EXPECT_EQ(Fetch(decoder, samples[i].id, samples[i].key), samples[i].payload) << i;
        }
        // The 8 bytes that remain are not handed out: a table comes whole or not at all.
        EXPECT_TRUE(Fetch(decoder, samples.back().id, samples.back().key).empty());
    }
}

TEST_F(CtsDecoderTest, FileShortenedAfterOpenGivesMissingTables) {
    const std::string path = Write("shrink.cts", SampleWriter(), CtsByteOrder::Native);
    CCTSDecoder decoder;
    ASSERT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 1);
    // The payload is read when it is asked for, so a cut made after Open shows up as a missing
    // table. 200 lies inside the directory, which runs to 108 + 4 + 10 x 20 = 312, so no payload
    // is left.
    std::filesystem::resize_file(path, 200);
    EXPECT_TRUE(Fetch(decoder, CTS_FINEEDGE_GRAY, Bytes({2})).empty());
}

// For an image the length in the header is the limit; it may be smaller than the size handed over,
// but not larger. A file is held to more: there the two must be equal.
TEST_F(CtsDecoderTest, MemoryImageIsReadWithinItsOwnLength) {
    for (CtsByteOrder order : kOrders) {
        SCOPED_TRACE(test::OrderName(order));
        auto image = SampleWriter().Write(order);
        CCTSDecoder decoder;
        ASSERT_EQ(decoder.Open(nullptr, image.data(), image.size(), nullptr, nullptr), 1);
        for (const test::SampleTable& table : SampleTables()) {
            EXPECT_EQ(Fetch(decoder, table.id, table.key), table.payload) << "id " << table.id;
        }
        // Handed over with fewer bytes than its header claims: refused.
        EXPECT_EQ(decoder.Open(nullptr, image.data(), image.size() - 1, nullptr, nullptr), 0);
        // With a header claiming less than the tables need: those are missing.
        auto shortImage = image;
        StoreCtsU32(shortImage.data() + 4, static_cast<uint32_t>(image.size() - 1), order);
        ASSERT_EQ(decoder.Open(nullptr, shortImage.data(), shortImage.size(), nullptr, nullptr), 1);
        EXPECT_TRUE(Fetch(decoder, SampleTables().back().id, SampleTables().back().key).empty());
        // Tables that end within the claimed length are still served.
        EXPECT_EQ(Fetch(decoder, CTS_CURVE, {}), SampleTables()[1].payload);
    }
}

TEST_F(CtsDecoderTest, RefusedImageFallsBackToTheFile) {
    CCTSWriter fileWriter;
    // Smaller than the curve in the sample image, so the payload fetched tells which source was
    // opened.
    fileWriter.AddTable(CTS_CURVE, {}, test::WordPayload({1, 1}, 1));
    const std::string path = Write("fallback.cts", fileWriter, CtsByteOrder::Native);
    auto image = SampleWriter().Write(CtsByteOrder::Native);
    // Byte 12 is the first of the tag, so "tvra" becomes "xvra" and the image is refused.
    image[12] = 'x';
    CCTSDecoder decoder;
    ASSERT_EQ(decoder.Open(path.c_str(), image.data(), image.size(), nullptr, nullptr), 1);
    EXPECT_EQ(Fetch(decoder, CTS_CURVE, {}), test::WordPayload({1, 1}, 1));
    // A valid image wins over the file, and brings no override file.
    image[12] = 't';
    ASSERT_EQ(decoder.Open(path.c_str(), image.data(), image.size(), nullptr, path.c_str()), 1);
    EXPECT_EQ(Fetch(decoder, CTS_CURVE, {}), SampleTables()[1].payload);
    EXPECT_FALSE(decoder.HasOverride());
}

TEST_F(CtsDecoderTest, NullKeyFindsNothingAndEmptyKeyFindsTheFirstOfTheId) {
    CCTSWriter writer;
    writer.AddTable(CTS_PRINT_CURVE, Bytes({1, 2}), Bytes({1}));
    // A zero key byte in an entry matches any byte of the request. So 9 3 finds this entry by its
    // second byte, 9 4 finds neither, and 1 2 is answered by the entry before it.
    writer.AddTable(CTS_PRINT_CURVE, Bytes({0, 3}), Bytes({2}));
    const std::string path = Write("keys.cts", writer, CtsByteOrder::Native);
    CCTSDecoder decoder;
    ASSERT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 1);
    EXPECT_EQ(decoder.GetTable(CTS_PRINT_CURVE, nullptr, 2, nullptr), nullptr);
    EXPECT_EQ(Fetch(decoder, CTS_PRINT_CURVE, {}), Bytes({1}));
    EXPECT_EQ(Fetch(decoder, CTS_PRINT_CURVE, Bytes({1, 2})), Bytes({1}));
    EXPECT_EQ(Fetch(decoder, CTS_PRINT_CURVE, Bytes({9, 3})), Bytes({2}));
    EXPECT_TRUE(Fetch(decoder, CTS_PRINT_CURVE, Bytes({9, 4})).empty());
}

TEST_F(CtsDecoderTest, RecordsAtMost48Reads) {
    CCTSWriter writer;
    writer.AddTable(CTS_CURVE, {}, Bytes({1}));
    writer.AddTable(CTS_PRINT_CURVE, {}, Bytes({2}));
    const std::string path = Write("usage.cts", writer, CtsByteOrder::Native);
    CCTSDecoder decoder;
    ASSERT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr), 1);
    CtsUsageRecord usage;
    // Even reads take entry 2 and odd reads entry 1, so the record must run 2, 1, 2, 1 and so on;
    // the numbers are directory positions counted from 1. The 49th read meets a full record: it
    // returns its table but is not recorded.
    for (int read = 0; read < 49; ++read) {
        EXPECT_EQ(Fetch(decoder, read % 2 ? CTS_CURVE : CTS_PRINT_CURVE, {}, &usage).size(), 1u);
    }
    EXPECT_EQ(usage.count, CTS_USAGE_MAX);
    for (int i = 0; i < CTS_USAGE_MAX; ++i) EXPECT_EQ(usage.entries[i], i % 2 ? 1 : 2) << i;
    // A count out of range is left alone.
    usage.count = -1;
    // The count says where the next number goes, so with -1 nothing may be stored. The table is
    // returned all the same.
    EXPECT_EQ(Fetch(decoder, CTS_CURVE, {}, &usage).size(), 1u);
    EXPECT_EQ(usage.count, -1);
}

// Adds a colour-table file and an override that fit each other: both have 32-byte entries, so
// their keys are equally wide and can be compared in full.
class CtsOverrideTest : public CtsDecoderTest {
   protected:
    // A colour-table file of version 6 with two curves and a LUT.
    std::string Primary(CtsByteOrder order) {
        // The two curves differ only in the fourth key byte. The order of the AddTable calls
        // matters, because the usage checks expect these tables as entries 1, 2 and 3.
        CCTSWriter writer;
        writer.SetVersion("0006");
        writer.SetEntrySize(32);
        writer.AddTable(CTS_PRINT_CURVE, Bytes({1, 2, 3, 1}), Bytes({10, 11}));
        writer.AddTable(CTS_PRINT_CURVE, Bytes({1, 2, 3, 2}), Bytes({20, 21}));
        writer.AddTable(CTS_LUT3D, {}, test::WordPayload({1, 1, 2}, 1));
        return Write("primary.cts", writer, order);
    }
    // A user-colour-table file: version 6, kind 2, 32-byte entries.
    CCTSWriter Override() {
        // Returned without tables, so that a test can add its own and still change the header
        // before writing.
        CCTSWriter writer;
        writer.SetVersion("0006");
        writer.SetEntrySize(32);
        writer.Header().directoryKind = 2;
        return writer;
    }
};

// The colour-table file decides which tables exist; the override file only supplies other bytes
// for them.
TEST_F(CtsOverrideTest, ReplacesOnlyTablesWithTheSameIdAndKey) {
    for (CtsByteOrder primaryOrder : kOrders) {
        for (CtsByteOrder overrideOrder : kOrders) {
            SCOPED_TRACE(std::string(test::OrderName(primaryOrder)) + " primary, " +
                         test::OrderName(overrideOrder) + " override");
            const std::string primary = Primary(primaryOrder);
            CCTSWriter writer = Override();
            writer.AddTable(CTS_PRINT_CURVE, Bytes({1, 2, 3, 2}), Bytes({99}));
            // Grid 2 with one channel has 2 x 2 x 2 = 8 samples, which makes 22 bytes against the
            // 8 of the primary's LUT: a replacement may have another length.
            writer.AddTable(CTS_LUT3D, {}, test::WordPayload({2, 1, 2}, 8));
            writer.AddTable(CTS_CURVE, {}, Bytes({1, 2, 3, 4, 5}));  // not in the primary file
            const std::string override = Write("override.cts", writer, overrideOrder);

            CCTSDecoder decoder;
            ASSERT_EQ(decoder.Open(primary.c_str(), nullptr, 0, nullptr, override.c_str()), 1);
            ASSERT_TRUE(decoder.HasOverride());
            CtsUsageRecord usage;
            EXPECT_EQ(Fetch(decoder, CTS_PRINT_CURVE, Bytes({1, 2, 3, 1}), &usage), Bytes({10, 11}));
            EXPECT_EQ(Fetch(decoder, CTS_PRINT_CURVE, Bytes({1, 2, 3, 2}), &usage), Bytes({99}));
            // Each payload is converted by the mark of the file it came from.
            EXPECT_EQ(Fetch(decoder, CTS_LUT3D, {}, &usage), test::WordPayload({2, 1, 2}, 8));
            EXPECT_TRUE(Fetch(decoder, CTS_CURVE, {}, &usage).empty());
            // The usage names the colour-table file's entries.
            EXPECT_EQ(usage.count, 3);
            EXPECT_EQ(usage.entries[0], 1);
            // In the override file this curve is entry 1, so the 2 shows that the position was
            // taken from the primary file.
            EXPECT_EQ(usage.entries[1], 2);
            EXPECT_EQ(usage.entries[2], 3);
        }
    }
}

TEST_F(CtsOverrideTest, IgnoresEntriesThatDifferInAKeyByte) {
    const std::string primary = Primary(CtsByteOrder::Native);
    CCTSWriter writer = Override();
    // Matches the request by its wildcard, but its key is not the primary's.
    writer.AddTable(CTS_PRINT_CURVE, Bytes({1, 2, 0, 2}), Bytes({99}));
    const std::string override = Write("override.cts", writer, CtsByteOrder::Native);
    CCTSDecoder decoder;
    ASSERT_EQ(decoder.Open(primary.c_str(), nullptr, 0, nullptr, override.c_str()), 1);
    CtsUsageRecord usage;
    // A zero byte is a wildcard only towards a request. Between the two files keys are compared
    // byte for byte, and 1 2 0 2 is not 1 2 3 2, so the primary's own payload comes back.
    EXPECT_EQ(Fetch(decoder, CTS_PRINT_CURVE, Bytes({1, 2, 3, 2}), &usage), Bytes({20, 21}));
    EXPECT_EQ(usage.count, 1);
    EXPECT_EQ(usage.entries[0], 2);
}

// None of these override files makes Open fail; the colour-table file is served as if no override
// had been named.
TEST_F(CtsOverrideTest, IgnoresOverrideFilesThatDoNotFit) {
    const std::string primary = Primary(CtsByteOrder::Native);
    struct Case {
        const char* what;
        uint32_t kind;
        const char* version;
        uint16_t entrySize;
        // The expected HasOverride() result. A file can be open and still contribute nothing.
        bool opens;
    };
    // The version 2 file does open, but its entries hold 8 key bytes against 20 in the primary, so
    // its table is not used.
    const Case cases[] = {
        {"directory kind 0", 0, "0006", 32, false},
        {"directory kind 1", 1, "0006", 32, false},
        {"other entry size", 2, "0002", 20, true},
        {"bad tag", 2, "0006", 32, false},
    };
    for (const Case& c : cases) {
        CCTSWriter writer = Override();
        writer.Header().directoryKind = c.kind;
        writer.SetVersion(c.version);
        writer.SetEntrySize(c.entrySize);
        writer.AddTable(CTS_PRINT_CURVE, Bytes({1, 2, 3, 2}), Bytes({99}));
        auto bytes = writer.Write(CtsByteOrder::Native);
        // The case is picked by the text of `what`, so rewording that label would leave its tag
        // intact.
        if (std::string(c.what) == "bad tag") bytes[13] = 'V';
        const std::string override = Write("override.cts", bytes);
        CCTSDecoder decoder;
        ASSERT_EQ(decoder.Open(primary.c_str(), nullptr, 0, nullptr, override.c_str()), 1) << c.what;
        EXPECT_EQ(decoder.HasOverride(), c.opens) << c.what;
        EXPECT_EQ(Fetch(decoder, CTS_PRINT_CURVE, Bytes({1, 2, 3, 2})), Bytes({20, 21})) << c.what;
    }
    CCTSDecoder decoder;
    EXPECT_EQ(decoder.Open(primary.c_str(), nullptr, 0, nullptr, (folder_ / "none").c_str()), 1);
    EXPECT_FALSE(decoder.HasOverride());
}

TEST_F(CtsDecoderTest, ClosingForgetsEverything) {
    const std::string path = Write("close.cts", SampleWriter(), CtsByteOrder::Native);
    CCTSDecoder decoder;
    ASSERT_EQ(decoder.Open(path.c_str(), nullptr, 0, nullptr, path.c_str()), 1);
    // Closing is repeatable: the second call has nothing left to close and still returns 1.
    EXPECT_EQ(decoder.ClosePrimary(), 1);
    EXPECT_EQ(decoder.ClosePrimary(), 1);
    EXPECT_EQ(decoder.CloseOverride(), 1);
    EXPECT_TRUE(Fetch(decoder, CTS_CURVE, {}).empty());
    // 0 is no version that Open accepts, so it marks a decoder with no file.
    EXPECT_EQ(decoder.Primary().version, 0);
}

}  // namespace
}  // namespace tvra
