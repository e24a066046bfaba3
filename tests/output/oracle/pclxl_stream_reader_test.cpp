// The PCL XL reader must refuse what a printer would: a sound job written
// with the stream writers, and the same job broken in one place each.
#include "output/oracle/pclxl_stream_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/filters/pclxl_writer.h"
#include "output/oracle/stream_oracle.h"

namespace tvra::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Apart from kNone, a value needs both a branch in MakeJob and a row in the table of the last
// test. The compiler notices neither omission: without a branch the job stays sound, and without a
// row the fault is not tried.
enum class Fault {
    kNone, kValueWithoutId, kForeignAttribute, kMissingAttribute, kShortImage, kStrayData,
    kImageOutsidePage, kRowsShort, kNoEndSession, kExecWithoutOverlay, kPlaneWithoutEnd,
    kTrailingBytes,
};

void Append(void* context, const uint8_t* data, size_t length) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), data, data + length);
}

// A gray page of one 8 x 2 image in delta rows (two rows of 8 bytes, the
// second equal to the first), with an object plane ahead of it.
Bytes MakeJob(Fault fault) {
    Bytes out;
    PclXlWriter w(&Append, &out);
    w.Raw("\x1b%-12345X@PJL ENTER LANGUAGE = PCLXL\r\n) HP-PCL XL;2;1;Comment x\n");
    w.BeginSession(600, 600);
    w.OpenDataSource();
    if (fault == Fault::kImageOutsidePage) w.BeginImage(8, 2, 8, 2);
    w.BeginPage(2, 1);
    w.SetColorSpace(pclxl::kGray);
    if (fault == Fault::kValueWithoutId) w.UByte(3);
    if (fault == Fault::kForeignAttribute) {
        w.UInt16(1);
        w.Attribute(pclxl::kPageCopies);
    }
    // The sound branch's cursor of 10 is the cursorY that ReadsTheSoundJob expects. The faulty
    // branch writes the bare operator, so its attribute is the one thing lacking.
    if (fault == Fault::kMissingAttribute) {
        w.Operator(pclxl::kSetCursor);
    } else {
        w.SetCursor(10);
    }
    if (fault == Fault::kExecWithoutOverlay) w.ExecStream(pclxl::kOverlayStreamName);
    if (fault == Fault::kStrayData) w.EmbeddedData(Bytes{1, 2});
    // Object plane of 8 x 1: one delta row, all 8 bytes replaced.
    Bytes begin(68, 0);
    std::copy_n("BEGINPBINFO", 11, begin.begin());
    begin[16] = 1;
    begin[20] = 8;
    begin[24] = 1;
    begin[28] = 8;
    begin[32] = 3;
    w.Comment(begin);
    Bytes data(24, 0);
    std::copy_n("READPBINFO", 10, data.begin());
    // A delta row starts with its byte count, low byte first: 9 is one command byte plus 8 data
    // bytes. The command 0xE0 holds the replaced bytes less one in its top three bits (7, so 8
    // bytes) and the offset in the lower five (0).
    const Bytes planeRow = {9, 0, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8};
    data[16] = 1;
    // The row's size, 11, goes into a single byte, so planeRow must stay below 256 bytes.
    data[20] = static_cast<uint8_t>(planeRow.size());
    data.insert(data.end(), planeRow.begin(), planeRow.end());
    w.Comment(data);
    if (fault != Fault::kPlaneWithoutEnd) {
        Bytes end(16, 0);
        std::copy_n("ENDPBINFO", 9, end.begin());
        w.Comment(end);
    }
    w.BeginImage(5, 2, 5, 2);  // 5 gray pixels: rows of 8 bytes
    w.ReadImage(0, fault == Fault::kShortImage ? 1 : 2, pclxl::kCompressDeltaRow);
    // The first row replaces all 8 bytes: five pixels, then three zeros of padding. The second row
    // is only a count of 0, which changes nothing and so repeats the row above; kRowsShort leaves
    // that count out while ReadImage still announces two rows.
    Bytes rows = {9, 0, 0xE0, 10, 20, 30, 40, 50, 0, 0, 0};
    if (fault != Fault::kRowsShort) rows.insert(rows.end(), {0, 0});
    // ReadImage announces one line here, so the data is cut to the 11 bytes of that line. The data
    // then agrees with ReadImage, and only the image's source height of 2 is left unmet.
    if (fault == Fault::kShortImage) rows.resize(11);
    w.EmbeddedData(rows);
    w.EndImage();
    w.EndPage(1);
    w.CloseDataSource();
    if (fault != Fault::kNoEndSession) w.EndSession();
    w.Raw("\x1b%-12345X");
    if (fault == Fault::kTrailingBytes) w.Raw("x");
    return out;
}

TEST(PclXlStreamReaderTest, ReadsTheSoundJob) {
    std::string why;
    const auto job = ReadPclXlJob(MakeJob(Fault::kNone), why);
    ASSERT_TRUE(job.has_value()) << why;
    ASSERT_EQ(job->pages.size(), 1u);
    ASSERT_EQ(job->pages[0].images.size(), 1u);
    const PclXlImage& image = job->pages[0].images[0];
    EXPECT_EQ(image.cursorY, 10);
    EXPECT_EQ(image.rows, (Bytes{10, 20, 30, 40, 50, 0, 0, 0, 10, 20, 30, 40, 50, 0, 0, 0}));
    EXPECT_EQ(image.objectPlane, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(job->pages[0].mediaSize, 2u);
    EXPECT_TRUE(StreamOracle::Instance().Check(2, MakeJob(Fault::kNone)).wellFormed);
}

TEST(PclXlStreamReaderTest, RefusesJobsBrokenInOnePlace) {
    const std::pair<Fault, const char*> faults[] = {
        {Fault::kValueWithoutId, "value without attribute id"},
        {Fault::kForeignAttribute, "attribute of another operator"},
        {Fault::kMissingAttribute, "operator without its attribute"},
        {Fault::kShortImage, "ReadImage lines short of the source height"},
        {Fault::kStrayData, "embedded data after no ReadImage"},
        {Fault::kImageOutsidePage, "image outside a page"},
        {Fault::kRowsShort, "data that decodes to fewer rows"},
        {Fault::kNoEndSession, "session not ended"},
        {Fault::kExecWithoutOverlay, "stream executed that was never stored"},
        {Fault::kPlaneWithoutEnd, "object plane records not ended"},
        {Fault::kTrailingBytes, "bytes after the job"},
    };
    for (const auto& [fault, name] : faults) {
        // A fresh string for each fault keeps the reason of an earlier refusal from satisfying the
        // check that this one gives a reason too.
        std::string why;
        EXPECT_FALSE(ReadPclXlJob(MakeJob(fault), why).has_value()) << name;
        EXPECT_FALSE(why.empty()) << name;
    }
}

}  // namespace
}  // namespace tvra::testing
