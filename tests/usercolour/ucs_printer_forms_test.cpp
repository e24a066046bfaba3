/*
 * Checks the output made for a printer, first as a binary image and then as PJL text that spells
 * the same image in hex digits. The tests work outwards: the choice of tables in a loaded set, the
 * text layout by itself, both forms through the exported handle calls, and last the image as an
 * override for the colour-table reader. Key builds the stored keys as well as the requests, and
 * DecodePjl turns text back into bytes so that one comparison serves both forms. A handle is
 * created from a string, asked several times and then released, with its output copied out before
 * that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tvra.h"
#include "ucs_fixture.h"
#include "usercolour/ucs_operations.h"

namespace tvra::test {
namespace {

// A table key: lead byte, resolution (byte 1), screen choice (byte 8).
std::vector<uint8_t> Key(uint8_t lead, uint8_t resolution, uint8_t screen) {
    // The nine fixed bytes are nonzero and differ from each other, so a selection that cleared or
    // moved one of them would fail the key comparison.
    std::vector<uint8_t> key = {lead, resolution, 3, 4, 5, 6, 7, 8, screen, 10, 11, 12};
    return key;
}

// Hex digits back to bytes; the lines' frame is checked on the way.
std::vector<uint8_t> DecodePjl(const std::string& text) {
    std::vector<uint8_t> bytes;
    const std::string data = "@PJL SET DATAUCS=\"";
    for (size_t at = text.find(data); at != std::string::npos; at = text.find(data, at)) {
        at += data.size();
        const size_t end = text.find("\"\r\n", at);
        EXPECT_NE(end, std::string::npos);
        // Two digits make one byte, so "0A" gives 10. The loop leaves the position on the closing
        // quote, where the search for the next data line begins.
        for (; at + 1 < end; at += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(at, 2), nullptr, 16)));
    }
    return bytes;
}

class UcsPrinterFormsTest : public FixedClockTest {};

// The request's lead byte is 9 and the tables have 1, yet they are found, so the lead byte plays
// no part in the match. A 0 as resolution or screen makes an entry generic. Such an entry is kept
// when it stands before the exact one and dropped when it comes after it, so the order in the file
// matters.
TEST_F(UcsPrinterFormsTest, KeepsGenericEntriesOnlyBeforeASpecificOne) {
    const std::vector<uint8_t> request = Key(9, 6, 2);
    struct Case {
        const char* what;
        std::vector<UcsFixtureEntry> entries;
        std::vector<size_t> kept;  // indices into entries
    };
    const std::vector<Case> cases = {
        {"generic then specific", {Table(5, Key(1, 0, 2), Ramp(8, 1)), Table(5, Key(1, 6, 2), Ramp(8, 2))}, {0, 1}},
        {"specific then generic", {Table(5, Key(1, 6, 2), Ramp(8, 1)), Table(5, Key(1, 0, 2), Ramp(8, 2))}, {0}},
        {"other resolution and id",
         {Table(5, Key(1, 3, 2), Ramp(8, 1)), Table(6, Key(1, 6, 2), Ramp(8, 2)), Table(5, Key(1, 6, 0), Ramp(8, 3))},
         {2}},
        {"none", {Table(6, Key(1, 6, 2), Ramp(8, 1))}, {}},
    };
    for (const Case& c : cases) {
        UCSTableSet set = LoadedSet(UcsFixtureFile(c.entries, 6, CtsByteOrder::Native));
        // Both values are set so that the selection has to change them: a kept entry must lose its
        // mark, and the directory kind must become 2 even when no table is kept.
        set.entryAttributes[0][0] = kUcsNoShareMark;
        set.header->directoryKind = 0;
        const uint32_t length = SelectUCSPrinterTables(set, 5, request.data());
        ASSERT_EQ(set.Count(), c.kept.size()) << c.what;
        // A length of 0 is how the selection reports that nothing matched.
        EXPECT_EQ(length == 0, c.kept.empty()) << c.what;
        for (size_t i = 0; i < c.kept.size(); ++i) {
            // Kept keys are rewritten to one printer form: 1, 6, 3 to 8, 2, 10, 11, 12 becomes
            // 0x7F, 0, 3 to 8, 0, 10, 11, 12, followed by zeros. In the first case both kept
            // entries therefore end up with the same key.
            std::vector<uint8_t> expected = c.entries[c.kept[i]].key;
            expected.resize(kUcsKeyBytes, 0);
            expected[0] = 0x7F;
            expected[1] = 0;
            expected[8] = 0;
            EXPECT_EQ(std::vector<uint8_t>(set.directory.Key(i), set.directory.Key(i) + kUcsKeyBytes), expected)
                << c.what;
            EXPECT_EQ(set.entryData[i].data, c.entries[c.kept[i]].data) << c.what;
            EXPECT_EQ(set.entryAttributes[i][0], 0);
        }
        EXPECT_EQ(set.header->directoryKind, 2u) << c.what;
    }
}

TEST_F(UcsPrinterFormsTest, PjlTextHasEightyBytesALine) {
    struct Case {
        size_t length;
        std::vector<size_t> digitsPerLine;
    };
    // 200 bytes split into 80, 80 and 40, which is 160, 160 and 80 digits. Exactly 80 bytes must
    // not add an empty second line, and 81 put one byte on a line of its own. The value 0x0A shows
    // that the leading zero is kept and that letters are upper case.
    for (const Case& c : {Case{200, {160, 160, 80}}, Case{80, {160}}, Case{81, {160, 2}}, Case{1, {2}}}) {
        std::vector<uint8_t> image(c.length, 0x0A);
        const std::vector<uint8_t> text = FormatUCSPjl(image);
        const std::string s(text.begin(), text.end());
        std::string expected = "@PJL SET STARTUCS=" + std::to_string(c.length) + "\r\n";
        for (size_t digits : c.digitsPerLine) {
            expected += "@PJL SET DATAUCS=\"";
            for (size_t k = 0; k < digits / 2; ++k) expected += "0A";
            expected += "\"\r\n";
        }
        expected += "@PJL SET ENDUCS\r\n";
        EXPECT_EQ(s, expected) << c.length;
    }
    // 23 characters for the start line, three data lines with 21 around their digits, 400 digits
    // and 17 for the end line make 503. A byte above 0x7F must still take just two digits.
    EXPECT_EQ(FormatUCSPjl(std::vector<uint8_t>(200, 0xFE)).size(), 503u);
}

// Both printer forms through the exports: the text carries the same image.
TEST_F(UcsPrinterFormsTest, TextCarriesTheBinaryImage) {
    const std::vector<UcsFixtureEntry> entries = {Table(5, Key(1, 6, 2), Ramp(301, 1)), Table(7, Key(1, 6, 2), Ramp(8, 2))};
    const std::vector<uint8_t> request = Key(9, 6, 2);
    for (CtsByteOrder order : {CtsByteOrder::Native, CtsByteOrder::Swapped}) {
        const std::vector<uint8_t> image = UcsFixtureFile(entries, 6, order);
        const std::string path = WriteBytes(TestFolder() / "p.ucs", image);
        std::vector<std::vector<uint8_t>> outputs;
        // The file and the image in the request hold the same bytes, so one loop can compare the
        // operations wherever they read from.
        for (const char* operation : {"MAKEUCSPRNBIN", "MODIFYUCSPRN", "MAKEUCSPRNBIN_BUFF", "MODIFYUCSPRN_BUFF"}) {
            HandleInfo info{};
            const std::string creation = std::string("ID_UCSSERVICE=") + operation + ",S_UCSFULLNAME=\"" + path + "\"";
            void* handle = TVRA_CreateHandle(creation.c_str(), &info);
            ASSERT_NE(handle, nullptr);
            // The key length is 0 and the call still succeeds, so the printer forms do not go by
            // it.
            UCSRequest r = Request(5, request.data(), 0, &image);
            UCSResult result{};
            const int32_t size = TVRA_Process(handle, TVRA_MODE_SUBSERVICE, &r, &result);
            EXPECT_EQ(size, result.size) << operation;
            ASSERT_GT(size, 0) << operation;
            std::vector<uint8_t> bytes(static_cast<const uint8_t*>(result.data),
                                       static_cast<const uint8_t*>(result.data) + result.size);
            if (std::strstr(operation, "MODIFY") != nullptr) bytes = DecodePjl(std::string(bytes.begin(), bytes.end()));
            outputs.push_back(bytes);
            // A missing key and an id the source does not have both give 0, and neither may
            // disturb the output of the call before.
            UCSRequest noKey = Request(5, nullptr, 0, &image);
            EXPECT_EQ(TVRA_Process(handle, TVRA_MODE_SUBSERVICE, &noKey, &result), 0);
            UCSRequest absent = Request(6, request.data(), 0, &image);
            EXPECT_EQ(TVRA_Process(handle, TVRA_MODE_SUBSERVICE, &absent, &result), 0);
            EXPECT_EQ(result.size, size) << "the previous output stays";
            TVRA_ReleaseHandle(handle);
        }
        for (const std::vector<uint8_t>& output : outputs) EXPECT_EQ(output, outputs[0]);
        EXPECT_EQ(UcsImageSum(outputs[0]), 0xA55A);
        UCSTableSet set = LoadedSet(outputs[0]);
        ASSERT_EQ(set.Count(), 1u);
        // The printer image keeps the byte order of its source.
        EXPECT_EQ(set.byteOrderFlag, order == CtsByteOrder::Swapped ? 'V' : 0);
        EXPECT_EQ(set.header->directoryKind, 2u);
    }
}

// The binary image serves the colour-table reader as an override file.
TEST_F(UcsPrinterFormsTest, ImageOverridesTheColourTableFile) {
    // This is the form the selection gives its keys, padded to full length. The tables of the
    // first file need it too, or the override would not stand for the same table.
    std::vector<uint8_t> printerKey = Key(0x7F, 0, 0);
    printerKey.resize(kUcsKeyBytes, 0);
    CCTSWriter primary;
    primary.SetVersion("0006");
    primary.SetEntrySize(32);
    primary.AddTable(5, printerKey, Ramp(40, 1));
    primary.AddTable(6, printerKey, Ramp(40, 2));
    const std::string primaryPath = (TestFolder() / "primary.cts").string();
    ASSERT_TRUE(primary.WriteFile(primaryPath, CtsByteOrder::Native));

    const std::vector<uint8_t> request = Key(9, 6, 2);
    for (CtsByteOrder order : {CtsByteOrder::Native, CtsByteOrder::Swapped}) {
        const std::vector<uint8_t> ucs =
            UcsFixtureFile({Table(5, Key(1, 6, 2), Ramp(36, 9)), Table(6, Key(1, 6, 2), Ramp(36, 8))}, 6, order);
        UCSServiceState state;
        UCSRequest r = Request(5, request.data(), 0, &ucs);
        UCSResult result{};
        // The set holds tables 5 and 6 but the request names 5, so the image carries no
        // replacement for 6.
        ASSERT_GT(UCSMakePrinterImage(state, r, UCSSourceOfRequest(r), &result), 0);
        const std::string overridePath =
            WriteBytes(TestFolder() / "override.ucs", std::vector<uint8_t>(static_cast<const uint8_t*>(result.data),
                                                                          static_cast<const uint8_t*>(result.data) + result.size));
        void* handle = TVRA_CreateCTSHandle(primaryPath.c_str(), overridePath.c_str(), nullptr, 0, nullptr);
        ASSERT_NE(handle, nullptr);
        // The override has 36 bytes and another ramp, the first file 40, so the bytes tell which
        // file answered. In the second round the two files differ in byte order.
        uint8_t* replaced = TVRA_GetCTSService(handle, 5, printerKey.data(), 20, nullptr);
        ASSERT_NE(replaced, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(replaced, replaced + 36), Ramp(36, 9));
        uint8_t* kept = TVRA_GetCTSService(handle, 6, printerKey.data(), 20, nullptr);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(kept, kept + 40), Ramp(40, 2)) << "not selected, so not overridden";
        TVRA_ReleaseCTSTable(replaced);
        TVRA_ReleaseCTSTable(kept);
        TVRA_ReleaseCTSHandle(handle);
    }
}

}  // namespace
}  // namespace tvra::test
