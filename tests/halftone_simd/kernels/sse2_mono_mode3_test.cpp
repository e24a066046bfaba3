// Gray pages through processing mode 3 with ID_SIMD=ON: the SSE2 screening
// kernels serve them, and the raster in any band height is the kernel's on
// the whole page.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "halftone/setup/halftoning_service.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone_simd/kernels/mono_screening_fixture.h"
#include "tvra.h"

namespace tvra::test {
namespace {

constexpr int32_t kWidth = 50, kLines = 60;  // 50: two whole blocks and a partial one

std::vector<uint8_t> PageThroughTheLibrary(const std::string& conversion, const std::vector<uint8_t>& page,
                                           int32_t bandLines, int32_t format) {
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle("ID_SIMD=ON", &handleInfo);
    EXPECT_NE(handle, nullptr);
    ConversionInfo info{};
    EXPECT_EQ(TVRA_InitializeConversion(handle, conversion.c_str(), &info), 1) << conversion;
    std::vector<uint8_t> raster;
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
        out.width = kWidth;
        out.lines = bandLines;
        out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(kWidth, format));
        out.bufferSize = out.bytesPerLine * bandLines;
        if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &in, &out) != 0) {
            raster.insert(raster.end(), out.data, out.data + int64_t{out.lines} * out.bytesPerLine);
        }
    }
    TVRA_ReleaseHandle(handle);
    return raster;
}

TEST(SSE2MonoMode3, GrayPagesComeOutAsTheKernelScreensTheWholePage) {
    std::vector<uint8_t> page(kWidth * kLines);
    for (int32_t y = 0; y < kLines; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            page[y * kWidth + x] = static_cast<uint8_t>((x / 4) % 2 == 0 && y % 9 < 6 ? 30 : (x * 5 + y) % 256);
        }
    }
    for (int32_t format : {kBlack1, kBlack2, kBlack4}) {
        CSSE2HalftoningService service;
        ASSERT_EQ(BuildDefaultScreen(&service.screens[0], format, service.Layout()), 1);
        GrayInput whole(kGray8, kWidth, kLines);
        std::copy(page.begin(), page.end(), whole.bytes.begin());
        GuardedOutput expected(format, kWidth, kLines);
        ScreenSet set;
        set.screens[0] = &service.screens[0];
        set.columns[0] = service.GetColumnIndex(0, kWidth);
        HalftoneSettings settings;
        ASSERT_EQ(SSE2HalftoneMonoNo(&expected.d, &whole.d, nullptr, &settings, &set), 1);
        int dots = 0;
        for (uint8_t b : expected.Band()) dots += 8 - std::popcount(b);
        EXPECT_GT(dots, 0);
        const char* name = format == kBlack1 ? "BLACK1" : format == kBlack2 ? "BLACK2" : "BLACK4";
        const std::string conversion =
            std::string("ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=") + name + ",N_SOURCEHEIGHT=60";
        for (int32_t bandLines : {12, 20, 60}) {
            EXPECT_EQ(PageThroughTheLibrary(conversion, page, bandLines, format), expected.Band())
                << name << " in bands of " << bandLines;
        }
    }
}

}  // namespace
}  // namespace tvra::test
