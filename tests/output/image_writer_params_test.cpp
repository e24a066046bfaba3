/*
 * Checks the readers that pick a number, a source format or a text out of a string of
 * comma-terminated KEY=value items, and the key comparison. One table drives all three readers,
 * with the reader field choosing the call and the meaning of expected. Keys match whole and by
 * case.
 */
#include "output/image_writer_params.h"

#include <gtest/gtest.h>

#include <string>

namespace tvra {
namespace {

TEST(ImageWriterParamsTest, ReadersInOneTable) {
    enum Reader { kNumber, kFormat, kText };
    struct Case {
        Reader reader;
        const char* string;
        const char* key;
        int32_t expected;       // number, format id or the text reader's result
        const char* text = "";  // the text reader's output
    };
    // With a repeated key, the number and format readers keep the last usable value, so "abc" or
    // NONE leaves the earlier one standing, while the text reader returns the first. Numbers skip
    // leading spaces, stop at the first non-digit and saturate at the int32_t maximum.
    const Case cases[] = {
        {kNumber, "N_XDPI=300,N_XDPI=600,", "N_XDPI", 600},
        {kNumber, "N_XDPI=300,N_XDPI=abc,", "N_XDPI", 300},
        {kNumber, "N_XDPI=600", "N_XDPI", -7},  // not followed by a comma
        {kNumber, "N_XDPI=600,", "N_X", -7},     // a leading part of the key
        {kNumber, "N_X=1,N_XDPI=600,", "N_XDPI", 600},
        {kNumber, "n_xdpi=600,", "N_XDPI", -7},
        {kNumber, "N_XDPI=  -42x,", "N_XDPI", -42},
        {kNumber, "N_XDPI=+,", "N_XDPI", -7},
        {kNumber, "N_XDPI=99999999999,", "N_XDPI", 2147483647},
        {kNumber, "N_XDPI,600,", "N_XDPI", -7},  // no "=" in the item
        {kNumber, nullptr, "N_XDPI", -7},
        {kFormat, "ID_SOURCEFORMAT=BUFF_JPEG,", nullptr, 32},
        {kFormat, "ID_SOURCEFORMAT=BUFF_JPEGX,", nullptr, 0},
        {kFormat, "ID_SOURCEFORMAT=buff_jpeg,", nullptr, 0},
        {kFormat, "XID_SOURCEFORMAT=BUFF_JPEG,", nullptr, 0},
        {kFormat, "ID_SOURCEFORMAT=BUFF_GRAY8,ID_SOURCEFORMAT=BUFF_RGB24,", nullptr, 22},
        {kFormat, "ID_SOURCEFORMAT=BUFF_BGRO32,ID_SOURCEFORMAT=NONE,", nullptr, 26},
        {kFormat, "ID_SOURCEFORMAT=FILE_BMP", nullptr, 0},
        {kFormat, nullptr, nullptr, 0},
        {kText, "S_TITLE=A,S_TITLE=B,", "S_TITLE", 1, "A"},
        {kText, "S_TITLE=,", "S_TITLE", 1, ""},
        {kText, "S_OTHER=A,", "S_TITLE", 0, ""},
        {kText, "S_TITLE=0123456789,", "S_TITLE", 0, ""},  // does not fit 8 bytes with its NUL
        {kText, "S_TITLE=0123456,", "S_TITLE", 1, "0123456"},
    };
    for (const Case& c : cases) {
        const std::string name = c.string != nullptr ? c.string : "(null)";
        switch (c.reader) {
            // The fallback -7 is no row's parsed value, so it shows that nothing was read.
            case kNumber: EXPECT_EQ(ReadNumberParam(c.string, c.key, -7), c.expected) << name; break;
            case kFormat: EXPECT_EQ(ReadSourceFormatParam(c.string), c.expected) << name; break;
            case kText: {
                // The filler proves that a failed read empties the buffer instead of leaving it
                // alone.
                char out[8] = "xxxxxxx";
                EXPECT_EQ(ReadTextParam(c.string, c.key, out, sizeof out), c.expected) << name;
                EXPECT_STREQ(out, c.text) << name;
                break;
            }
        }
    }
    // With a size of 0 there is no room even for the NUL, so the buffer must stay untouched.
    char out[4] = "abc";
    EXPECT_EQ(ReadTextParam("K=1,", "K", out, 0), 0);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(ReadTextParam("K=1,", "K", nullptr, 4), 0);
}

TEST(ImageWriterParamsTest, MatchParamKeyComparesLengthThenBytes) {
    EXPECT_EQ(MatchParamKey(6, "N_XDPI", "N_XDPI=600"), 0);
    // The texts agree over three bytes, yet the longer key gives 1: length decides first.
    EXPECT_EQ(MatchParamKey(3, "N_XDPI", "N_XDPI=600"), 1);
    EXPECT_EQ(MatchParamKey(6, "N_XDPI", "N_YDPI=600"), -1);
    EXPECT_EQ(MatchParamKey(6, "N_YDPI", "N_XDPI=600"), 1);
    // As a signed char 0xF0 would be negative and sort below "A".
    EXPECT_EQ(MatchParamKey(1, "\xF0", "A"), 1);  // bytes compare unsigned
}

}  // namespace
}  // namespace tvra
