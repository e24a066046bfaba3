// Gray pages through processing mode 3 with ID_SIMD=ON: the SSE2 kernels
// serve them, screening only and with every edge method, and the raster in
// any band height is the kernel's on the whole page.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftoning_service.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone/tables/iem_tables.h"
#include "halftone_simd/kernels/mono_screening_fixture.h"
#include "tvra.h"

namespace tvra::test {
namespace {

constexpr int32_t kWidth = 50, kLines = 60;  // 50: two whole blocks and a partial one

// doubled: 300 dpi input to output of twice the size.
std::vector<uint8_t> PageThroughTheLibrary(const std::string& creation, const std::string& conversion,
                                           const std::vector<uint8_t>& page, int32_t bandLines, int32_t format,
                                           int32_t scale) {
    HandleInfo handleInfo{};
    // A creation string that is not empty has to end in a comma, because the SIMD option is
    // appended directly.
    void* handle = TVRA_CreateHandle((creation + "ID_SIMD=ON").c_str(), &handleInfo);
    EXPECT_NE(handle, nullptr);
    ConversionInfo info{};
    EXPECT_EQ(TVRA_InitializeConversion(handle, conversion.c_str(), &info), 1) << conversion;
    std::vector<uint8_t> raster;
    // bandLines must divide kLines. Otherwise the last slice of the page would run past its end,
    // since the band is not shortened here.
    for (int32_t first = 0; first < kLines; first += bandLines) {
        std::vector<uint8_t> bytes(page.begin() + first * kWidth, page.begin() + (first + bandLines) * kWidth);
        std::vector<uint8_t> tags(static_cast<size_t>(bandLines), 4);
        BandDescriptor in{};
        in.format = kGray8;
        in.width = kWidth;
        in.lines = bandLines;
        in.bytesPerLine = kWidth;
        in.bufferSize = static_cast<int32_t>(bytes.size());
        in.data = bytes.data();
        in.lineTags = tags.data();
        BandDescriptor out{};
        out.format = format;
        out.width = scale * kWidth;
        out.lines = scale * bandLines;
        out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(out.width, format));
        // out.data is left null: the raster is read from wherever the call points it, so it is
        // copied out before the next band and before the handle is released.
        out.bufferSize = out.bytesPerLine * out.lines;
        // With line windows the band engine returns the lines it has
        // complete, the rest with the page's last band.
        if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &in, &out) != 0) {
            // The line count and stride are read back from the descriptor after the call, since a
            // band can return a different number of lines than it was given. A result of 0 adds
            // nothing, and a lost line shows up later as a shorter raster.
            raster.insert(raster.end(), out.data, out.data + int64_t{out.lines} * out.bytesPerLine);
        }
    }
    TVRA_ReleaseHandle(handle);
    return raster;
}

// Describes one mode twice: creation configures the library, and the numbers configure the direct
// kernel call. They must agree. The method also depends on the scale: ID_EDGEENHANCE=NORMAL stands
// beside method 1 at equal size and method 3 when doubled, and ID_PATTERNOPT=ON goes with method
// 2.
struct PageCase {
    const char* creation;
    int32_t method, edgeEnhance, patternOpt;
    bool doubled;
};

// The expected raster comes from one kernel call on the whole page. The library then gets the same
// page in bands, so a mistake in the context lines, the screen phase or the joining of bands shows
// as a difference.
TEST(SSE2MonoMode3, GrayPagesComeOutAsTheKernelScreensTheWholePage) {
    std::vector<uint8_t> page(kWidth * kLines);
    for (int32_t y = 0; y < kLines; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // Strokes, thin light lines on dark ground and a gradient.
            const bool stroke = (x / 4) % 2 == 0 && y % 9 < 6;
            // Column 36 lies between strokes (36 / 4 = 9, odd), so it is light on all 60 lines.
            // Left of it the gradient peaks at 30 * 5 + 59 = 209 and does not wrap.
            const bool light = x > 30 && (x == 36 || y % 13 == 0);
            page[y * kWidth + x] = static_cast<uint8_t>(stroke ? 30 : x > 30 ? (light ? 240 : 20) : (x * 5 + y) % 256);
        }
    }
    const PageCase cases[] = {
        {"", 0, 0, 0, false},
        {"ID_EDGEENHANCE=NORMAL,", 1, 1, 0, false},
        {"ID_EDGEENHANCE=MAXIMUM,", 1, 2, 0, false},
        {"ID_EDGEENHANCE=NORMAL,ID_PATTERNOPT=ON,", 2, 1, 1, false},
        {"ID_PATTERNOPT=ON,", 2, 0, 1, false},
        {"ID_EDGEENHANCE=NORMAL,", 3, 1, 0, true},
        {"ID_EDGEENHANCE=MAXIMUM,", 3, 2, 0, true},
    };
    IemTables tables;
    SetDefaultIemTables(&tables);
    CSSE2MonoDitherNoObj dither;
    dither.PointTo(tables);
    for (const PageCase& c : cases) {
        for (int32_t format : {kBlack1, kBlack2, kBlack4}) {
            // Doubling is compared at 1 and 2 bits only; 4-bit output is covered at equal size.
            if (c.doubled && format == kBlack4) continue;
            const int32_t scale = c.doubled ? 2 : 1;
            CSSE2HalftoningService service;
            ASSERT_EQ(BuildDefaultScreen(&service.screens[0], format, service.Layout()), 1);
            // The band engine gives a page's edges white context lines.
            GrayInput whole(kGray8, kWidth, kLines, 0, 3, 3);
            for (int32_t y = 0; y < kLines; ++y) {
                std::copy_n(page.begin() + y * kWidth, kWidth, &whole.Level(0, y));
            }
            GuardedOutput expected(format, scale * kWidth, scale * kLines);
            ScreenSet set;
            set.screens[0] = &service.screens[0];
            set.columns[0] = service.GetColumnIndex(0, scale * kWidth);
            HalftoneSettings settings;
            settings.iemMethod = c.method;
            settings.edgeEnhance = c.edgeEnhance;
            settings.patternOpt = c.patternOpt;
            ASSERT_EQ(SSE2HalftoneMonoNo(&expected.d, &whole.d, &dither, &settings, &set), 1);
            // Counts cleared bits, as blank output is all ones: 0xFC adds 2. Without a dot in the
            // expected raster, two blank pages would pass as equal.
            int dots = 0;
            for (uint8_t b : expected.Band()) dots += 8 - std::popcount(b);
            EXPECT_GT(dots, 0);
            const char* name = format == kBlack1 ? "BLACK1" : format == kBlack2 ? "BLACK2" : "BLACK4";
            // The source height in the string is kLines written out, so the two have to change
            // together.
            const std::string conversion = std::string("ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=") + name +
                                           ",N_SOURCEHEIGHT=60" +
                                           (c.doubled ? ",ID_RESOLUTION=6X6X1,N_SRCXR=300,N_SRCYR=300" : "");
            // Gives 5, 3 and 2 bands. Each height divides the 60 lines, as the helper needs, and
            // comparing whole vectors also checks the total number of lines.
            for (int32_t bandLines : {12, 20, 30}) {
                EXPECT_EQ(PageThroughTheLibrary(c.creation, conversion, page, bandLines, format, scale), expected.Band())
                    << name << c.creation << " in bands of " << bandLines;
            }
        }
    }
}

}  // namespace
}  // namespace tvra::test
