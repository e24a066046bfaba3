#include "output/job_comments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/conversion_options.h"

namespace tvra {
namespace {

std::string Format(int32_t capacity, std::string_view description, const ConversionOptions& o) {
    std::vector<uint8_t> buffer(1024, 0xEE);
    const int32_t written = FormatJobComments(buffer.data(), capacity, description, o);
    EXPECT_EQ(buffer[static_cast<size_t>(written)], 0);
    return std::string(buffer.begin(), buffer.begin() + written);
}

ConversionOptions Sample() {
    ConversionOptions o;
    o.rgbColor = 18;
    o.resolution = 3;
    o.paperType = 6;
    o.epEnv = 1;
    o.halftoneLpi = 2;
    o.resolutionClass = 1;
    o.jobInfo = {3, 0xFF, 1, 0};
    o.brightness = 50;
    o.contrast = 50;
    o.docType = 1;
    o.inputFormat = 20;
    o.outputFormat = 40;
    o.tableUsage.entries = {7, 3, 7, 300, 256, 255};
    o.tableUsage.count = 6;
    return o;
}

TEST(JobCommentsTest, TheFourLines) {
    const std::string text = Format(kJobCommentCapacity, "Table \"A\"\r\n\x01 v2", Sample());
    EXPECT_EQ(text,
              "@PJL COMMENT \"CV=Table A v2\"\r\n"
              "@PJL COMMENT \"C1=120503060D0100000200000103FFFFFFFF01\"\r\n"
              "@PJL COMMENT \"C2=323200000000000100140028\"\r\n"
              "@PJL COMMENT \"TI=0307FF\"\r\n");
}

TEST(JobCommentsTest, ValuesAndTheirWidths) {
    const ConversionOptions o = Sample();
    EXPECT_EQ(C1CommentValue(o).substr(0, 4), "1205");
    ConversionOptions plain;
    EXPECT_EQ(C1CommentValue(plain).size(), 30u);  // a 50-byte line
    EXPECT_EQ(C2CommentValue(plain).size(), 24u);  // a 44-byte line
    EXPECT_EQ(TiCommentValue(plain), "");          // no tables: no line
    plain.tableUsage.count = 1000;                 // clamped to the record
    plain.tableUsage.entries.fill(9);
    EXPECT_EQ(TiCommentValue(plain), "09");
    plain.tableUsage.count = -3;
    EXPECT_EQ(TiCommentValue(plain), "");
    EXPECT_EQ(CvCommentValue("\"\r\n"), "");

    // The second and fifth values are the table-key bytes of colour mode and
    // paper type.
    const std::pair<int32_t, const char*> colourModes[] = {{0, "01"}, {3, "07"}, {17, "04"},
                                                           {126, "7E"}, {4, "00"}};
    for (const auto& [mode, hex] : colourModes) {
        ConversionOptions m;
        m.rgbColor = mode;
        EXPECT_EQ(C1CommentValue(m).substr(2, 2), hex) << mode;
    }
    const std::pair<int32_t, const char*> paperTypes[] = {
        {1, "01"}, {10, "02"}, {15, "11"}, {18, "10"}, {52, "64"}, {56, "68"},
        {57, "02"}, {60, "0F"}, {67, "73"}, {72, "78"}, {16, "00"}, {73, "00"}};
    for (const auto& [type, hex] : paperTypes) {
        ConversionOptions p;
        p.paperType = type;
        EXPECT_EQ(C1CommentValue(p).substr(8, 2), hex) << type;
    }
}

TEST(JobCommentsTest, LinesThatDoNotFitAreSkippedOneByOne) {
    ConversionOptions o;
    o.tableUsage.entries[0] = 1;
    o.tableUsage.count = 1;
    const std::string description(200, 'd');
    // CV is 220 bytes, C1 50, C2 44, TI 22.
    EXPECT_EQ(Format(342, description, o).size(), 220u + 50 + 44 + 22);
    // One byte less: TI no longer fits (the limit is capacity - 1 and a
    // line must stay below it).
    EXPECT_EQ(Format(337, description, o).size(), 220u + 50 + 44);
    // C1 does not fit after a long CV line, the shorter C2 still does.
    const std::string longer(273, 'd');
    const std::string text = Format(342, longer, o);
    EXPECT_EQ(text.size(), 293u + 44);
    EXPECT_EQ(text.find("C1="), std::string::npos);
    EXPECT_NE(text.find("C2="), std::string::npos);
    // No description: no CV line.
    EXPECT_EQ(Format(342, "", o).substr(0, 16), "@PJL COMMENT \"C1");
    EXPECT_EQ(Format(1, "", o), "");
    EXPECT_EQ(FormatJobComments(nullptr, 342, "", o), 0);
    std::vector<uint8_t> buffer(4);
    EXPECT_EQ(FormatJobComments(buffer.data(), 0, "", o), 0);
}

}  // namespace
}  // namespace tvra
