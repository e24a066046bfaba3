// The table-building operations through the exports: one adjusted table,
// new sets of adjusted base tables with their record and preview, the
// tables of an id range, and the record of every adjustment kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ucs_build_fixture.h"
#include "ucs_fixture.h"
#include "usercolour/ucs_operations.h"

namespace tvra::test {
namespace {

// The set a building operation hands out, or an empty one.
UCSTableSet RunToSet(UcsHandle& handle, UCSRequest& request, int32_t* length = nullptr) {
    UCSResult result{0, nullptr};
    const int32_t returned = handle.Run(request, result);
    if (length != nullptr) *length = returned;
    // The length is handed back before this return, so a caller can tell a refused run from a
    // loaded set even though it gets an empty set.
    if (returned < 1) return {};
    EXPECT_EQ(returned, result.size);
    const auto* data = static_cast<const uint8_t*>(result.data);
    // The bytes are copied out of the result before they are loaded, sized by result.size, which
    // the check above holds equal to the returned length.
    return LoadedSet(std::vector<uint8_t>(data, data + result.size));
}

std::vector<uint8_t> EntryBytes(const UCSTableSet& set, size_t index) { return set.entryData[index].data; }

// The adjusted table inside a stored entry, after its 34 (or, without the
// head, 6) bytes.
std::vector<uint8_t> StoredTable(const UCSTableSet& set, size_t index, size_t head = 34) {
    // The 34 bytes are the 28-byte parameter-block head and the 6-byte {17, 4, sampleBytes}
    // prefix. Without the head only the prefix is left. Reading stops after kUccmTableBytes
    // because a stored entry may end in padding.
    const std::vector<uint8_t>& data = set.entryData[index].data;
    return {data.begin() + head, data.begin() + head + kUccmTableBytes};
}

// Keys differ in their first byte only, the one that decides here whether an entry of the right id
// belongs to the request.
std::vector<uint8_t> KeyOf(uint8_t first) {
    std::vector<uint8_t> key(20, 0);
    key[0] = first;
    return key;
}

class UcsBuildTest : public FixedClockTest {};

// This operation returns 1 on success and puts the length in result.size, unlike the set-building
// ones, whose return value is the length. That is why RunToSet is not used here.
TEST_F(UcsBuildTest, ApplyHandsOutTheAdjustedTable) {
    const std::vector<uint8_t> table = RandomTable(31);
    UcsHandle handle("APPLYUCCMTABLE", "", "");
    // Values {0, 4} scale black ink by 0/4 and move none of it into the colours, so the black
    // levels all become 255. A table passed through unadjusted would therefore fail the
    // comparison.
    BuildRequest kind9(9, 11, {0, 4}, 0);
    // Words 21 to 23 carry the source table for this operation, so this call replaces the
    // three-channel preview that the constructor put there.
    kind9.SetTable(table.data(), 4);
    UCSResult result{0, nullptr};
    ASSERT_EQ(handle.Run(kind9.request, result), 1);
    ASSERT_EQ(result.size, static_cast<int32_t>(kUccmTableBytes));
    const auto* adjusted = static_cast<const uint8_t*>(result.data);
    EXPECT_EQ(std::vector<uint8_t>(adjusted, adjusted + kUccmTableBytes), Adjusted(table, kind9.request));

    // The same result goes through all the refused runs below, so the one pointer comparison at
    // the end shows whether one of them replaced it.
    const UCSResult before = result;
    // Each row departs in one respect from the accepted form of 17 grid points, 4 channels, 1-byte
    // samples and kind 9. In the last row the vector sits in word 11 while kind 2 reads word 1,
    // which stays null.
    const struct {
        const char* what;
        uint16_t grid, channels, sampleBytes;
        int32_t kind;
    } refused[] = {
        {"3 channels", 17, 3, 1, 9}, {"9 grid points", 9, 4, 1, 9}, {"16-bit", 17, 4, 2, 9},
        {"kind 12", 17, 4, 1, 12},   {"kind 2 without its vector", 17, 4, 1, 2},
    };
    for (const auto& c : refused) {
        BuildRequest request(c.kind, 11, {4, 4}, 0);
        request.SetTable(table.data(), c.channels, c.grid, c.sampleBytes);
        EXPECT_EQ(handle.Run(request.request, result), 0) << c.what;
    }
    BuildRequest noTable(9, 11, {4, 4}, 0);
    noTable.SetTable(nullptr, 4);
    EXPECT_EQ(handle.Run(noTable.request, result), 0);
    EXPECT_EQ(result.data, before.data);
}

// Three base tables of id 5 for the request (key byte 0 = 0), two of them
// alike, and two keyed ones that are left out.
TEST_F(UcsBuildTest, MakeUcsAdjustsEveryBaseTable) {
    const std::vector<uint8_t> a = RandomTable(32), b = RandomTable(33);
    const std::vector<UcsFixtureEntry> entries = {
        Table(5, KeyOf(0), LutPayload(a)),    Table(5, KeyOf(1), LutPayload(b)), Table(5, KeyOf(0), LutPayload(b)),
        Table(6, KeyOf(0), Ramp(256, 0)),     Table(5, KeyOf(0), LutPayload(b)), Table(5, KeyOf(1), LutPayload(a)),
    };
    // The file and the in-memory image hold the same bytes, so both operations must give the same
    // set whichever source they read.
    const std::vector<uint8_t> image = UcsFixtureFile(entries, 6, CtsByteOrder::Native);
    const std::string path = WriteBytes(TestFolder() / "base5.cts", image);
    BuildRequest request(2, 1, {3, 1, 0, 0}, 5);
    for (const char* operation : {"MAKEUCS", "MAKEUCS_BUFF"}) {
        SCOPED_TRACE(operation);
        request.SetImage(image);
        UcsHandle handle(operation, path, "");
        int32_t length = 0;
        const UCSTableSet set = RunToSet(handle, request.request, &length);
        // Five entries are the three adjusted tables, in file order, plus one record and one
        // preview.
        ASSERT_EQ(set.Count(), 5u);
        EXPECT_EQ(set.header->fileLength, static_cast<uint32_t>(length));
        EXPECT_EQ(set.header->directoryKind, 2u);
        EXPECT_STREQ(set.header->name, "adjusted set");
        // The lowest and highest ids cover the base tables only; the record (101) and the preview
        // (100) do not widen the range.
        EXPECT_EQ(set.header->lowestTableId, 5u);
        EXPECT_EQ(set.header->highestTableId, 5u);
        const uint32_t ids[] = {5, 5, 5, 101, 100};
        // Lengths are rounded up to a multiple of 4. A table takes 34 + 19,652 = 19,686 bytes,
        // stored as 19,688; the preview takes 34 + 14,739 = 14,773, stored as 14,776. The record
        // is 331 words of 4 bytes, 1,324 in all.
        const uint32_t lengths[] = {19688, 19688, 19688, 1324, 14776};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(set.directory.entries[i].id, ids[i]);
            EXPECT_EQ(set.directory.entries[i].length, lengths[i]);
        }
        // The second and third tables both come from b, so their adjusted bytes are equal. Each
        // keeps its own directory entry, but both entries point at one copy of the data.
        EXPECT_EQ(set.directory.entries[1].offset, set.directory.entries[2].offset) << "alike tables share bytes";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(set.entryNames[3].data())), "UCCM");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(set.entryNames[4].data())), "preview");
        // The stored head, then the adjusted table.
        const std::vector<uint8_t> stored = EntryBytes(set, 0);
        const std::vector<uint8_t> payload = LutPayload(a);
        EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 34),
                  std::vector<uint8_t>(payload.begin(), payload.begin() + 34));
        EXPECT_EQ(StoredTable(set, 0), Adjusted(a, request.request));
        EXPECT_EQ(StoredTable(set, 1), Adjusted(b, request.request));
        // The preview is stored as the request gave it, without the adjustment. Byte 30 is the low
        // byte of the channel count, which follows the 28-byte head and the 2-byte grid size.
        const std::vector<uint8_t> preview = EntryBytes(set, 4);
        EXPECT_EQ(std::vector<uint8_t>(preview.begin() + 34, preview.begin() + 34 + kPreviewBytes), request.preview);
        EXPECT_EQ(preview[30], 3) << "three channels";
    }
}

// Base id 0 stores the tables without the head; each base table is read by
// its own form, the 16-bit ones by their high bytes, and one too short for
// its samples gives a zero table.
TEST_F(UcsBuildTest, MakeUcsReadsEveryBaseFormAndStoresTheRequestedOne) {
    const std::vector<uint8_t> a = RandomTable(34), b = RandomTable(35), c = RandomTable(36);
    // Dropping a single byte is enough to make the table too short for its samples; the levels
    // that are present are not used.
    std::vector<uint8_t> shortTable = LutPayload(c);
    shortTable.resize(shortTable.size() - 1);
    const std::vector<UcsFixtureEntry> entries = {
        Table(0, KeyOf(0), LutPayload(a, 1, false)),
        Table(5, KeyOf(0), LutPayload(b, 2)),
        Table(5, KeyOf(0), shortTable),
    };
    const std::vector<uint8_t> image = UcsFixtureFile(entries, 6, CtsByteOrder::Native);
    const std::vector<uint8_t> zero(kUccmTableBytes, 0);
    for (int32_t baseId : {0, 5}) {
        SCOPED_TRACE(baseId);
        // Values {4, 4} are neutral for kind 9, so the stored tables show how each base form was
        // read, with no effect of the adjustment. All three entries are taken for either base id,
        // 0 or 5, and the requested id decides only the form they are stored in.
        BuildRequest request(9, 11, {4, 4}, baseId);
        request.SetImage(image);
        UcsHandle handle("MAKEUCS_BUFF", "", "");
        const UCSTableSet set = RunToSet(handle, request.request);
        ASSERT_EQ(set.Count(), 5u);
        const size_t head = baseId == 0 ? 6 : 34;
        // Without the head an entry is 6 + 19,652 = 19,658 bytes, rounded up to 19,660.
        EXPECT_EQ(set.directory.entries[0].length, baseId == 0 ? 19660u : 19688u);
        EXPECT_EQ(StoredTable(set, 0, head), a);
        EXPECT_EQ(StoredTable(set, 1, head), b) << "high bytes";
        EXPECT_EQ(StoredTable(set, 2, head), Adjusted(zero, request.request));
    }
}

TEST_F(UcsBuildTest, MakeUcsNamesTheSetAndRecordsOnlyWhatItCanBuild) {
    const std::vector<uint8_t> a = RandomTable(37);
    const std::vector<uint8_t> image = UcsFixtureFile({Table(5, KeyOf(0), LutPayload(a))}, 6, CtsByteOrder::Native);
    UcsHandle handle("MAKEUCS_BUFF", "", "");
    BuildRequest named(8, 7, {3}, 5);
    named.name = std::string(40, 'n');
    // The constructor stored a pointer into the old name, and assigning a longer string may move
    // its characters, so word 20 has to be set again after the change.
    named.request.word[20].pointer = named.name.c_str();
    named.SetImage(image);
    const UCSTableSet set = RunToSet(handle, named.request);
    ASSERT_EQ(set.Count(), 3u);
    // The header's name field has 32 bytes, so a name of 40 characters is cut to 31 and a
    // terminating null.
    EXPECT_EQ(std::string(set.header->name), std::string(31, 'n'));

    // Kinds recorded only build zero tables but keep their record.
    std::vector<int32_t> many(323, 7);
    BuildRequest recordedOnly(12, 12, many, 5);
    recordedOnly.SetImage(image);
    const UCSTableSet zeroTables = RunToSet(handle, recordedOnly.request);
    ASSERT_EQ(zeroTables.Count(), 3u);
    EXPECT_EQ(StoredTable(zeroTables, 0), std::vector<uint8_t>(kUccmTableBytes, 0));
    // Byte 28 is the low byte of word 7, straight after the seven-word head. The record is entry 1
    // here because the image has a single base table.
    EXPECT_EQ(EntryBytes(zeroTables, 1)[28], 12) << "the recorded kind";

    UCSResult result{0, nullptr};
    // Kind 2 has its vector in word 3 instead of word 1. Kind 0 with only word 9 can be applied to
    // a table, but no record can be built for it, so no set is made. Base id 6 matches no entry of
    // the image.
    const struct {
        const char* what;
        int32_t kind;
        int word;
        int32_t baseId;
        bool preview;
    } refused[] = {
        {"kind 11", 11, 8, 5, true},         {"kind 18", 18, 16, 5, true},          {"kind -1", -1, 8, 5, true},
        {"no vector", 2, 3, 5, true},         {"kind 0 without word 8", 0, 9, 5, true}, {"base id 6", 9, 11, 6, true},
        {"no preview", 9, 11, 5, false},
    };
    for (const auto& c : refused) {
        // The vector has 323 values, as many as the longest record copies (kinds 16 and 17), so no
        // row can read past its end.
        BuildRequest request(c.kind, c.word, many, c.baseId);
        request.SetImage(image);
        // Declaring 4 channels makes the table unfit as a preview. The buffer holds only 14,739
        // bytes, fewer than 4 channels need, so the refusal has to come before the samples are
        // read.
        if (!c.preview) request.SetTable(request.preview.data(), 4);
        EXPECT_EQ(handle.Run(request.request, result), 0) << c.what;
        EXPECT_EQ(result.data, nullptr) << c.what;
    }
}

// The range is the hundred ids from the requested one, both ends included: 1000 keeps 1000, 1050
// and 1099 and leaves out 999, 1100 and 5. No record or preview is added, so the count is just the
// kept entries.
TEST_F(UcsBuildTest, MakeBaseKeepsOneIdRange) {
    std::vector<UcsFixtureEntry> entries;
    for (uint32_t id : {999u, 1000u, 1050u, 1099u, 1100u, 5u}) entries.push_back(Table(id, KeyOf(2), Ramp(12, uint8_t(id))));
    const std::string path = WriteBytes(TestFolder() / "range.cts", UcsFixtureFile(entries, 6, CtsByteOrder::Swapped));
    UcsHandle handle("MAKEBASE", path, "");
    UCSRequest request = Request(1000, nullptr, 0);
    const UCSTableSet set = RunToSet(handle, request);
    ASSERT_EQ(set.Count(), 3u);
    EXPECT_EQ(set.directory.entries[0].id, 1000u);
    EXPECT_EQ(set.directory.entries[2].id, 1099u);
    EXPECT_EQ(set.header->directoryKind, 2u);
    // All 32 bytes are compared, not just the text up to the first null, so leftovers behind the
    // terminator would show.
    EXPECT_EQ(std::string(set.header->name, set.header->name + 32), std::string(32, '\0'));
    EXPECT_EQ(set.byteOrderFlag, 'V') << "written in the order read";
    // A range without entries gives 0, not an empty set.
    UCSRequest none = Request(2000, nullptr, 0);
    UCSResult result{0, nullptr};
    EXPECT_EQ(handle.Run(none, result), 0);
    UcsHandle noFile("MAKEBASE", "", "");
    EXPECT_EQ(noFile.Run(request, result), 0);
}

// The record of each kind: its parameter-block head (words 0 to 6), the
// kind in word 7 and the values from word 8.
TEST(UcsEntryRecord, EveryKindHasItsRow) {
    // The two vectors count up from different bases, 1000 and 0x2000, so each recorded word shows
    // which vector and which index it came from.
    std::vector<int32_t> a(323), b(9);
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<int32_t>(1000 + i);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<int32_t>(0x2000 + i);
    // The head describes the layout of what follows. For kind 4, the 8, 6 and 12 fit the kind with
    // seven 32-bit values, six 16-bit bounds and 12 bytes: 32 + 12 + 12 = 56 bytes, or the kind
    // and 13 values. Kinds 16 and 17 share word 16 and differ only in the recorded kind.
    const struct {
        int32_t kind;
        std::vector<int> words;
        std::vector<uint32_t> head;
        uint32_t recorded;
        size_t count;
    } rows[] = {
        {0, {8}, {0, 4, 0, 0, 0, 0, 1}, 0, 9},      {1, {9}, {0, 4, 0, 0, 0, 0, 1}, 1, 4},
        {2, {1}, {0, 5, 0, 0, 0, 0, 0}, 2, 4},      {3, {2}, {0, 6, 0, 0, 0, 0, 0}, 3, 5},
        {4, {3}, {0, 8, 0, 0, 6, 0, 12}, 4, 13},    {5, {5}, {0, 1, 0, 0, 18, 0, 12}, 5, 12},
        {6, {4}, {0, 3, 0, 0, 6, 0, 12}, 6, 8},     {7, {6}, {0, 13, 0, 0, 6, 0, 12}, 7, 18},
        {8, {7}, {0, 2, 0, 0, 0, 0, 0}, 8, 1},      {9, {11}, {0, 3, 0, 0, 0, 0, 0}, 9, 2},
        {10, {10}, {0, 9, 0, 0, 0, 0, 0}, 10, 8},   {12, {12}, {0, 0, 259, 0, 0, 0, 1}, 12, 260},
        {13, {13}, {0, 1, 0, 0, 0, 0, 13}, 13, 5},  {14, {14}, {0, 0, 0, 0, 0, 0, 9}, 14, 2},
        {15, {15}, {0, 0, 0, 2, 0, 0, 0}, 15, 1},   {16, {16}, {1, 0, 0, 0, 2, 1280, 7}, 16, 323},
        {17, {16}, {1, 0, 0, 0, 2, 1280, 7}, 17, 323},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        UCSRequest request = KindRequest(row.kind, {});
        for (int w : row.words) request.word[w].pointer = a.data();
        std::vector<uint32_t> record(331, 0);
        ASSERT_EQ(BuildUCSEntryRecord(reinterpret_cast<uint8_t*>(record.data()), request), 1);
        EXPECT_EQ(std::vector<uint32_t>(record.begin(), record.begin() + 7), row.head);
        EXPECT_EQ(record[7], row.recorded);
        // Words past the row's count are expected to stay 0, so copying too many values fails as
        // surely as copying too few.
        std::vector<uint32_t> expected(331 - 8, 0);
        for (size_t i = 0; i < row.count; ++i) expected[i] = static_cast<uint32_t>(a[i]);
        // Only nine bytes of this vector are taken, two whole words and one byte: a[2] is 1002, or
        // 0x3EA, and 0xEA arrives.
        if (row.kind == 14) expected[2] = a[2] & 0xFF;  // byte 8 of the vector
        EXPECT_EQ(std::vector<uint32_t>(record.begin() + 8, record.end()), expected);
    }
    // Kinds 0 and 1 with both vectors: record kind 11, interleaved.
    for (int32_t kind : {0, 1}) {
        UCSRequest request = KindRequest(kind, {{8, &a}, {9, &b}});
        std::vector<uint32_t> record(331, 0);
        ASSERT_EQ(BuildUCSEntryRecord(reinterpret_cast<uint8_t*>(record.data()), request), 1);
        EXPECT_EQ(std::vector<uint32_t>(record.begin(), record.begin() + 8),
                  (std::vector<uint32_t>{0, 7, 0, 0, 6, 0, 13, 11}));
        // The order is three tone values, three balance values, the other six tone words with the
        // bounds and flags, then the low byte of the fourth balance value: 0x2003 gives 0x03.
        const std::vector<uint32_t> values = {1000, 1001, 1002, 0x2000, 0x2001, 0x2002, 1003, 1004,
                                              1005, 1006, 1007, 1008, 0x03};
        EXPECT_EQ(std::vector<uint32_t>(record.begin() + 8, record.begin() + 21), values);
    }
    // The buffer starts with a pattern and is compared once at the end, so no refusal may write
    // even part of a record. Kind 11 is refused as a request although it is the kind recorded when
    // both vectors are present.
    std::vector<uint32_t> untouched(331, 0xAB);
    for (int32_t kind : {11, 18, -1}) {
        UCSRequest request = KindRequest(kind, {{8, &a}, {9, &b}, {16, &a}});
        EXPECT_EQ(BuildUCSEntryRecord(reinterpret_cast<uint8_t*>(untouched.data()), request), 0) << kind;
    }
    UCSRequest balanceOnly = KindRequest(0, {{9, &b}});
    EXPECT_EQ(BuildUCSEntryRecord(reinterpret_cast<uint8_t*>(untouched.data()), balanceOnly), 0);
    EXPECT_EQ(untouched, std::vector<uint32_t>(331, 0xAB));
}

TEST(UcsBaseTables, SelectionRefusesBeyondTheEntryLimit) {
    UCSTableSet set;
    set.header = CtsFileHeader{};
    set.directory.entrySize = kUcsEntrySize;
    const size_t count = 65534;
    // The keys, names, attributes and data run parallel to the directory entries, so each is sized
    // for the same count, with kUcsKeyBytes per entry in the flat key array.
    set.directory.entries.assign(count, CtsDirectoryEntry{5, 0, 0});
    set.directory.keys.assign(count * kUcsKeyBytes, 0);
    set.entryNames.resize(count);
    set.entryAttributes.resize(count);
    set.entryData.resize(count);
    // Room is needed for the record and the preview as well: 65,534 + 2 would be 65,536 entries,
    // one above the limit of 65,535.
    EXPECT_EQ(SelectUCSBaseTables("big", set, 5), -1);
    set.directory.entries[0].id = 7;  // deleted: two more make 65,535
    // The return value counts the base tables kept, while the set's own count already includes the
    // two added entries: 65,533 + 2 = 65,535.
    EXPECT_EQ(SelectUCSBaseTables("big", set, 5), 65533);
    EXPECT_EQ(set.Count(), 65535u);
    // An empty set and a null name give the same -1 as a set that is too large.
    UCSTableSet none;
    EXPECT_EQ(SelectUCSBaseTables("x", none, 5), -1);
    EXPECT_EQ(SelectUCSBaseTables(nullptr, set, 5), -1);
}

}  // namespace
}  // namespace tvra::test
