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
    void Emit(const std::vector<uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
};

TEST(FilterAbstractTest, AppendsUntilTheCapacityAndDropsWhatDoesNotFit) {
    EchoFilter filter;
    std::vector<uint8_t> buffer(8, 0xEE);
    filter.SetOutput(&FilterAbstract::AppendToOutput, &filter);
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
    EXPECT_EQ(block.Plane(1).data(), data.data() + 45);
    EXPECT_EQ(block.Plane(1).size(), 40u);
    EXPECT_EQ(block.Plane(2).size(), 10u);  // starts at 90 of 100
    EXPECT_TRUE(block.Plane(3).empty());
    EXPECT_TRUE(block.Plane(-1).empty());
    block.data = nullptr;
    EXPECT_TRUE(block.Plane(0).empty());
}

TEST(FilterFactoryTest, BuildsOnlyTheFiltersThatExist) {
    for (int32_t id : {1000, 1001}) {
        auto filter = CreateFilter(id);
        ASSERT_NE(filter, nullptr) << id;
        EXPECT_EQ(filter->BytesWritten(), 0);
        EXPECT_TRUE(IsFilterAvailable(id));
    }
    EXPECT_FALSE(IsFilterAvailable(10));  // a language of its own, not in this build
}

}  // namespace
}  // namespace tvra
