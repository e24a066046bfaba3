/*
 * Loads option strings into CStringDecoder and checks what its queries read back. Load turns the
 * input into one normalised text of comma-ended items, and the Get calls search that text, so a
 * decoder must be loaded before it can answer. The return value tells whether something was found;
 * what happens to the destination on failure differs between the queries and is pinned down here
 * with marker values.
 */
#include "interface/string_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tvra {
namespace {

// Outside quotes blanks, tabs and line ends are dropped and letters upper-cased; inside quotes
// case, blanks and commas stay, and the quotes themselves go. A closing comma is added even to
// empty input, which therefore has length 1, whereas a null pointer loads as 0.
TEST(StringDecoderTest, NormalisesOutsideQuotesOnly) {
    struct Case {
        const char* input;
        const char* normalised;
    };
    const Case cases[] = {
        {"id_quality = best ,  n_brightness=70", "ID_QUALITY=BEST,N_BRIGHTNESS=70,"},
        {"", ","},
        {"a\tb\r\nc", "ABC,"},
        {"S_CTSFULLNAME=\"/Data/My Tables/x.cts\"", "S_CTSFULLNAME=/Data/My Tables/x.cts,"},
        {"K=\"a,b\"", "K=a,b,"},
    };
    for (const Case& c : cases) {
        CStringDecoder decoder;
        const int32_t length = decoder.Load(c.input);
        EXPECT_EQ(decoder.Text(), c.normalised) << c.input;
        EXPECT_EQ(length, static_cast<int32_t>(std::string(c.normalised).size()));
    }
}

// The 7 must outlast both GetNumber and GetOption, as neither may write when no text is loaded.
TEST(StringDecoderTest, EveryQueryFailsWithoutText) {
    CStringDecoder decoder;
    EXPECT_EQ(decoder.Load(nullptr), 0);
    char text[8] = "x";
    int32_t number = 7;
    uint8_t packed[10] = {};
    EXPECT_EQ(decoder.GetString("S_A", text, sizeof text), 0);
    EXPECT_EQ(decoder.GetNumber("N_A", &number), 0);
    EXPECT_EQ(decoder.GetPackedOptions(packed), 0);
    EXPECT_EQ(decoder.GetOption("ID_QUALITY", &number), 0);
    EXPECT_EQ(number, 7);
}

// N_AB stands first to show that a longer key does not answer for N_A, and of the two N_A items
// the first gives 2. A value starts after the first '=' and may hold more of them, so S_V yields
// the three characters X=Y.
TEST(StringDecoderTest, FindsKeysByExactNameFirstItemWinning) {
    CStringDecoder decoder;
    decoder.Load("N_AB=1,N_A=2,N_A=3,NOEQUALS,S_V=x=y,N_LATE");
    int32_t number = 0;
    ASSERT_EQ(decoder.GetNumber("N_A", &number), 1);
    EXPECT_EQ(number, 2);
    char text[16];
    EXPECT_EQ(decoder.GetString("S_V", text, sizeof text), 3);
    EXPECT_STREQ(text, "X=Y");
    // An item without '=' never matches, even when a later item has one.
    EXPECT_EQ(decoder.GetString("NOEQUALS", text, sizeof text), 0);
    EXPECT_EQ(decoder.GetNumber("N_LATE", &number), 0);
}

// Reading stops at the first non-digit, so 12AB gives 12. Without a digit the number counts as
// missing and -77 stays. Values beyond 32 bits are clamped to the nearest limit.
TEST(StringDecoderTest, ReadsNumbersLikeScanf) {
    struct Case {
        const char* value;
        bool found;
        int32_t number;
    };
    const Case cases[] = {
        {"12AB", true, 12},  {"-5", true, -5},     {"+8", true, 8},
        {"AB", false, 0},    {"", false, 0},       {"-", false, 0},
        {"99999999999", true, 2147483647},         {"-99999999999", true, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        CStringDecoder decoder;
        decoder.Load((std::string("N_X=") + c.value).c_str());
        int32_t number = -77;
        EXPECT_EQ(decoder.GetNumber("N_X", &number), c.found ? 1 : 0) << c.value;
        EXPECT_EQ(number, c.found ? c.number : -77) << c.value;
    }
}

// Eight characters need nine bytes with the terminator. With only eight the value is not cut
// short: the call returns 0 and empties the buffer.
TEST(StringDecoderTest, StringThatDoesNotFitCountsAsMissing) {
    CStringDecoder decoder;
    decoder.Load("S_A=\"abcdefgh\"");
    char exact[9];
    EXPECT_EQ(decoder.GetString("S_A", exact, sizeof exact), 8);
    EXPECT_STREQ(exact, "abcdefgh");
    char small[8] = "junk";
    EXPECT_EQ(decoder.GetString("S_A", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

// The 0xEE fill shows which bytes were written. ABC stores 0xAB and ignores the odd C; 24 digits
// make twelve pairs, of which the first ten are kept. A bad digit ends its pair: G1 gives 0 and 1G
// gives 1.
TEST(StringDecoderTest, PackedOptionsReadPairsOfHexDigits) {
    struct Case {
        const char* value;
        int32_t result;
        std::array<uint8_t, 10> bytes;
    };
    const Case cases[] = {
        {"ABC", 1, {0xAB, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"A", 1, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"0102030405060708090A0B0C", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"G1", 1, {0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"1G", 1, {0x01, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        CStringDecoder decoder;
        decoder.Load((std::string("XA_TVRAPARAM=") + c.value).c_str());
        std::array<uint8_t, 10> bytes;
        bytes.fill(0xEE);
        EXPECT_EQ(decoder.GetPackedOptions(bytes.data()), c.result) << c.value;
        EXPECT_EQ(bytes, c.bytes) << c.value;
    }
    // The loaded key has one letter more than the one sought, so nothing matches.
    CStringDecoder without;
    without.Load("XA_TVRAPARAMS=01");
    uint8_t bytes[10] = {};
    EXPECT_EQ(without.GetPackedOptions(bytes), 0);
}

// FINEST is neither a name nor a number, so N_QUALITY supplies -1; BEST2 is a name, so the same
// twin is ignored. 3MDECAL gives 17, not the 3 a number reading would find. A known key that fails
// stores 0 over the 99.
TEST(StringDecoderTest, OptionsTryNamesThenNumbersThenTheNumberKey) {
    struct Case {
        const char* text;
        const char* key;
        int32_t result;
        int32_t value;
    };
    const Case cases[] = {
        {"ID_QUALITY=BEST", "ID_QUALITY", 1, 1},
        {"ID_QUALITY=1", "ID_QUALITY", 1, 1},
        {"N_QUALITY=1", "ID_QUALITY", 1, 1},
        {"ID_QUALITY=BEST2,N_QUALITY=-1", "ID_QUALITY", 1, 2},
        {"ID_QUALITY=FINEST,N_QUALITY=-1", "ID_QUALITY", 1, -1},
        {"", "ID_QUALITY", 0, 0},
        // Unquoted, "PCL5e" is upper-cased and no longer matches its name.
        {"ID_EMULID=PCL5e", "ID_EMULID", 0, 0},
        {"ID_EMULID=\"PCL5e\"", "ID_EMULID", 1, 3},
        {"ID_EMULID=3", "ID_EMULID", 1, 3},
        {"ID_EMULID=PCL5e,N_EMULID=2", "ID_EMULID", 1, 2},
        {"ID_OUTPUTFORMAT=KCMY8X4pO8", "ID_OUTPUTFORMAT", 0, 0},
        {"ID_OUTPUTFORMAT=\"KCMY8X4pO8\"", "ID_OUTPUTFORMAT", 1, 70},
        // Names are tried before numbers.
        {"ID_PAPERTYPE=3MDECAL", "ID_PAPERTYPE", 1, 17},
        {"ID_PAPERTYPE=3", "ID_PAPERTYPE", 1, 3},
        // Shared value names resolve to the first record value.
        {"ID_RGBCOLOR=SAPPHIRE", "ID_RGBCOLOR", 1, 17},
        // A key without a number twin returns 0 once its value fails.
        {"ID_FINEEDGE=MAYBE", "ID_FINEEDGE", 0, 0},
    };
    for (const Case& c : cases) {
        CStringDecoder decoder;
        decoder.Load(c.text);
        int32_t value = 99;
        EXPECT_EQ(decoder.GetOption(c.key, &value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// Unlike a known key that fails, an unknown one does not touch the destination, even though its
// value is a plain number.
TEST(StringDecoderTest, UnknownOptionKeyLeavesDestination) {
    CStringDecoder decoder;
    decoder.Load("ID_NOTANOPTION=1");
    int32_t value = 42;
    EXPECT_EQ(decoder.GetOption("ID_NOTANOPTION", &value), 0);
    EXPECT_EQ(value, 42);
}

}  // namespace
}  // namespace tvra
