// What the print-format stage reads of the colour-table file: the page flags
// of its parameter table and the description that the CV comment shows.
#include "output/print_format_param.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "colour/cts_format.h"
#include "colour/cts_table_id.h"
#include "colour/cts_writer.h"
#include "interface/conversion_options.h"
#include "output/job_comments.h"
#include "output/print_format_driver.h"
#include "support/temp_dir.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

// A colour-table file whose table 1008 holds `data` behind a head with
// `count32` 32-bit and `count8` 8-bit values.
std::string WriteTableFile(const testing::TempDir& dir, const char* file, uint32_t count32,
                           uint32_t count8, const Bytes& data, const char* name = "tv colour v1.2",
                           CtsByteOrder order = CtsByteOrder::Native) {
    // The counts go into the head as given and are not checked against `data`, which lets a test
    // declare more values than it stores.
    CtsParameterBlock head;
    head.count32A = count32;
    head.count8A = count8;
    Bytes payload(kCtsParameterHeadSize);
    head.Write(payload.data());
    payload.insert(payload.end(), data.begin(), data.end());
    CCTSWriter writer;
    // The smaller length keeps a long name inside the fixed header field; no terminator is copied.
    std::memcpy(writer.Header().name, name,
                std::min(std::strlen(name), sizeof writer.Header().name));
    std::memcpy(writer.Header().timeStamp, "2014/08/06,12:00:00", 19);
    // This table comes first so that the parameter table sits at directory index 1, and a recorded
    // use of it reads 2.
    writer.AddTable(CTS_CURVE, Bytes{}, Bytes{2, 0, 1, 0, 0, 0});
    writer.AddTable(CTS_PRINTFORMAT_PARAM, Bytes(12, 0), payload);
    const std::string path = dir.File(file);
    // The helper returns a value, so it cannot use ASSERT; a failed write is recorded and the test
    // goes on.
    EXPECT_TRUE(writer.WriteFile(path, order));
    return path;
}

TEST(PrintFormatParamTest, PageFlagsFromTheParameterTable) {
    testing::TempDir dir;
    const Bytes flags = {9, 8, 7, 6};
    for (CtsByteOrder order : {CtsByteOrder::Native, CtsByteOrder::Swapped}) {
        // Fresh options for each byte order, or the usage count would be 2 in the second round.
        ConversionOptions options;
        const std::string path = WriteTableFile(dir, "one.cts", 1, 0, flags, "tv colour v1.2", order);
        const auto read = ReadPrintFormatParam(&options, path.c_str());
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(Bytes(read->begin(), read->end()), flags);
        // The read is recorded: the table's directory index + 1.
        EXPECT_EQ(options.tableUsage.count, 1);
        EXPECT_EQ(options.tableUsage.entries[0], 2);
    }

    ConversionOptions options;
    // One 32-bit value holds the four bytes of the flags; three 8-bit values are one byte short,
    // so nothing is returned.
    const std::string three = WriteTableFile(dir, "three.cts", 0, 3, {1, 2, 3});
    EXPECT_FALSE(ReadPrintFormatParam(&options, three.c_str()));
    // Counts that claim more data than the payload holds.
    const std::string claims = WriteTableFile(dir, "short.cts", 2, 0, flags);
    // Two 32-bit values need 8 bytes, but only 4 follow the head.
    EXPECT_FALSE(ReadPrintFormatParam(&options, claims.c_str()));
    EXPECT_FALSE(ReadPrintFormatParam(&options, dir.File("missing.cts").c_str()));
    EXPECT_FALSE(ReadPrintFormatParam(&options, nullptr));
    // The file is a good one here, so the null options alone cause the refusal. The temporary path
    // string lives until the whole expression is done.
    EXPECT_FALSE(ReadPrintFormatParam(nullptr, WriteTableFile(dir, "one.cts", 1, 0, flags).c_str()));
}

TEST(PrintFormatParamTest, TheStageHandsTheFlagsToEveryPage) {
    testing::TempDir dir;
    const std::string path = WriteTableFile(dir, "flags.cts", 1, 0, {1, 0, 1, 0});
    testing::PrintFormatDriver driver(1000);
    driver.SetCtsPath(path.c_str());
    // The driver negotiated in its constructor, before it had a path, so the command is sent again
    // for the flags to be read.
    driver.Call(kCommandInitializeConversion, nullptr, nullptr, &driver.Stage());
    JobRecord job{};
    ASSERT_EQ(driver.StartJob(job), 1);
    PageSetup setup{};
    setup.paperCode = 9;
    setup.xResolution = setup.yResolution = 100;
    ASSERT_EQ(driver.StartPage(setup), 1);
    // Without a table file flag 0 is 0 and flag 1 is 1, so these values can only come from the
    // file.
    EXPECT_EQ(Bytes(setup.pageFlags, setup.pageFlags + 4), (Bytes{1, 0, 1, 0}));
    EndPageRecord end{};
    // The page has to end here, because a start page is refused while another page is open.
    ASSERT_EQ(driver.EndPage(end), 1);

    // A file without the table leaves them as they were.
    const std::string none = WriteTableFile(dir, "none.cts", 0, 3, {5, 5, 5});
    driver.SetCtsPath(none.c_str());
    driver.Call(kCommandInitializeConversion, nullptr, nullptr, &driver.Stage());
    ASSERT_EQ(driver.StartPage(setup), 1);
    EXPECT_EQ(Bytes(setup.pageFlags, setup.pageFlags + 4), (Bytes{1, 0, 1, 0}));
}

TEST(PrintFormatParamTest, DescriptionForTheCvLine) {
    testing::TempDir dir;
    const std::string path = WriteTableFile(dir, "d.cts", 1, 0, {0, 1, 1, 1});
    // Of the name only the part after "tv colour " is shown, followed by the time stamp in
    // parentheses.
    EXPECT_EQ(ReadCtsDescription(path.c_str(), ""), "v1.2(2014/08/06,12:00:00)");
    // A second path that names no existing file gives the same text as an empty one.
    EXPECT_EQ(ReadCtsDescription(path.c_str(), dir.File("no-ucs").c_str()),
              "v1.2(2014/08/06,12:00:00)");
    EXPECT_EQ(ReadCtsDescription(dir.File("missing.cts").c_str(), nullptr), "");
    EXPECT_EQ(ReadCtsDescription("", nullptr), "");

    // A quote in the table file's name cannot end the PJL quote.
    const std::string quoted =
        WriteTableFile(dir, "q.cts", 1, 0, {0, 1, 1, 1}, "tv colour v\"@PJL");
    ConversionOptions options;
    Bytes buffer(1024);
    const int32_t written = FormatJobComments(buffer.data(), kJobCommentCapacity,
                                              ReadCtsDescription(quoted.c_str(), nullptr), options);
    const std::string text(buffer.begin(), buffer.begin() + written);
    // Only the text before the first carriage return is compared, so the later comment lines do
    // not matter. The quote is dropped and the rest of the name stays.
    EXPECT_EQ(text.substr(0, text.find('\r')),
              "@PJL COMMENT \"CV=v@PJL(2014/08/06,12:00:00)\"");
}

TEST(PrintFormatParamTest, JobStartHandsTheCommentsToTheFirstFilter) {
    // The ORBX filter copies the comment block into its job header.
    testing::TempDir dir;
    const std::string path = WriteTableFile(dir, "c.cts", 1, 0, {0, 1, 1, 1});
    testing::PrintFormatDriver driver(150);
    ASSERT_EQ(driver.Stage().enabled, 1);
    // No second initialize command is needed here: the path travels in the context of the job
    // start, which builds the comments.
    driver.SetCtsPath(path.c_str());
    JobRecord job{};
    ASSERT_EQ(driver.StartJob(job), 1);
    const std::string stream(driver.Stream().begin(), driver.Stream().end());
    // Searching for both lines as one string also checks that C1 follows CV directly, with only
    // the line end between them.
    EXPECT_NE(stream.find("@PJL COMMENT \"CV=v1.2(2014/08/06,12:00:00)\"\r\n"
                          "@PJL COMMENT \"C1="),
              std::string::npos);
}

}  // namespace
}  // namespace tvra
