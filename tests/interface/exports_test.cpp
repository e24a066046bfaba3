// The exported conversion functions as a driver sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "interface/interface_manager.h"
#include "interface/interface_manager_test_peer.h"
#include "platform/cpu_features.h"
#include "platform/debug_output.h"
#include "platform/memory_poisoning.h"
#include "tvra.h"

namespace tvra {
namespace {

// Collects each debug line written during a test, so that the banner and the line cutting can be
// checked.
class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink holds a pointer to this fixture, so it must be replaced before the fixture is
        // destroyed. Each line arrives as a view and is copied, since the text behind it need not
        // outlast the call.
        previous_ = platform::SetDebugSink(
            [this](std::string_view line) { lines_.emplace_back(line); });
    }
    // Puts back the sink that SetUp displaced, so later output does not reach a dead fixture.
    void TearDown() override { platform::SetDebugSink(std::move(previous_)); }

    std::vector<std::string> lines_;

private:
    platform::DebugSink previous_;
};

TEST_F(ExportsTest, BannerIsWrittenOnEveryCreateEvenWithNullArguments) {
    HandleInfo info{};
    EXPECT_EQ(TVRA_CreateHandle(nullptr, &info), nullptr);
    EXPECT_EQ(TVRA_CreateHandle("", nullptr), nullptr);
    void* handle = TVRA_CreateHandle("", &info);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(TVRA_ReleaseHandle(handle), 1);
    // Two refused creations and one that succeeds give three banners: the banner comes before the
    // argument checks, and releasing the handle writes nothing.
    ASSERT_EQ(lines_.size(), 3u);
    for (const std::string& line : lines_) EXPECT_EQ(line, "[TVRA] V4.0.3.38 2014.08.06\n");
}

TEST_F(ExportsTest, CreateWritesOnlyTheInterfaceLevel) {
    // The markers around word 1, the interface level, would show a write to any other field.
    int32_t words[4] = {-7, 0, -8, -9};
    void* handle = TVRA_CreateHandle("", reinterpret_cast<HandleInfo*>(words));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(words[0], -7);
    EXPECT_EQ(words[1], 4);
    EXPECT_EQ(words[2], -8);
    EXPECT_EQ(words[3], -9);
    // The handle given to drivers is the manager's own address as a void pointer, so it can be
    // cast back.
    const InterfaceManagerTestPeer manager(static_cast<CInterfaceManager*>(handle));
    for (const OptionGroup& group : manager.GetCreationOptions().groups) {
        for (int32_t value : group) EXPECT_EQ(value, 0);
    }
    // Route code 0 is the state before a conversion has been set up.
    EXPECT_EQ(manager.GetRouteCode(), 0);
    TVRA_ReleaseHandle(handle);
}

TEST_F(ExportsTest, DebugPrintCutsLongLinesAndEndsThemWithALineFeed) {
    const std::string longText(2000, 'x');
    DebugPrint("%s", longText.c_str());
    ASSERT_EQ(lines_.size(), 1u);
    // The limit of 1023 includes the line feed, so 1022 of the 2000 characters remain.
    EXPECT_EQ(lines_[0].size(), 1023u);
    EXPECT_EQ(lines_[0].back(), '\n');
    EXPECT_EQ(lines_[0].substr(0, 1022), std::string(1022, 'x'));
}

TEST_F(ExportsTest, InitializeConversionWritesInfoOnlyOnSuccess) {
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle("", &handleInfo);
    ASSERT_NE(handle, nullptr);

    ConversionInfo info{};
    // A marker that no refused call may overwrite.
    info.outputPlanes = -1;
    EXPECT_EQ(TVRA_InitializeConversion(nullptr, "", &info), 0);
    EXPECT_EQ(TVRA_InitializeConversion(handle, nullptr, &info), 0);
    EXPECT_EQ(TVRA_InitializeConversion(handle, "", nullptr), 0);
    EXPECT_EQ(info.outputPlanes, -1);

    const uint8_t image[4] = {1, 2, 3, 4};
    // The info block works both ways: the caller puts the table in before the call and reads the
    // plane layout from it afterwards.
    info.externalTable = image;
    info.externalTableSize = sizeof image;
    ASSERT_EQ(TVRA_InitializeConversion(handle, "ID_OUTPUTFORMAT=KCMY2X4", &info), 1);
    EXPECT_EQ(info.outputPlanes, 4);
    EXPECT_EQ(info.outputBitsPerPixel, 2);
    EXPECT_EQ(info.extraLines, 0);
    EXPECT_EQ(info.ibceLineStep, 0);
    const InterfaceManagerTestPeer manager(static_cast<CInterfaceManager*>(handle));
    // The options keep the caller's own pointer and no copy is made, so the table has to outlive
    // its use by the handle.
    EXPECT_EQ(manager.GetConversionOptions().externalTable, image);
    EXPECT_EQ(manager.GetConversionOptions().externalTableSize, sizeof image);
    // The raw source is a member of the manager, so this pointer is valid only as long as the
    // handle.
    EXPECT_EQ(manager.GetConversionOptions().rawSource, &manager.GetRawSource());
    EXPECT_EQ(manager.GetPipeline().outputFormat, 44);

    // A pointer with size 0 counts as no table.
    info.externalTableSize = 0;
    // Setting up the same handle again replaces the stored table pointer, which would otherwise
    // still point at the image.
    ASSERT_EQ(TVRA_InitializeConversion(handle, "ID_OUTPUTFORMAT=KCMY2X4", &info), 1);
    EXPECT_EQ(manager.GetConversionOptions().externalTable, nullptr);
    EXPECT_EQ(TVRA_ReleaseHandle(handle), 1);
}

TEST_F(ExportsTest, ProcessRefusesWithoutAConversionAndForUnknownModes) {
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle("", &handleInfo);
    ASSERT_NE(handle, nullptr);
    BandDescriptor a{};
    BandDescriptor b{};
    // Before a conversion is set up every mode is refused, the known ones as well as 0 and -1.
    for (int32_t mode : {1, 2, 3, 4, 5, 0, -1}) {
        EXPECT_EQ(TVRA_Process(handle, mode, &a, &b), 0) << mode;
    }
    EXPECT_EQ(TVRA_Process(nullptr, 3, &a, &b), 0);
    EXPECT_EQ(TVRA_Process(handle, 3, nullptr, &b), 0);
    EXPECT_EQ(TVRA_Process(handle, 3, &a, nullptr), 0);
    ConversionInfo info{};
    ASSERT_EQ(TVRA_InitializeConversion(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8",
                                        &info),
              1);
    // These two modes stay refused even after the conversion has been set up.
    for (int32_t mode : {2, 5}) EXPECT_EQ(TVRA_Process(handle, mode, &a, &b), 0) << mode;
    EXPECT_EQ(TVRA_ReleaseHandle(handle), 1);
    EXPECT_EQ(TVRA_ReleaseHandle(nullptr), 0);
}

TEST_F(ExportsTest, SimdFlagNeedsTheRequestAndTheProcessor) {
    struct Case {
        const char* creation;
        int forced;  // -1: real processor
        int32_t simd;
        // Counts how often the processor was asked. Without a request in the creation string it is
        // not asked at all, and a forced answer still counts as one probe.
        int probes;
    };
    const Case cases[] = {
        {"", -1, 0, 0},
        {"ID_SIMD=OFF", -1, 0, 0},
        {"ID_SIMD=ON", 0, 0, 1},
        {"ID_SIMD=ON", 1, 1, 1},
        {"N_SIMD=1", -1, 1, 1},  // every x86-64 processor has SSE2
    };
    for (const Case& c : cases) {
        // Clears the count and any forced answer of the previous case, so each case starts from
        // zero probes.
        platform::ResetSse2Probe();
        if (c.forced >= 0) platform::ForceSse2ProbeResult(c.forced == 1);
        HandleInfo info{};
        void* handle = TVRA_CreateHandle(c.creation, &info);
        ASSERT_NE(handle, nullptr);
        const InterfaceManagerTestPeer manager(static_cast<CInterfaceManager*>(handle));
        EXPECT_EQ(manager.GetServiceManager().Simd(), c.simd) << c.creation;
        EXPECT_EQ(platform::Sse2ProbeCount(), c.probes) << c.creation;
        TVRA_ReleaseHandle(handle);
    }
    // Leaves no forced answer behind for tests that run later in the same process.
    platform::ResetSse2Probe();
}

TEST_F(ExportsTest, LongCreationStringIsReadInLinearTime) {
    // A 1 MB note of comma-separated words, none with '=', before the options:
    // each key search must stop at its item's comma.
    std::string creation = "XA_NOTE=\"";
    while (creation.size() < (size_t{1} << 20)) creation += "word,";
    // The closing quote ends the note. Its commas belong to the quoted value, so the two options
    // after it must still be found as keys of their own.
    creation += "\",ID_TRAPPING=MAXIMUM,ID_EDGEENHANCE=NORMAL";
    // The clock starts after the string has been built, so only the creation of the handle is
    // timed.
    const auto start = std::chrono::steady_clock::now();
    HandleInfo info{};
    void* handle = TVRA_CreateHandle(creation.c_str(), &info);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_NE(handle, nullptr);
    const InterfaceManagerTestPeer manager(static_cast<CInterfaceManager*>(handle));
    const auto& groups = manager.GetCreationOptions().groups;
    // MAXIMUM trapping is 3 and NORMAL edge enhancement is 1. Finding both shows that the reader
    // got past the whole note and did not give up early to save time.
    EXPECT_EQ(groups[4][0], 3);
    EXPECT_EQ(groups[4][1], 1);
    TVRA_ReleaseHandle(handle);
    // Linear reading takes tens of milliseconds (a few hundred in the
    // sanitizer build); a search to the string's end from every item takes
    // tens of seconds.
    EXPECT_LT(elapsed.count(), platform::kAddressSanitizer ? 5.0 : 1.0);
}

}  // namespace
}  // namespace tvra
