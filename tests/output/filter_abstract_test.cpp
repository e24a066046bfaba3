/*
 * Tests what the filters share: fitting a band to the printable lines, appending output to a
 * command's buffer, cutting a band block into planes, and creating filters by number. Output
 * passes from a filter's Write to the installed callback, which appends to the buffer given to
 * BeginCommand and keeps the byte count and the failure flag. Both last until the next
 * BeginCommand, so a filter needs SetOutput once and BeginCommand before each command.
 */
#include "output/filter_abstract.h"

#include <gtest/gtest.h>

#include <vector>

#include "output/filter_factory.h"
#include "output/page_record.h"

namespace tvra {
namespace {

// A filter that writes what it is told to, for the base's output path.
class EchoFilter : public FilterAbstract {
public:
    void GetBandGeometry(PageRecord*) override {}
    bool StartJob(int32_t, int32_t, const JobHeaderInfo*) override { return true; }
    bool EndJob(PageRecord*) override { return true; }
    bool StartPage(PageRecord*) override { return true; }
    bool EndPage(PageRecord*) override { return true; }
    bool WriteBand(PageRecord*, BandBlock*) override { return true; }
    // Passes the bytes to the inherited Write unchanged. The overrides above write nothing, so the
    // byte counts in the tests come from here alone.
    void Emit(const std::vector<uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
};

TEST(FilterAbstractTest, BandsAreFittedToTheBandArea) {
    struct Case {
        int32_t banded;
        int32_t bandNumber;
        int64_t areaLines;
        bool written;
        int32_t lines;  // kept
    };
    // Bands of 128 lines in an area of 300: band 2 keeps 44 lines.
    for (const Case c : {Case{1, 0, 300, true, 128}, Case{1, 1, 300, true, 128}, Case{1, 2, 300, true, 44},
                         Case{1, 3, 300, false, 128}, Case{1, 2, 256, false, 128},
                         Case{1, -1, 300, false, 128}, Case{1, 0, 0, false, 128},
                         Case{0, 0, 100, true, 100}, Case{0, 1, 300, false, 128}}) {
        // A banded page places band n at line n x 128. Band 2 starts at 256, so an area of 300
        // leaves it 44 lines and an area of 256 leaves none. A page that is not banded takes band
        // 0, cut to the area, and refuses band 1. A refused band keeps its 128 lines.
        PageRecord page;
        page.banded = c.banded;
        page.bandHeight = 128;
        std::vector<uint8_t> data(2 * 128 * 3);
        BandBlock block;
        block.data = data.data();
        block.dataSize = data.size();
        block.lines = 128;
        block.rowBytes = 3;
        block.planes = 2;
        block.bandNumber = c.bandNumber;
        // Taken before the fit, when plane 1 starts at 128 x 3 = 384. Were the plane distance to
        // shrink with the lines, 44 lines would put it at 132, in the middle of plane 0.
        const uint8_t* secondPlane = block.Plane(1).data();
        EXPECT_EQ(FitBandToArea(page, c.areaLines, block), c.written) << c.bandNumber << " " << c.areaLines;
        EXPECT_EQ(block.lines, c.lines) << c.bandNumber;
        // The planes stay where they are, each holding the kept lines.
        EXPECT_EQ(block.Plane(1).data(), secondPlane) << c.bandNumber;
        EXPECT_EQ(block.Plane(1).size(), static_cast<size_t>(c.lines) * 3) << c.bandNumber;
    }
}

TEST(FilterAbstractTest, AppendsUntilTheCapacityAndDropsWhatDoesNotFit) {
    EchoFilter filter;
    std::vector<uint8_t> buffer(8, 0xEE);
    filter.SetOutput(&FilterAbstract::AppendToOutput, &filter);
    // The capacity is 6 of the 8 bytes, so the last two 0xEE show that nothing is written past it.
    filter.BeginCommand(buffer.data(), 6);

    filter.Emit({1, 2, 3, 4});
    filter.Emit({});
    EXPECT_EQ(filter.BytesWritten(), 4);
    EXPECT_FALSE(filter.Failed());

    filter.Emit({5, 6, 7});  // one byte too many: nothing of it is written
    EXPECT_EQ(filter.BytesWritten(), 4);
    EXPECT_TRUE(filter.Failed());
    filter.Emit({5, 6});     // still fits, but the command stays failed
    EXPECT_EQ(filter.BytesWritten(), 6);
    EXPECT_TRUE(filter.Failed());
    EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0xEE, 0xEE}));

    filter.BeginCommand(buffer.data(), 6);
    EXPECT_EQ(filter.BytesWritten(), 0);
    EXPECT_FALSE(filter.Failed());
}

TEST(FilterAbstractTest, WithoutCallbackNothingIsWritten) {
    EchoFilter filter;
    std::vector<uint8_t> buffer(8, 0xEE);
    filter.BeginCommand(buffer.data(), 8);
    // Without a callback the bytes are dropped, and this does not count as a failure, unlike a
    // callback that has no buffer to append to.
    filter.Emit({1, 2});
    EXPECT_EQ(filter.BytesWritten(), 0);
    EXPECT_FALSE(filter.Failed());
    EXPECT_EQ(buffer[0], 0xEE);
}

TEST(FilterAbstractTest, AppendWithoutBufferFails) {
    EchoFilter filter;
    filter.SetOutput(&FilterAbstract::AppendToOutput, &filter);
    filter.BeginCommand(nullptr, 100);
    filter.Emit({1});
    EXPECT_EQ(filter.BytesWritten(), 0);
    EXPECT_TRUE(filter.Failed());
}

TEST(FilterAbstractTest, BandPlanesAreCutToTheBuffer) {
    std::vector<uint8_t> data(100);
    BandBlock block;
    block.data = data.data();
    block.dataSize = 100;
    block.rowBytes = 10;
    block.lines = 4;
    block.planeGap = 5;
    EXPECT_EQ(block.Plane(0).data(), data.data());
    EXPECT_EQ(block.Plane(0).size(), 40u);
    // Plane 1 starts after 4 lines of 10 bytes and the gap of 5, at 45. Plane 3 would start at
    // 135, beyond the 100 bytes, and is therefore empty.
    EXPECT_EQ(block.Plane(1).data(), data.data() + 45);
    EXPECT_EQ(block.Plane(1).size(), 40u);
    EXPECT_EQ(block.Plane(2).size(), 10u);  // starts at 90 of 100
    EXPECT_TRUE(block.Plane(3).empty());
    EXPECT_TRUE(block.Plane(-1).empty());
    block.data = nullptr;
    EXPECT_TRUE(block.Plane(0).empty());
}

TEST(FilterFactoryTest, BuildsTheFilterOfEveryLanguage) {
    for (int32_t id : {2, 6, 10, 20, 30, 100, 201, 300, 1000, 1001, 1002}) {
        // The factory and IsFilterAvailable have to agree on each of these numbers, and a new
        // filter must report no output before its first command.
        auto filter = CreateFilter(id);
        ASSERT_NE(filter, nullptr) << id;
        EXPECT_EQ(filter->BytesWritten(), 0);
        EXPECT_TRUE(IsFilterAvailable(id));
    }
}

}  // namespace
}  // namespace tvra
