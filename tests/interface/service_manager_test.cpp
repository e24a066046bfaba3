// The service manager: slots created once, the chain resolved from the
// output back, unchanged conversions left alone, services released once.
#include <gtest/gtest.h>

#include "interface/fake_services.h"
#include "interface/pixel_format.h"
#include "platform/cpu_features.h"

namespace tvra::test {
namespace {

// Forced probe results outlive a single manager, so TearDown resets the probe; otherwise a result
// forced here would decide the SIMD flag of tests that run later in the same process.
class ServiceManagerTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ResetSse2Probe(); }
    // As a fixture member this outlives the handles and managers that the test bodies declare, so
    // their teardown still finds the fakes in place and can be counted.
    FakeServices fakes;
};

// The flag becomes 1 only when the creation string asks for SIMD and the probe agrees. Without
// ID_SIMD=ON the probe must not even run: the third row forces a positive result and still expects
// flag 0 and a probe count of 0.
TEST_F(ServiceManagerTest, SimdFlagFollowsRequestAndProbe) {
    struct Case {
        const char* creation;
        int forced;  // -1: do not force
        int32_t simd;
        bool probed;
    };
    const Case cases[] = {
        {"ID_SIMD=ON", 0, 0, true},
        {"ID_SIMD=ON", 1, 1, true},
        {"", 1, 0, false},
        {"ID_SIMD=OFF", 1, 0, false},
    };
    for (const Case& c : cases) {
        // Starts the count again for each row, so the check after Create sees only the probing
        // which that creation caused.
        platform::ResetSse2Probe();
        if (c.forced >= 0) platform::ForceSse2ProbeResult(c.forced == 1);
        HandleInfo info{};
        CInterfaceManager* manager = CInterfaceManager::Create(c.creation, &info);
        ASSERT_NE(manager, nullptr) << c.creation;
        EXPECT_EQ(InterfaceManagerTestPeer(manager).GetServiceManager().Simd(), c.simd)
            << c.creation;
        EXPECT_EQ(platform::Sse2ProbeCount() > 0, c.probed) << c.creation;
        delete manager;
    }
}

// Slot 0 is the auxiliary service, driven through TVRA_MODE_SUBSERVICE rather than as a stage of
// the chain. The result 7 marks an answer that came from the fake, while 0 is what Process returns
// when the slot was never created. The option belongs to the creation string, the third argument
// of MakeHandle.
TEST_F(ServiceManagerTest, AuxiliarySlotOnlyWhenItsOptionIsSet) {
    fakes.Slot(0).result = 7;
    int a = 0, b = 0;
    {
        Handle empty;
        ASSERT_TRUE(MakeHandle(empty, "ID_INPUTFORMAT=GRAY8"));
        EXPECT_FALSE(empty->GetServiceManager().HasService(0));
        EXPECT_EQ(empty->Process(TVRA_MODE_SUBSERVICE, &a, &b), 0);
        EXPECT_EQ(fakes.Slot(0).commands[kCommandCreate], 0);
    }
    Handle gray;
    ASSERT_TRUE(MakeHandle(gray, "ID_INPUTFORMAT=GRAY8", "ID_GRAYSCALEENHANCEMENT=ON"));
    EXPECT_TRUE(gray->GetServiceManager().HasService(0));
    EXPECT_EQ(gray->Process(TVRA_MODE_SUBSERVICE, &a, &b), 7);
    EXPECT_EQ(fakes.Slot(0).commands[kCommandProcessBand], 1);
}

// A service that refuses the create command leaves its slot empty for the life of the handle. The
// fake would enable itself if asked, so enabled being 0 shows that initialization passed it by.
// Slots are numbered one below their stage: colour is stage 3 and slot 2.
TEST_F(ServiceManagerTest, ServiceThatDeclinesCreateIsNeverAskedAgain) {
    fakes.Stage(kStageColour).creates = false;
    fakes.Stage(kStageColour).enables = true;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8"));
    EXPECT_FALSE(handle->GetServiceManager().HasService(2));
    EXPECT_EQ(fakes.Stage(kStageColour).commands[kCommandCreate], 1);
    EXPECT_EQ(fakes.Stage(kStageColour).commands[kCommandInitializeConversion], 0);
    EXPECT_EQ(handle->GetPipeline().Stage(kStageColour).enabled, 0);
    EXPECT_EQ(handle->GetRouteCode(), kRouteNone);
}

// Index i of both arrays stands for stage i + 2. The remaining numbers are what the resolved
// pipeline must report; first and last are stage numbers, both 0 when no stage is enabled.
struct ChainCase {
    const char* name;
    std::array<bool, 5> enabled;     // stages 2 to 6
    std::array<int32_t, 5> extra;    // extra lines of stages 2 to 6
    int32_t total, halftoneLines, first, last, route;
};

// In these rows the total is the sum of the stages' extra lines plus halftoneLines, which is 1
// when the halftone stage wants lines and 0 otherwise. Fine edge and halftone with 1 line each
// give 1 + 1 + 1 = 3; colour with 1 and halftone with 0 give 1.
TEST_F(ServiceManagerTest, ChainIsResolvedFromTheOutputBack) {
    const ChainCase cases[] = {
        {"halftone alone", {0, 0, 0, 1, 0}, {0, 0, 0, 2, 0}, 3, 1, 5, 5, 14},
        {"colour and halftone", {0, 1, 0, 1, 0}, {0, 1, 0, 0, 0}, 1, 0, 3, 5, 19},
        {"colour alone", {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 3, 3, 2},
        {"fine edge and halftone", {0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}, 3, 1, 4, 5, 17},
        {"print format alone", {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, 0, 0, 6, 6, 21},
        {"whole printing chain", {1, 1, 1, 1, 1}, {0, 1, 0, 1, 0}, 3, 1, 2, 6, 25},
        {"nothing", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
    };
    for (const ChainCase& c : cases) {
        // The fakes keep their settings and counters across handles, so each row has to start from
        // a reset. The previous row's handle is already gone by then, since it lives inside the
        // loop body.
        fakes.Reset();
        for (int i = 0; i < 5; ++i) {
            fakes.Stage(i + 2).enables = c.enabled[i];
            fakes.Stage(i + 2).extraLines = c.extra[i];
            // Every stage takes gray and gives what it is asked for, so
            // that the chain leads from the input to the output.
            fakes.Stage(i + 2).inputFormat = kGray8;
        }
        Handle handle;
        ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1")) << c.name;
        const PipelineDescriptor& p = handle->GetPipeline();
        EXPECT_EQ(p.extraLines, c.total) << c.name;
        EXPECT_EQ(p.halftoneLines, c.halftoneLines) << c.name;
        EXPECT_EQ(p.firstStage, c.first) << c.name;
        EXPECT_EQ(p.lastStage, c.last) << c.name;
        EXPECT_EQ(handle->GetRouteCode(), c.route) << c.name;
        // The caller learns the context lines from the conversion info, which must agree with the
        // pipeline.
        EXPECT_EQ(handle.info.extraLines, c.total) << c.name;
    }
}

// A chain whose stages do not hand each other what they want would take
// every band and give nothing back: the conversion is refused, leaves no
// route, and is refused again when repeated.
TEST_F(ServiceManagerTest, ChainThatDoesNotLeadFromInputToOutputIsRefused) {
    // A colourIn of 0 turns the colour stage off, leaving halftoning to take the input itself. In
    // the fourth row colour hands on kGray8Po8 while halftoning wants kGray8, so the link is
    // broken. Print format is exempt from the output check: the last row ends in kGray8Direct
    // although kBlack1 was requested, and is accepted.
    struct Case {
        const char* name;
        int32_t colourIn, colourOut, halftoneIn, halftoneOut;  // -1: as asked
        bool printFormat;
        bool accepted;
    };
    const Case cases[] = {
        {"connected", kGray8, -1, -1, -1, false, true},
        {"first stage wants another input", kGray8Pe8, -1, -1, -1, false, false},
        {"halftoning alone wants what the input is not", 0, 0, kGray8Pe8, -1, false, false},
        {"colour gives what halftoning did not ask for", kGray8, kGray8Po8, kGray8, -1, false, false},
        {"last stage gives another output", kGray8, -1, -1, kBlack2, false, false},
        {"print format last gives its stream", kGray8, -1, -1, -1, true, true},
    };
    for (const Case& c : cases) {
        fakes.Reset();
        FakeStage& colour = fakes.Stage(kStageColour);
        FakeStage& halftone = fakes.Stage(kStageHalftone);
        colour.enables = c.colourIn != 0;
        colour.inputFormat = c.colourIn;
        colour.outputFormat = c.colourOut;
        halftone.enables = true;
        halftone.inputFormat = c.halftoneIn;
        halftone.outputFormat = c.halftoneOut;
        fakes.Stage(kStagePrintFormat).enables = c.printFormat;
        fakes.Stage(kStagePrintFormat).outputFormat = kGray8Direct;
        const char* conversion = "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1,N_SOURCEHEIGHT=10";
        Handle handle;
        HandleInfo handleInfo{};
        handle.manager = CInterfaceManager::Create("", &handleInfo);
        ASSERT_NE(handle.manager, nullptr);
        ConversionInfo info{};
        // A sentinel: a refused conversion must leave the caller's info untouched, so -1 has to
        // survive both calls.
        info.extraLines = -1;
        EXPECT_EQ(handle->InitializeConversion(conversion, &info), c.accepted ? 1 : 0) << c.name;
        // The repeat separates a remembered success from a failure. An accepted string is
        // recognised as unchanged and halftoning is set up once; a refused one must not be
        // remembered as current, so the services are asked again and the count reaches 2.
        EXPECT_EQ(handle->InitializeConversion(conversion, &info), c.accepted ? 1 : 0) << c.name;
        EXPECT_EQ(halftone.commands[kCommandInitializeConversion], c.accepted ? 1 : 2) << c.name;
        if (c.accepted) continue;
        EXPECT_EQ(info.extraLines, -1) << c.name;
        EXPECT_EQ(handle->GetRouteCode(), kRouteNone) << c.name;
        // Even a well-formed band must stop before the first stage after a refusal, hence result 0
        // and no recorded halftone call.
        OwnedBand band(kGray8, 8, 10);
        BandDescriptor out = OutputBand(kBlack1, 8, 10);
        EXPECT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 0) << c.name;
        EXPECT_TRUE(halftone.calls.empty()) << c.name;
    }
}

// Formats are negotiated from the output backwards. Print format and halftoning are both asked for
// kKcmy1x4; halftoning wants kCmyk32, so fine edge and then colour are asked for that. Disabled
// stages are asked too, but do not change the format passed on.
TEST_F(ServiceManagerTest, EachStageIsAskedForWhatTheNextEnabledStageWants) {
    FakeStage& colour = fakes.Stage(kStageColour);
    FakeStage& fineEdge = fakes.Stage(kStageFineEdge);
    FakeStage& halftone = fakes.Stage(kStageHalftone);
    colour.enables = true;
    colour.inputFormat = kRgb24;
    colour.outputFormat = kCmyk32;
    colour.extraLines = 1;
    halftone.enables = true;
    halftone.inputFormat = kCmyk32;
    halftone.outputFormat = kKcmy1x4;
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4"));
    ASSERT_EQ(halftone.requestedFormats.size(), 1u);
    EXPECT_EQ(halftone.requestedFormats[0], kKcmy1x4);
    EXPECT_EQ(fineEdge.requestedFormats[0], kCmyk32);
    EXPECT_EQ(colour.requestedFormats[0], kCmyk32);
    EXPECT_EQ(fakes.Stage(kStagePrintFormat).requestedFormats[0], kKcmy1x4);
    const PipelineDescriptor& p = handle->GetPipeline();
    EXPECT_EQ(p.Stage(kStageColour).pipelineInput, kRgb24);
    EXPECT_EQ(p.extraLines, 1);
    EXPECT_EQ(p.halftoneLines, 0);
}

TEST_F(ServiceManagerTest, UnchangedConversionAsksNoServiceAndKeepsRunTimePart) {
    fakes.Stage(kStageColour).enables = true;
    const char* conversion = "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_SOURCEHEIGHT=100";
    Handle handle;
    ASSERT_TRUE(MakeHandle(handle, conversion));
    EXPECT_EQ(fakes.Stage(kStageColour).commands[kCommandInitializeConversion], 1);

    // What the services recorded while they set themselves up.
    auto& kept = const_cast<ConversionOptions&>(handle->GetServiceManager().Options());
    kept.tableUsage.count = 2;
    kept.tableUsage.entries[0] = 5;
    kept.jobInfo = {1, 2, 3, 0};

    // Moves the page position to 10, so that the later 0 proves that repeating the conversion
    // restarts the page even though no service is set up again.
    OwnedBand band(kGray8, 8, 10);
    BandDescriptor out = OutputBand(kGray8, 8, 10);
    ASSERT_EQ(handle->Process(TVRA_MODE_RASTER_BAND, &band.band, &out), 1);
    ASSERT_EQ(handle->GetPageLine(), 10);

    ConversionInfo info{};
    EXPECT_EQ(handle->InitializeConversion(conversion, &info), 1);
    // Slot 0 is left out because its option is not set. The other five were each asked once by the
    // first conversion, enabled or not.
    for (int slot = 1; slot < 6; ++slot) {
        EXPECT_EQ(fakes.Slot(slot).commands[kCommandInitializeConversion], 1) << slot;
    }
    EXPECT_EQ(handle->GetPageLine(), 0);
    EXPECT_EQ(handle->GetRouteCode(), 2);
    EXPECT_EQ(handle->GetServiceManager().Options().tableUsage.count, 2);
    EXPECT_EQ(handle->GetServiceManager().Options().jobInfo[2], 3);

    // A changed conversion sets the services up again from a clean block.
    EXPECT_EQ(handle->InitializeConversion("ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8", &info), 1);
    EXPECT_EQ(fakes.Stage(kStageColour).commands[kCommandInitializeConversion], 2);
    EXPECT_EQ(handle->GetServiceManager().Options().tableUsage.count, 0);
}

// Release runs three times, twice directly and once through the destructor, yet each installed
// service may see only one release command. Slot 3, fine edge, declined its creation and must see
// none. The option is set so that slot 0 is installed and counted as well.
TEST_F(ServiceManagerTest, ReleaseReachesEveryInstalledSlotOnce) {
    fakes.Stage(kStageFineEdge).creates = false;
    HandleInfo info{};
    CInterfaceManager* manager = CInterfaceManager::Create("ID_GRAYSCALEENHANCEMENT=ON", &info);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Release(), 1);
    EXPECT_EQ(manager->Release(), 1);
    delete manager;  // releases once more: nothing is left
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(fakes.Slot(slot).commands[kCommandRelease], slot == 3 ? 0 : 1) << slot;
    }
}

}  // namespace
}  // namespace tvra::test
