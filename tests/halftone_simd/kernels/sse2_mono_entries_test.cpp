// The SSE2 gray entries: what they refuse, and their raster beside the
// scalar kernels'.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "halftone/setup/halftoning_service.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone_simd/kernels/mono_screening_fixture.h"

namespace tvra::test {
namespace {

// One dark Same2Bit band that each case below spoils in one way.
struct RefusalCase {
    // Printed when a check fails. The text also singles out the control case, so rewording that
    // one means changing the comparison in the loop as well.
    const char* what;
    HalftoneKernelEntry entry;
    // Runs on descriptor copies and a freshly built screen pair just before the call, so one case
    // cannot leak into the next. Clearing out.data is a signal to the loop: the entry then gets a
    // null output descriptor.
    std::function<void(BandDescriptor& out, BandDescriptor& in, HalftoneSettings& s, ScreenSet& set,
                       ScreenPair& screens)>
        spoil;
};

// A refusal means result 0 with the output bytes and the guards around them unchanged. The control
// case must return 1, which shows that the zeros come from the spoiled field and not from the
// common setup.
TEST(SSE2MonoEntries, RefuseBandsAndScreensTheyCannotScreenAndWriteNothing) {
    auto none = [](BandDescriptor&, BandDescriptor&, HalftoneSettings&, ScreenSet&, ScreenPair&) {};
    const RefusalCase cases[] = {
        {"control: screens", &SSE2HalftoneMonoEx, none},
        {"no input width", &SSE2HalftoneMonoEx,
         [](BandDescriptor&, BandDescriptor& in, HalftoneSettings&, ScreenSet&, ScreenPair&) { in.width = 0; }},
        {"no output lines", &SSE2HalftoneMonoEx,
         [](BandDescriptor& out, BandDescriptor&, HalftoneSettings&, ScreenSet&, ScreenPair&) { out.lines = 0; }},
        {"no case for the ratio", &SSE2HalftoneMonoEx,
         [](BandDescriptor& out, BandDescriptor&, HalftoneSettings&, ScreenSet&, ScreenPair&) { out.width = 48; }},
        {"not a gray output", &SSE2HalftoneMonoEx,
         [](BandDescriptor& out, BandDescriptor&, HalftoneSettings&, ScreenSet&, ScreenPair&) { out.format = kKcmy2x4; }},
        {"input smaller than its geometry", &SSE2HalftoneMonoEx,
         [](BandDescriptor&, BandDescriptor& in, HalftoneSettings&, ScreenSet&, ScreenPair&) { in.bufferSize -= 1; }},
        {"output smaller than its geometry", &SSE2HalftoneMonoEx,
         [](BandDescriptor& out, BandDescriptor&, HalftoneSettings&, ScreenSet&, ScreenPair&) { out.bufferSize -= 1; }},
        {"no object plane", &SSE2HalftoneMonoEx,
         [](BandDescriptor&, BandDescriptor&, HalftoneSettings&, ScreenSet& set, ScreenPair&) { set.objectPlane = nullptr; }},
        {"object plane past the band", &SSE2HalftoneMonoScreen,
         [](BandDescriptor&, BandDescriptor&, HalftoneSettings&, ScreenSet& set, ScreenPair&) { set.objectPlane += 1; }},
        {"no default screen", &SSE2HalftoneMonoEx,
         [](BandDescriptor&, BandDescriptor&, HalftoneSettings&, ScreenSet& set, ScreenPair&) { set.screens[0] = nullptr; }},
        {"no alternate column index", &SSE2HalftoneMonoScreen,
         [](BandDescriptor&, BandDescriptor&, HalftoneSettings&, ScreenSet& set, ScreenPair&) { set.columns[1] = nullptr; }},
        {"cell height 0", &SSE2HalftoneMonoEx,
         [](BandDescriptor&, BandDescriptor&, HalftoneSettings&, ScreenSet&, ScreenPair& p) { p.screens[1].cellHeight = 0; }},
        {"fewer levels than the case reads", &SSE2HalftoneMonoEx,
         [](BandDescriptor&, BandDescriptor&, HalftoneSettings&, ScreenSet&, ScreenPair& p) { p.screens[0].levels = 1; }},
        {"thresholds short of the rows", &SSE2HalftoneMonoEx,
         [](BandDescriptor&, BandDescriptor&, HalftoneSettings&, ScreenSet&, ScreenPair& p) { p.screens[0].size -= 1; }},
        {"column entry too near the row end", &SSE2HalftoneMonoEx,
         [](BandDescriptor&, BandDescriptor&, HalftoneSettings&, ScreenSet&, ScreenPair& p) {
             // A 16-byte read from this column would end at rowStride - 15 + 16 = rowStride + 1,
             // one byte past the row; rowStride - 16 is the last start that fits.
             p.columns[0][16] = static_cast<uint16_t>(p.screens[0].rowStride - 15);
         }},
        {"input lines past 2^64", &SSE2HalftoneMonoEx,
         [](BandDescriptor&, BandDescriptor& in, HalftoneSettings&, ScreenSet&, ScreenPair&) {
             // lines + contextAbove is exactly INT32_MAX, so the sum still fits 32 bits, but times
             // bytesPerLine it comes to about 2^62 and needs 64-bit arithmetic. bufferSize keeps
             // the value of the small band.
             in.bytesPerLine = INT32_MAX;
             in.lines = INT32_MAX - 1;
             in.contextAbove = 1;
         }},
        {"output lines past 2^64", &SSE2HalftoneMonoEx,
         [](BandDescriptor& out, BandDescriptor&, HalftoneSettings&, ScreenSet&, ScreenPair&) {
             // The output side claims (2^31 - 1)^2 bytes in the same way, while bufferSize is
             // still that of the two-line band.
             out.format = kBlack4;
             out.bytesPerLine = INT32_MAX;
             out.lines = INT32_MAX;
         }},
        {"null settings", &SSE2HalftoneMonoEx,
         [](BandDescriptor& out, BandDescriptor&, HalftoneSettings&, ScreenSet&, ScreenPair&) { out.data = nullptr; }},
    };
    for (const RefusalCase& c : cases) {
        const bool screen = c.entry == &SSE2HalftoneMonoScreen;
        GrayInput in(screen ? kGray8Po8 : kGray8Pe8, 32, 2);
        // Level 0 is below each threshold, the lowest being 1 + 0 + 0 + 0 = 1, so a band screened
        // by mistake would clear bits in the 0xFF fill and be noticed.
        std::fill(in.bytes.begin(), in.bytes.end(), 0);
        GuardedOutput out(kBlack2, 32, 2);
        ScreenPair screens;
        for (auto& s : screens.screens) {
            FillScreen(s, 5, 3, 3, [](int32_t x, int32_t r, int32_t k) { return uint8_t(1 + x + r + k); });
        }
        // Built before spoil runs; the set refers to the pair's screens and column tables, so
        // edits to the pair still reach the entry.
        ScreenSet set = screens.Set(32, in.objectPlane);
        HalftoneSettings settings;
        // Only the copies are spoiled: out.d keeps its true size, which the checks after the call
        // need to find the band.
        BandDescriptor outBand = out.d, inBand = in.d;
        c.spoil(outBand, inBand, settings, set, screens);
        const int32_t got = c.entry(outBand.data != nullptr ? &outBand : nullptr, &inBand, nullptr, &settings, &set);
        // Compares the text, not the pointers. The control band is written to, so the checks for
        // untouched bytes do not apply to it.
        if (c.what == std::string("control: screens")) {
            EXPECT_EQ(got, 1);
            continue;
        }
        EXPECT_EQ(got, 0) << c.what;
        EXPECT_EQ(out.Band(), std::vector<uint8_t>(out.Band().size(), 0xFF)) << c.what;
        EXPECT_TRUE(out.GuardsKept()) << c.what;
    }
}

// Sixteen pixels by one line onto 32 by 2 is the doubled ratio. The No entry accepts the very same
// descriptors, which shows that geometry, buffers and screens are in order and the refusal belongs
// to the Screen family.
TEST(SSE2MonoEntries, ScreenFamilyHasNoDoubledTwoBitCase) {
    GrayInput in(kGray8Po8, 16, 1);
    std::fill(in.bytes.begin(), in.bytes.end(), 0);
    GuardedOutput out(kBlack2, 32, 2);
    ScreenPair screens;
    for (auto& s : screens.screens) FillScreen(s, 4, 4, 3, [](int32_t, int32_t, int32_t) { return uint8_t{9}; });
    const ScreenSet set = screens.Set(32, in.objectPlane);
    HalftoneSettings settings;
    EXPECT_EQ(SSE2HalftoneMonoScreen(&out.d, &in.d, nullptr, &settings, &set), 0);
    // Has to come before the No call, which writes to this same buffer.
    EXPECT_EQ(out.Band(), std::vector<uint8_t>(out.Band().size(), 0xFF));
    EXPECT_EQ(SSE2HalftoneMonoNo(&out.d, &in.d, nullptr, &settings, &set), 1);
}

// 1-bit screening has one rule in both kernel sets: the raster of the No
// family equals the scalar kernel's at every ratio, last partial blocks included.
TEST(SSE2MonoEntries, OneBitScreeningEqualsTheScalarKernelAtEveryRatio) {
    std::mt19937 rng(2502);
    CHalftoningService service;
    ASSERT_EQ(BuildDefaultScreen(&service.screens[0], kBlack1, service.Layout()), 1);
    struct Ratio {
        int32_t wide, tall;
    };
    for (const Ratio r : {Ratio{1, 1}, Ratio{2, 1}, Ratio{2, 2}}) {
        // 1 and 7 are less than a 16-pixel block, 16 is one block and 4960 is 310 of them; 23, 40
        // and 100 leave 7, 8 and 4 pixels over.
        for (int32_t width : {1, 7, 16, 23, 40, 100, 4960}) {
            GrayInput in(kGray8, width, 6);
            for (auto& b : in.bytes) b = static_cast<uint8_t>(rng() % 3 == 0 ? 255 : rng());
            in.tags[2] = 0;
            GuardedOutput sse2(kBlack1, r.wide * width, r.tall * 6);
            // Copied before either kernel runs, so both start from the same bytes and pixels left
            // unwritten compare equal.
            GuardedOutput scalar = sse2;
            ScreenSet set;
            set.screens[0] = &service.screens[0];
            set.columns[0] = service.GetColumnIndex(0, sse2.d.width);
            HalftoneSettings settings;
            // A start other than 0 makes the screen row depend on the page line, so a kernel that
            // counted rows from the top of the band would be caught.
            settings.firstLine = 37;
            SSE2HalftoneMonoNo(&sse2.d, &in.d, nullptr, &settings, &set);
            HalftoneMonoNo(&scalar.d, &in.d, nullptr, &settings, &set);
            EXPECT_EQ(sse2.Band(), scalar.Band()) << "width " << width << " ratio " << r.wide << "x" << r.tall;
        }
    }
}

}  // namespace
}  // namespace tvra::test
