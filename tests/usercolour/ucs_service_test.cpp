/*
 * Checks the service that looks up user colour tables, from the creation of a handle to the bytes
 * a caller receives. Requests name a table by id and key and find it in a file named at creation
 * or in an image passed along. The colour-table operations also compose a screen from its parts
 * when the screen itself is absent. A result points at data the service keeps, so the tests check
 * that it survives failed calls. Most tests go through handles, but the range test calls the
 * service directly with its create, process and release commands.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "halftone/halftone_fixtures.h"
#include "halftone/screens/screen_table.h"
#include "tvra.h"
#include "ucs_fixture.h"
#include "usercolour/ucs_operations.h"
#include "interface/service_entries.h"
#include "usercolour/ucs_service.h"

namespace tvra::test {
namespace {

// A parameter block holding `body` as bytes.
std::vector<uint8_t> Part(const std::vector<uint8_t>& body) {
    CtsParameterBlock head;
    // The whole body is counted as bytes, so a change of byte order would touch the head and leave
    // the body as it is.
    head.count8B = static_cast<uint32_t>(body.size());
    return ParameterPayload(head, body);
}

// Copies the bytes, so the comparison does not depend on how long the service keeps them.
std::vector<uint8_t> ResultBytes(const UCSResult& result) {
    const auto* data = static_cast<const uint8_t*>(result.data);
    return {data, data + result.size};
}

class UcsServiceTest : public FixedClockTest {};

// The entries of a set read in either byte order as they were written,
// whatever their length: through the files, the images and the colour-table
// reader's override.
TEST_F(UcsServiceTest, FetchesTablesFromFilesAndImages) {
    CtsParameterBlock headOnly;
    // Four different bytes, so a kind that was not converted, or converted as two halves, cannot
    // pass.
    headOnly.kind = 0x01020304;
    CtsParameterBlock pastItsLength;  // one 32-bit and three 16-bit values, two of these there
    pastItsLength.count32A = 1;
    pastItsLength.count16A = 3;
    const std::vector<UcsFixtureEntry> entries = {
        Table(6, {1, 3}, Ramp(20, 1)),
        Table(6, {1, 2}, Ramp(30, 2)),
        Table(1, {}, WordPayload({3, 2}, 3)),
        Table(1001, {1}, WordPayload({1}, 4)),  // a short gray conversion
        Table(1003, {2}, WordPayload({7}, 0)),  // the word alone
        Table(2, {3}, WordPayload({2, 2}, 0)),  // a byte table's head alone
        Table(8, {4}, ParameterPayload(headOnly, {})),
        Table(9, {5}, ParameterPayload(pastItsLength, WordPayload({0x1234, 0x5678}, 2))),
    };
    // The colour-table file holds other data under the same ids and keys.
    std::vector<UcsFixtureEntry> others = entries;
    for (UcsFixtureEntry& entry : others) entry.data = Ramp(entry.data.size(), 0x77);
    const std::string cts = WriteBytes(TestFolder() / "t.cts", UcsFixtureFile(others, 6, CtsByteOrder::Native));
    const std::string ucs = WriteBytes(TestFolder() / "t.ucs", UcsFixtureFile(entries, 6, CtsByteOrder::Swapped));
    const std::vector<uint8_t> image = UcsFixtureFile(entries, 6, CtsByteOrder::Swapped);
    // An empty vector may return null from data(), so entries without a key pass this address
    // together with length 0.
    static constexpr uint8_t kNoKey = 0;
    const auto keyOf = [](const UcsFixtureEntry& entry) { return entry.key.empty() ? &kNoKey : entry.key.data(); };

    // Both paths are given and hold different data under the same ids and keys, so a lookup in the
    // wrong file shows in the bytes.
    UcsHandle fromFile("GETUCSTABLE", cts, ucs);
    UcsHandle fromImage("GETUCSTABLE_BUFF", "", "");
    void* reader = TVRA_CreateCTSHandle(cts.c_str(), ucs.c_str(), nullptr, 0, nullptr);
    ASSERT_NE(reader, nullptr);
    for (const UcsFixtureEntry& entry : entries) {
        SCOPED_TRACE(entry.id);
        const int32_t keyLength = static_cast<int32_t>(entry.key.size());
        UCSRequest request = Request(entry.id, keyOf(entry), keyLength);
        // The size starts at -1 and the pointer at null, so a call that reports success without
        // filling them is noticed.
        UCSResult result{-1, nullptr};
        ASSERT_EQ(fromFile.Run(request, result), 1);
        EXPECT_EQ(ResultBytes(result), entry.data) << "converted to native order";
        request = Request(entry.id, keyOf(entry), keyLength, &image);
        ASSERT_EQ(fromImage.Run(request, result), 1);
        EXPECT_EQ(ResultBytes(result), entry.data);
        // The reader returns a pointer without a length here, so the comparison takes the length
        // from the entry. The table belongs to the caller until TVRA_ReleaseCTSTable.
        uint8_t* table = TVRA_GetCTSService(reader, entry.id, keyOf(entry), keyLength, nullptr);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(table, table + entry.data.size()), entry.data) << "override";
        TVRA_ReleaseCTSTable(table);
    }
    TVRA_ReleaseCTSHandle(reader);

    const uint8_t key[] = {1, 2};
    UcsHandle colourTables("GETCTSTABLE", cts, ucs);
    // With two key bytes, 1 and 2, the entry with key 1, 3 is passed over and the 30-byte one is
    // found.
    UCSRequest request = Request(6, key, 2);
    UCSResult result{-1, nullptr};
    ASSERT_EQ(colourTables.Run(request, result), 1);
    EXPECT_EQ(ResultBytes(result), Ramp(30, 0x77)) << "from the colour-table file";
    UcsHandle colourImage("GETCTSTABLE_BUFF", "", "");
    // With one key byte both entries of id 6 match, and the first in the file wins: the 20-byte
    // one.
    request = Request(6, key, 1, &image);
    ASSERT_EQ(colourImage.Run(request, result), 1);
    EXPECT_EQ(ResultBytes(result), Ramp(20, 1));
}

TEST_F(UcsServiceTest, FailedCallsKeepThePreviousResult) {
    const std::vector<uint8_t> image = UcsFixtureFile({Table(6, {}, Ramp(20, 1))}, 6, CtsByteOrder::Native);
    UcsHandle handle("GETUCSTABLE_BUFF", "", "");
    ASSERT_NE(handle.handle_, nullptr);
    UCSRequest request = Request(6, nullptr, 0, &image);
    UCSResult result{};
    ASSERT_EQ(handle.Run(request, result), 1);
    // Keeps the pointer and the size of the one good result, so that later calls can be checked
    // against both.
    const UCSResult first = result;

    UCSRequest absent = Request(9, nullptr, 0, &image);
    EXPECT_EQ(handle.Run(absent, result), 0);
    // A null key is accepted with length 0, as in the first request, but not with a length of 4.
    UCSRequest nullKey = Request(6, nullptr, 4, &image);
    EXPECT_EQ(handle.Run(nullKey, result), 0);
    UCSRequest noImage = Request(6, nullptr, 0);
    EXPECT_EQ(handle.Run(noImage, result), 0);
    EXPECT_EQ(TVRA_Process(handle.handle_, TVRA_MODE_SUBSERVICE, nullptr, &result), 0);
    EXPECT_EQ(TVRA_Process(handle.handle_, TVRA_MODE_SUBSERVICE, &request, nullptr), 0);
    EXPECT_EQ(result.data, first.data);
    EXPECT_EQ(result.size, first.size);
    // Reading through the old pointer shows that the failed calls neither replaced the buffer nor
    // wrote into it.
    EXPECT_EQ(ResultBytes(result), Ramp(20, 1)) << "still readable";
}

TEST_F(UcsServiceTest, OperationsWithoutTheirInputsAndOutOfRangeReturnZero) {
    const std::vector<uint8_t> image = UcsFixtureFile({Table(6, {}, Ramp(20, 1))}, 6, CtsByteOrder::Native);
    ServiceSlot slot;
    ServiceContext context;
    context.slot = &slot;
    UCSRequest request = Request(6, nullptr, 0, &image);
    UCSResult result{};
    // Creation succeeds for these numbers too, and the failure comes when a request is processed.
    // Release must then empty the slot.
    for (int32_t operation : {0, 3, 4, 7, 10, 13, 14, -1}) {
        slot.options[1] = operation;
        ASSERT_EQ(UCSService(kCommandCreate, nullptr, nullptr, &context), 1) << operation;
        EXPECT_EQ(UCSService(kCommandProcessBand, &request, &result, &context), 0) << operation;
        EXPECT_EQ(UCSService(kCommandRelease, nullptr, nullptr, &context), 1);
        EXPECT_EQ(slot.state, nullptr);
    }
    // The last release left the slot without state, so processing has nothing to work with, while
    // a further release still counts as done.
    slot.options[1] = 9;
    EXPECT_EQ(UCSService(kCommandProcessBand, &request, &result, &context), 0) << "no state";
    EXPECT_EQ(UCSService(kCommandRelease, nullptr, nullptr, &context), 1) << "release without state";
    EXPECT_EQ(UCSService(kCommandCreate, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(UCSService(kCommandRelease, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(UCSService(2, nullptr, nullptr, &context), 0);
    // None of the failed calls above may have written to the result.
    EXPECT_EQ(result.data, nullptr);
}

// Screen parts: a cell-order part, a matrix part and a tone curve.
const std::vector<uint8_t> kCellOrder = Part(CellOrderData({2, 2, 0, 1, 1, 1, 1, {1, 2, 3, 4}, {0}}));
const std::vector<uint8_t> kMatrix = Part(MatrixData({2, 1, 10, 3, 1, 0, 0, {100, 50}}));
const std::vector<uint8_t> kCurve = Part(IdentityCurveData());

// Drops the 28-byte head of a part, since the screen builders take the bare data.
std::vector<uint8_t> Body(const std::vector<uint8_t>& part) { return {part.begin() + 28, part.end()}; }

// A composed screen starts with six 16-bit values, 12 bytes, and the rest are single bytes. The
// head has to say so for a later change of byte order to convert the right bytes. The table must
// have at least 12 bytes, or the unsigned subtraction wraps.
std::vector<uint8_t> Composed(const std::vector<uint8_t>& table) {
    CtsParameterBlock head;
    head.count16B = 6;
    head.count8B = static_cast<uint32_t>(table.size() - 12);
    return ParameterPayload(head, table);
}

// The parts follow the id of the screen: cell order at +1, matrix at +2 and tone curve at +3. So 7
// uses 8, 9 and 10, and 100002 finds its matrix at 100004 and its curve at 100005. A stored screen
// comes before its parts, and a cell order before a matrix, whatever their order in the file.
// Without a complete curve there is no screen.
TEST_F(UcsServiceTest, ComposesScreensFromTheirParts) {
    const std::vector<uint8_t> byCellOrder =
        Composed(BuildScreenFromCellOrder(Body(kCellOrder), IdentityCurveData(), CellOrderLevels::kStrict));
    const std::vector<uint8_t> byMatrix = Composed(BuildScreenFromMatrix(Body(kMatrix), IdentityCurveData()));
    const std::vector<uint8_t> screen = Part(Ramp(40, 9));
    const std::vector<uint8_t> twoLevels = Part(CellOrderData({2, 2, 0, 1, 1, 2, 1, {1, 2, 3, 4}, {0}}));
    const std::vector<uint8_t> shortCurve(kCurve.begin(), kCurve.end() - 1);
    struct Case {
        const char* what;
        uint32_t id;
        std::vector<UcsFixtureEntry> entries;
        std::vector<uint8_t> expected;  // empty: the call fails
    };
    const std::vector<Case> cases = {
        {"table itself", 7, {Table(8, {}, kCellOrder), Table(10, {}, kCurve), Table(7, {}, screen)}, screen},
        {"cell order wins", 7, {Table(9, {}, kMatrix), Table(8, {}, kCellOrder), Table(10, {}, kCurve)}, byCellOrder},
        {"matrix", 100002, {Table(100004, {}, kMatrix), Table(100005, {}, kCurve)}, byMatrix},
        {"PCL parts", 100102, {Table(100103, {}, kCellOrder), Table(100105, {}, kCurve)}, byCellOrder},
        {"no curve", 7, {Table(8, {}, kCellOrder), Table(9, {}, kMatrix)}, {}},
        {"two levels", 7, {Table(8, {}, twoLevels), Table(10, {}, kCurve)}, {}},
        {"short curve", 7, {Table(8, {}, kCellOrder), Table(10, {}, shortCurve)}, {}},
        {"head only", 7, {Table(8, {}, Part({})), Table(10, {}, kCurve)}, {}},
        {"other id", 5, {Table(8, {}, kCellOrder), Table(10, {}, kCurve)}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = UcsFixtureFile(c.entries, 6, CtsByteOrder::Native);
        for (const char* operation : {"GETCTSTABLE_BUFF", "GETUCSTABLE_BUFF"}) {
            UcsHandle handle(operation, "", "");
            UCSRequest request = Request(c.id, nullptr, 0, &image);
            UCSResult result{};
            // Only the colour-table forms compose.
            const bool composes = std::strcmp(operation, "GETCTSTABLE_BUFF") == 0 || c.expected == screen;
            const bool expectTable = !c.expected.empty() && composes;
            EXPECT_EQ(handle.Run(request, result), expectTable ? 1 : 0) << c.what << " " << operation;
            // The check before this one does not stop the test, so a failed call must not lead to
            // a read through null.
            if (expectTable && result.data != nullptr) {
                EXPECT_EQ(ResultBytes(result), c.expected) << c.what;
            }
        }
    }
}

TEST_F(UcsServiceTest, OversizedScreensAreRefused) {
    // 65536 dot cells of one pixel across: a side beyond 16 bits.
    const std::vector<uint8_t> wide = Part(CellOrderData({1, 1, 0, 65536, 1, 1, 1, {0}, std::vector<uint16_t>(65536, 0)}));
    EXPECT_TRUE(ComposeScreenFromCellOrder(wide, kCurve).empty());
    // A curve cut to its 28-byte head is refused as well. The last check uses the same cell order
    // with the full curve, which shows that the refusal comes from the curve.
    EXPECT_TRUE(ComposeScreenFromCellOrder(kCellOrder, std::vector<uint8_t>(kCurve.begin(), kCurve.begin() + 28)).empty());
    EXPECT_FALSE(ComposeScreenFromCellOrder(kCellOrder, kCurve).empty());
}

}  // namespace
}  // namespace tvra::test
