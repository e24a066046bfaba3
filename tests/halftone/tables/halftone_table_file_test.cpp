// The halftoning set-up reading its screens and tables from colour-table
// files and memory images written with the container writer.
#include <gtest/gtest.h>

#include "colour/cts_writer.h"
#include "halftone/setup/halftoning_service.h"
#include "halftone/screens/screen_loader.h"
#include "halftone/halftone_fixtures.h"
#include "interface/conversion_options.h"
#include "interface/pixel_format.h"
#include "interface/service_entries.h"
#include "support/temp_dir.h"

namespace tvra {
namespace {

using test::ParameterBlock;

// The stored key is eight bytes, with the channel in byte 3 and the alternate flag in byte 4. The
// others stay 0.
std::vector<uint8_t> Key(uint8_t channel, uint8_t alternate = 0) {
    std::vector<uint8_t> key(8, 0);
    key[3] = channel;
    key[4] = alternate;
    return key;
}

// Gray: a 5-wide threshold table; black: a cell-order part 2 wide with its
// curve; the edge-enhancement parameters.
CCTSWriter FixtureFile() {
    CCTSWriter writer;
    // Width 5 was chosen to differ from the built-in 96, so the tests can tell from the cell width
    // where a screen came from.
    writer.AddTable(kPrintScreenTable, Key(kScreenGray),
                    ParameterBlock(test::ScreenTableData(5, 1, 1, {9, 8, 7, 6, 5})));
    // Black has no threshold table in the file. Its screen is composed from this part and the
    // curve below, which are stored under the screen table's id plus an offset.
    writer.AddTable(kPrintScreenTable + kCellOrderPartOffset, Key(kScreenBlack),
                    ParameterBlock(test::CellOrderData({2, 2, 0, 1, 1, 1, 1, {1, 2, 3, 4}, {0}})));
    writer.AddTable(kPrintScreenTable + kCurvePartOffset, Key(kScreenBlack),
                    ParameterBlock(test::IdentityCurveData()));
    // The leading 9 reappears as params[0], which is 0 when no table is loaded.
    writer.AddTable(1010, std::vector<uint8_t>(8, 0),
                    ParameterBlock({9, 1, 0xFF, 0xFF, 0xFF, 1, 1, 0, 1, 1, 0}));
    return writer;
}

class HalftoneTableFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context only points at these members, so they live in the fixture and outlast the
        // release in TearDown.
        context.slot = &slot;
        context.stage = &stage;
        context.options = &options;
        ASSERT_EQ(HalftoningService(kCommandCreate, nullptr, nullptr, &context), 1);
    }
    void TearDown() override { HalftoningService(kCommandRelease, nullptr, nullptr, &context); }

    int32_t Initialize(int32_t requested, int32_t input) {
        // A fresh descriptor keeps the results of an earlier conversion from satisfying the checks
        // of the next.
        stage = StageDescriptor{};
        stage.requestedFormat = requested;
        stage.pipelineInput = input;
        return HalftoningService(kCommandInitializeConversion, nullptr, nullptr, &context);
    }
    // Valid only between the create and release commands, while the slot's state holds the service
    // object.
    CHalftoningService& Service() { return *static_cast<CHalftoningService*>(slot.state); }

    ServiceSlot slot;
    StageDescriptor stage;
    ConversionOptions options;
    ServiceContext context;
};

TEST_F(HalftoneTableFileTest, ScreensComeFromTheFileInEitherByteOrder) {
    testing::TempDir dir;
    // The same contents are written in both byte orders and must give identical results.
    for (CtsByteOrder order : {CtsByteOrder::Native, CtsByteOrder::Swapped}) {
        const std::string path = dir.File(order == CtsByteOrder::Native ? "n.cts" : "s.cts");
        ASSERT_TRUE(FixtureFile().WriteFile(path, order));
        context.ctsPath = path.c_str();
        // Reset so that the count below covers the first set-up of this pass alone.
        options.tableUsage = {};
        ASSERT_EQ(Initialize(kBlack1, kGray8), 1);
        EXPECT_EQ(Service().screens[0].cellWidth, 5);
        EXPECT_EQ(stage.stageParam, 5);
        EXPECT_EQ(options.tableUsage.count, 2);  // the screen and the parameters
        ASSERT_EQ(Initialize(kKcmy1x4, kRgb24), 1);
        EXPECT_EQ(Service().screens[0].cellWidth, 2);   // black, composed
        // The file has no cyan screen, so the built-in one, 96 wide, fills in beside the black one
        // from the file. A missing table does not spoil those that are present.
        EXPECT_EQ(Service().screens[2].cellWidth, 96);  // cyan, built in
        EXPECT_EQ(Service().iemTables.params[0], 9);
    }
}

TEST_F(HalftoneTableFileTest, AMemoryImageReplacesTheFileAndNoFileMeansBuiltIns) {
    // The options take a bare pointer into this vector, so it has to stay alive and unchanged
    // during the set-up.
    const std::vector<uint8_t> image = FixtureFile().Write(CtsByteOrder::Native);
    options.externalTable = image.data();
    options.externalTableSize = image.size();
    // No file can be read from this path, so a width of 5 can only come from the memory image.
    context.ctsPath = "/nonexistent/tv.cts";
    ASSERT_EQ(Initialize(kBlack1, kGray8), 1);
    EXPECT_EQ(Service().screens[0].cellWidth, 5);

    options.externalTable = nullptr;
    options.externalTableSize = 0;
    ASSERT_EQ(Initialize(kBlack1, kGray8), 1);  // still enabled, with the built-in screen
    // Both values are back at their defaults, which shows that nothing loaded from the image
    // lingers in the service.
    EXPECT_EQ(Service().screens[0].cellWidth, 96);
    EXPECT_EQ(Service().iemTables.params[0], 0);
}

}  // namespace
}  // namespace tvra
