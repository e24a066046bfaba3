// The fine-edge service's set-up and band framing, driven as the service
// manager drives them.
#include <gtest/gtest.h>

#include "fine_edge_fixture.h"
#include "fineedge/fine_edge_service.h"
#include "fineedge/fine_edge_state.h"
#include "interface/conversion_options.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"
#include "interface/service_entries.h"

namespace tvra {
namespace {

// One slot and stage of the service, created and released around a test.
struct FineEdgeSlot {
    // The create call gets everything through context, so the pointers to slot, stage and options
    // must be set before it. They lead to this object's own members and the destructor releases
    // the slot, so a FineEdgeSlot must not be copied or moved.
    explicit FineEdgeSlot(int32_t mode, const std::string& cts = "") : ctsPath(cts) {
        slot.options[0] = mode;
        context.ctsPath = ctsPath.empty() ? nullptr : ctsPath.c_str();
        context.slot = &slot;
        context.stage = &stage;
        context.options = &options;
        EXPECT_EQ(FineEdgeService(kCommandCreate, nullptr, nullptr, &context), 1);
    }
    ~FineEdgeSlot() { EXPECT_EQ(FineEdgeService(kCommandRelease, nullptr, nullptr, &context), 1); }
    // Starts from a blank stage, so that the values a test reads afterwards come from this call
    // alone. The return value is the service's own, which the tests expect to equal stage.enabled.
    int32_t Initialize(int32_t pipelineInput, int32_t requested, int32_t output) {
        stage = StageDescriptor{};
        stage.pipelineInput = pipelineInput;
        stage.requestedFormat = requested;
        options.outputFormat = output;
        return FineEdgeService(kCommandInitializeConversion, nullptr, nullptr, &context);
    }
    // The cast is unchecked: slot.state has to hold the service's object, so call this only
    // between creation and release.
    CFineEdge& State() { return *static_cast<CFineEdge*>(slot.state); }

    // Keeps the path alive, because context.ctsPath points into this string rather than holding a
    // copy.
    std::string ctsPath;
    ServiceSlot slot;
    StageDescriptor stage;
    ConversionOptions options;
    ServiceContext context;
};

// With the enable byte set, the table brings the stage in even under mode 0, where the built-in
// table leaves it out.
std::vector<uint8_t> EnablingGrayTable() {
    std::vector<uint8_t> table = test::TableCopy(BuiltinGrayEdgeTable(), gray_edge::kSize);
    table[gray_edge::kEnable] = 1;
    return table;
}

// Mode 1 is "ON" and mode 0 "OFF". One number, enabled, is expected both as the return value and
// in the stage; formatWords is likewise expected in both format fields.
struct SetupCase {
    const char* name;
    int32_t mode;
    bool enablingFile;
    int32_t pipelineInput, requested, output;
    int32_t enabled, extraLines;
    int32_t formatWords;  // words 3 and 4 afterwards
};

// A stage that takes part asks for 3 context lines for gray. For colour it asks for 2 under "ON"
// and 3 when a file table enables it under "OFF". A stage left out asks for none.
TEST(FineEdgeService, SetUpDecidesWhetherTheStageTakesPart) {
    testing::TempDir dir;
    std::vector<uint8_t> enablingColour = test::TableCopy(BuiltinColourEdgeTable(), colour_edge::kSize);
    enablingColour[colour_edge::kEnable] = 1;
    const std::string enabling = test::EdgeTableFile(
        dir.File("enabling.cts"),
        {{CTS_FINEEDGE_GRAY, 0, EnablingGrayTable()}, {CTS_FINEEDGE_KCMY, 0, enablingColour}});
    // Being left out does not always clear the formats: "OFF" or an unsuitable output keeps the
    // requested format in both words, while an input or request that the stage cannot serve, such
    // as KCMY32, leaves them 0.
    const SetupCase cases[] = {
        {"ON gray", 1, false, kGray8, kGray8, kBlack1, 1, 3, kGray8},
        {"ON gray from RGB", 1, false, kRgb24, kGray8Po8, kBlack4, 1, 3, kGray8Po8},
        {"OFF, built-in gray table", 0, false, kGray8, kGray8, kBlack1, 0, 0, kGray8},
        {"OFF, file table that enables", 0, true, kGray8, kGray8, kBlack2, 1, 3, kGray8},
        {"ON colour", 1, false, kRgb24, kCmyk32, kKcmy1x4, 1, 2, kCmyk32},
        {"ON colour from CMYK", 1, false, kCmyk32, kCmyk32Po8, kKcmy4x4, 1, 2, kCmyk32Po8},
        {"OFF, built-in colour table", 0, false, kRgb24, kCmyk32, kKcmy1x4, 0, 0, kCmyk32},
        {"OFF, colour file table that enables", 0, true, kBgre32, kCmyk32, kKcmy2x4, 1, 3, kCmyk32},
        {"colour with BLACK output", 1, false, kRgb24, kCmyk32, kBlack1, 0, 0, kCmyk32},
        {"colour from KCMY32 input", 1, false, kKcmy32, kCmyk32, kKcmy1x4, 0, 0, 0},
        {"GRAY8PE8", 1, false, kGray8, kGray8Pe8, kBlack1, 0, 0, kGray8Pe8},
        {"CMYK32PE8", 1, false, kRgb24, kCmyk32Pe8, kKcmy1x4, 0, 0, kCmyk32Pe8},
        {"gray with KCMY output", 1, false, kGray8, kGray8, kKcmy1x4, 0, 0, kGray8},
        {"gray from CMYK input", 1, false, kCmyk32, kGray8, kBlack1, 0, 0, 0},
        {"KCMY32 requested", 1, false, kRgb24, kKcmy32, kKcmy1x4, 0, 0, 0},
    };
    // Each case gets a new slot, so no table or state carries over from the case before.
    for (const SetupCase& c : cases) {
        FineEdgeSlot slot(c.mode, c.enablingFile ? enabling : "");
        EXPECT_EQ(slot.Initialize(c.pipelineInput, c.requested, c.output), c.enabled) << c.name;
        EXPECT_EQ(slot.stage.enabled, c.enabled) << c.name;
        EXPECT_EQ(slot.stage.extraLines, c.extraLines) << c.name;
        EXPECT_EQ(slot.stage.inputFormat, c.formatWords) << c.name;
        EXPECT_EQ(slot.stage.outputFormat, c.formatWords) << c.name;
    }
}

TEST(FineEdgeService, TablesComeByKeyAndShortOnesFallBack) {
    testing::TempDir dir;
    std::vector<uint8_t> shortTable = EnablingGrayTable();
    // One byte below kSize is enough for the table to be turned down.
    shortTable.pop_back();
    std::vector<uint8_t> named = EnablingGrayTable();
    // The threshold 42 is a marker that shows below which of the tables was picked.
    named[gray_edge::kThreshold] = 42;
    // Key byte 1 serves "ON" only; key byte 0 any setting.
    const std::string file = test::EdgeTableFile(
        dir.File("keys.cts"), {{CTS_FINEEDGE_GRAY, 1, named}, {CTS_FINEEDGE_GRAY, 0, shortTable}});

    FineEdgeSlot on(1, file);
    EXPECT_EQ(on.Initialize(kGray8, kGray8, kBlack1), 1);
    EXPECT_EQ(on.State().GrayTable()[gray_edge::kThreshold], 42);
    EXPECT_EQ(on.options.tableUsage.count, 1);
    EXPECT_EQ(on.options.tableUsage.entries[0], 1);

    // "OFF" finds the short table, which serves no kernel: the built-in one
    // is used, and it leaves the stage out.
    FineEdgeSlot off(0, file);
    // A result of 1 would mean that the enabling short table had been accepted.
    EXPECT_EQ(off.Initialize(kGray8, kGray8, kBlack1), 0);
    EXPECT_EQ(off.stage.extraLines, 0);
    // The built-in table was consulted, yet the state offers no table once the stage is left out.
    EXPECT_EQ(off.State().GrayTable(), nullptr);

    // A short colour table falls back in the same way.
    std::vector<uint8_t> shortColour = test::TableCopy(BuiltinColourEdgeTable(), colour_edge::kSize);
    shortColour[colour_edge::kEnable] = 1;
    shortColour.pop_back();
    const std::string colourFile =
        test::EdgeTableFile(dir.File("colour.cts"), {{CTS_FINEEDGE_KCMY, 0, shortColour}});
    FineEdgeSlot colour(0, colourFile);
    EXPECT_EQ(colour.Initialize(kRgb24, kCmyk32, kKcmy1x4), 0);
    EXPECT_EQ(colour.State().ColourTable(), nullptr);

    // Nothing writes this file. Set-up still succeeds under "ON", and the pointer comparison shows
    // that the built-in table itself is in use, not a copy.
    FineEdgeSlot missing(1, dir.File("none.cts"));
    EXPECT_EQ(missing.Initialize(kGray8, kGray8, kBlack1), 1);
    EXPECT_EQ(missing.State().GrayTable(), BuiltinGrayEdgeTable());
}

// A band as the band engine hands it on: `context` lines above and below
// the own lines, an object plane after the lines when the format has one.
struct Band {
    // With 10 own lines, 3 context lines and 24 gray pixels, d.lines is 16, the pixels take 384
    // bytes and the object plane another 384.
    Band(int32_t format, int32_t width, int32_t ownLines, int32_t context, int32_t bytesPerPixel,
         bool objects, uint8_t fill) {
        d.format = format;
        d.width = width;
        d.lines = ownLines + 2 * context;
        d.bytesPerLine = width * bytesPerPixel;
        d.contextAbove = context;
        d.contextBelow = context;
        const int32_t colour = d.lines * d.bytesPerLine;
        bytes.assign(static_cast<size_t>(colour + (objects ? d.lines * width : 0)), fill);
        // Neighbouring object bytes differ, so a plane copied from the wrong offset shows up.
        for (size_t i = colour; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
        d.bufferSize = static_cast<int32_t>(bytes.size());
        // The descriptor points into the vector, so bytes must not be resized and a Band must not
        // be copied.
        d.data = bytes.data();
    }
    std::vector<uint8_t> bytes;
    BandDescriptor d{};
};

TEST(FineEdgeService, BandsAreFramedAndObjectPlanesPassThrough) {
    FineEdgeSlot slot(1);
    ASSERT_EQ(slot.Initialize(kGray8, kGray8Po8, kBlack1), 1);
    Band in(kGray8Po8, 24, 10, 3, 1, true, 255);
    in.bytes[5 * 24 + 10] = 100;  // a lone dot on the band's third own line
    Band out(kGray8Po8, 24, 10, 0, 1, true, 255);
    ASSERT_EQ(FineEdgeService(kCommandProcessBand, &in.d, &out.d, &slot.context), 1);
    // Skips all 16 pixel lines, then the 3 context lines of the object plane. The output has no
    // context, so its plane starts after 10 lines.
    const uint8_t* inObjects = in.bytes.data() + 16 * 24 + 3 * 24;
    const uint8_t* outObjects = out.bytes.data() + 10 * 24;
    // Both planes start with the i * 7 pattern but 216 bytes apart, which makes them differ by 232
    // modulo 256, so they match only if the service copied the plane.
    EXPECT_TRUE(std::equal(inObjects, inObjects + 10 * 24, outObjects));
    EXPECT_EQ(out.bytes[2 * 24 + 10], 100);  // the lone dot is copied

    struct Refused {
        const char* name;
        void (*spoil)(Band& in, Band& out);
    };
    // Each entry spoils one condition of a pair of bands that would otherwise be accepted. The
    // last changes both formats, so that they still agree and only the unknown format can cause
    // the refusal.
    const Refused refused[] = {
        {"output says GRAY8", [](Band&, Band& o) { o.d.format = kGray8; }},
        {"output carries more context", [](Band&, Band& o) { o.d.contextAbove = 4; }},
        {"output narrower", [](Band&, Band& o) { o.d.width = 23; }},
        {"output too few lines", [](Band&, Band& o) { o.d.lines = 9; }},
        {"output line too short", [](Band&, Band& o) { o.d.bytesPerLine = 23; }},
        {"output buffer cannot hold the object plane", [](Band&, Band& o) { o.d.bufferSize -= 1; }},
        {"input buffer cannot hold its object plane", [](Band& i, Band&) { i.d.bufferSize -= 1; }},
        {"unknown format", [](Band& i, Band& o) { i.d.format = o.d.format = kKcmy32; }},
    };
    for (const Refused& r : refused) {
        // The input is filled with 100 and the output with 255, so pixels written before the
        // refusal would show in the comparison with before.
        Band badIn(kGray8Po8, 24, 10, 3, 1, true, 100);
        Band badOut(kGray8Po8, 24, 10, 0, 1, true, 255);
        r.spoil(badIn, badOut);
        const std::vector<uint8_t> before = badOut.bytes;
        EXPECT_EQ(FineEdgeService(kCommandProcessBand, &badIn.d, &badOut.d, &slot.context), 0) << r.name;
        EXPECT_EQ(badOut.bytes, before) << r.name;
    }
    EXPECT_EQ(FineEdgeService(kCommandProcessBand, nullptr, &out.d, &slot.context), 0);
    EXPECT_EQ(FineEdgeService(5, &in.d, &out.d, &slot.context), 0);
}

TEST(FineEdgeService, MissingContextLinesReadAsWhite) {
    // A band that carries one context line where the stage asked for three:
    // a vertical line through it is still a line with white beyond.
    FineEdgeSlot slot(1);
    ASSERT_EQ(slot.Initialize(kGray8, kGray8, kBlack1), 1);
    // Holds 6 lines, of which 4 are own lines. For the first own line one line above is present
    // and the two beyond it have to be supplied as white. The width must exceed 6, since the
    // kernels copy narrower bands unchanged.
    Band in(kGray8, 12, 4, 1, 1, false, 255);
    for (int32_t y = 0; y < in.d.lines; ++y) in.bytes[y * 12 + 6] = 100;
    Band out(kGray8, 12, 4, 0, 1, false, 255);
    // Calls the band function directly with the slot's state and options, so Initialize must have
    // chosen the table first.
    ASSERT_EQ(ProcessFineEdgeBand(&in.d, &out.d, &slot.State(), slot.slot.options), 1);
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(out.bytes[y * 12 + 6], 0) << y;  // E1 of 100
}

}  // namespace
}  // namespace tvra
