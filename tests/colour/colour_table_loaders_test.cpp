/*
 * Exercises the colour-table loaders without a table file: a fake source hands back payloads built
 * in code, and the tests check what the loaders make of them. Two tests go through a request that
 * joins the source, a table id and two keys; they cover the size check of record arrays and the
 * key bytes a record changes. The last test gives raw table blocks to the reader and passes each
 * result to two fill functions in turn on one slot.
 */
#include "colour/colour_table_loaders.h"

#include <gtest/gtest.h>

#include <map>

#include "colour/builtin_colour_tables.h"
#include "colour_table_fixtures.h"
#include "interface/conversion_options.h"

namespace tvra {
namespace {

// Hands out one payload per id and remembers the keys it was asked with.
class FakeTables final : public CtsTableSource {
public:
    std::map<uint32_t, std::vector<uint8_t>> payloads;
    std::vector<std::pair<uint32_t, TableKey>> asked;

    // The lookup goes by id alone, so one payload answers any key. The request is noted before the
    // lookup, so ids without a payload, which get an empty vector, are noted too. A key shorter
    // than kTableKeyLength is padded with zeros.
    std::vector<uint8_t> Fetch(uint32_t id, const uint8_t* key, int32_t keyLength, CtsUsageRecord*) override {
        TableKey k{};
        std::copy(key, key + std::min(keyLength, kTableKeyLength), k.begin());
        asked.emplace_back(id, k);
        const auto it = payloads.find(id);
        return it != payloads.end() ? it->second : std::vector<uint8_t>{};
    }
};

// The count is stored little-endian in the first two of four bytes, and the records follow. Count
// 3 with 8-byte records gives 4 + 24 = 28 data bytes; one extra byte makes 29, which no longer
// matches the count.
std::vector<uint8_t> RecordArray(uint32_t count, size_t recordBytes, size_t extra, uint8_t fill) {
    std::vector<uint8_t> data = {uint8_t(count), uint8_t(count >> 8), 0, 0};
    data.resize(4 + count * recordBytes + extra, fill);
    return test::ParameterBlockPayload(data);
}

TEST(ColourTableLoaders, RecordArraysAreReadOnlyWhenTheirSizeIsExact) {
    FakeTables tables;
    TableKey key{}, fallback{};
    CtsTableRequest request{&tables, 5, &key, &fallback, kTableKeyLength};
    const struct {
        uint32_t count;
        size_t extra;
        int32_t level;
        bool found;
    } cases[] = {
        {3, 0, 1, true}, {3, 0, 2, true}, {3, 0, 3, false}, {3, 0, 0, false}, {3, 1, 1, false}, {1, 0, 1, false},
    };
    // With three records, levels 1 and 2 are found and levels 0 and 3 refused. A single record is
    // refused at level 1 although its size is exact.
    for (const auto& c : cases) {
        tables.payloads[32] = RecordArray(c.count, 8, c.extra, 0x42);
        const auto params = ReadBlackOptionParams(c.level, request);
        EXPECT_EQ(params.has_value(), c.found) << c.count << " " << c.extra << " " << c.level;
        if (params) {
            EXPECT_EQ((*params)[0], 0x42);
        }
    }
    request.tableId = 100000;  // emulation tables have no records
    // The last case of the loop left a one-record payload, which is refused anyway. With a payload
    // that level 1 accepts, only the table id can cause the refusal.
    tables.payloads[32] = RecordArray(3, 8, 0, 0x42);
    EXPECT_FALSE(ReadBlackOptionParams(1, request).has_value());
}

TEST(ColourTableLoaders, DocumentTypeRecordChangesTheKeyOfTheTableLookup) {
    FakeTables tables;
    std::vector<uint8_t> data = {3, 0, 0, 0};
    for (int r = 0; r < 3; ++r) {
        std::vector<uint8_t> record(32, 0);
        record[10] = static_cast<uint8_t>(0x60 + r);  // lutKeyByte
        record[12] = 1;                               // objectKeyEnable
        record[14] = 0x70, record[16] = 0x71, record[18] = 0x72;
        data.insert(data.end(), record.begin(), record.end());
    }
    tables.payloads[31] = test::ParameterBlockPayload(data);
    ConversionOptions options;
    // Selects the record whose lutKeyByte is 0x60 + 2 = 0x62. Object type 1 then selects 0x71, the
    // second of the three object bytes.
    options.docType = 2;
    TableKey key{}, fallback{};
    key[kKeyRgbColor] = 1;
    key[kKeyObjectType] = 1;
    CtsTableRequest request{&tables, 5, &key, &fallback, kTableKeyLength};
    LutSlot slot;
    EXPECT_EQ(LoadCmykLut(slot, options, &request), 1);
    bool askedForTable = false;
    for (const auto& [id, asked] : tables.asked) {
        if (id != 5) continue;
        askedForTable = true;
        EXPECT_EQ(asked[kKeyRgbColor], 0x62);
        EXPECT_EQ(asked[kKeyObjectType], 0x71);
    }
    // Without this flag the loop would also pass if table 5 had never been requested.
    EXPECT_TRUE(askedForTable);
    EXPECT_EQ(key[kKeyRgbColor], 1) << "the key is restored";
    EXPECT_EQ(key[kKeyObjectType], 1);
    EXPECT_TRUE(slot.IsStandardCmyk()) << "no table found: the built-in one";
}

// The block's words against its bytes: samples only when all the words
// declare are there, whatever the words (16 bits each, so their product
// can pass 64 bits).
TEST(ColourTableLoaders, TableBlocksAreCheckedAgainstTheirBytes) {
    // The three words are little-endian, and samples counts bytes: 17 * 17 * 17 nodes with four
    // one-byte channels need 19652 of them.
    const auto words = [](uint16_t grid, uint16_t channels, uint16_t sampleBytes, size_t samples) {
        std::vector<uint8_t> b = {uint8_t(grid), uint8_t(grid >> 8), uint8_t(channels), uint8_t(channels >> 8),
                                  uint8_t(sampleBytes), uint8_t(sampleBytes >> 8)};
        b.resize(6 + samples, 0x11);
        return b;
    };
    const struct {
        std::vector<uint8_t> bytes;
        bool read;
        bool holdsCmyk;
        bool holdsPreview = false;
    } cases[] = {
        {words(17, 4, 1, kCmykLutBytes), true, true},
        {words(17, 4, 2, 2 * kCmykLutBytes), true, true},
        {words(17, 4, 2, 2 * kCmykLutBytes - 1), false, false},
        {words(17, 4, 1, kCmykLutBytes + 5), true, true},  // trailing bytes are not samples
        {words(17, 4, 0, 0), true, false},
        {words(17, 4, 3, 3 * kCmykLutBytes), true, false},
        {words(17, 3, 1, kCmykLutBytes), true, false, true},
        {words(65535, 65535, 2, 64), false, false},
        {words(65535, 65535, 0, 0), true, false},
        {words(0, 0, 1, 0), true, false},
        {{17, 0, 4, 0, 1}, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto block = ReadLut3dBlock(cases[i].bytes);
        EXPECT_EQ(block.has_value(), cases[i].read) << i;
        if (!block) continue;
        EXPECT_EQ(block->Holds(17, 4), cases[i].holdsCmyk) << i;
        LutSlot slot;
        EXPECT_EQ(FillCmykLut(block, slot), 1) << i;
        ASSERT_TRUE(slot.HasData()) << i;
        const bool keptDefault = std::equal(DefaultCmykTable().begin(), DefaultCmykTable().end(), slot.data.get());
        EXPECT_EQ(keptDefault, !cases[i].holdsCmyk) << i;
        // The slot still holds the CMYK table from the fill above, so a refused preview fill must
        // also empty it.
        EXPECT_EQ(FillRgbPreviewLut(block, slot), cases[i].holdsPreview ? 1 : 0) << i;
        EXPECT_EQ(slot.HasData(), cases[i].holdsPreview) << i;
    }
}

}  // namespace
}  // namespace tvra
