// CMYK pages through processing mode 3 to KCMY1X4, with the edge
// enhancement and trapping levels the options choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halftone/kernels/colour_band_fixture.h"
#include "halftone/setup/halftoning_service.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone/screens/screen_preparation.h"
#include "tvra.h"

namespace tvra {
namespace {

// Builds one synthetic page, cuts it into bands, sends them through the library in page order and
// joins the returned bits into a plane-by-plane raster that can be compared byte for byte. Two
// tests take the raster from 24-line bands as reference and expect shorter bands to reproduce it,
// at single and at doubled size. The last one fills a kernel's inputs by hand, calls it on the
// whole page at once and expects the library's raster to match. The page height must stay a
// multiple of the band heights used (24, 16, 12), since the band loop copies full bands without a
// check at the page end.
constexpr int32_t kWidth = 40;
constexpr int32_t kLines = 48;

// Text strokes, colour blocks and a gradient, with object types.
struct CmykPage {
    // Four bytes per pixel in C, M, Y, K order, starting at 255, which is blank paper; lower
    // values mean more ink.
    std::vector<uint8_t> levels = std::vector<uint8_t>(kWidth * kLines * 4, 255);
    std::vector<uint8_t> objects = std::vector<uint8_t>(kWidth * kLines, 0);
    CmykPage() {
        for (int y = 0; y < kLines; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &levels[(y * kWidth + x) * 4];
                if (x < 20) {
                    const bool stroke = x % 7 < 2 || y % 11 == 5;
                    if (stroke) p[3] = x % 14 < 7 ? 0 : 255, p[0] = x % 14 < 7 ? 255 : 30;
                    objects[y * kWidth + x] = stroke ? 0x01 : 0x00;
                } else {
                    p[0] = static_cast<uint8_t>(6 * x);
                    p[1] = static_cast<uint8_t>(5 * y);
                    // The sum passes 255 and the cast wraps it: x + y = 71 gives 253, 72 gives 0.
                    // The gradient therefore contains a hard diagonal edge as well as smooth
                    // steps.
                    p[2] = static_cast<uint8_t>(40 + 3 * (x + y));
                    p[3] = static_cast<uint8_t>(y > 30 ? 120 : 230);
                    objects[y * kWidth + x] = 0x02;
                }
            }
        }
    }
};

// CMYK32 bands of the page through the library; the KCMY1X4 planes of what
// the calls return, each plane's lines in page order.
// doubled: 300 dpi input to doubled output (method 3 for edge work).
std::vector<uint8_t> ThroughTheLibrary(const std::string& creation, const CmykPage& page,
                                       int32_t bandLines, bool doubled = false) {
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(creation.c_str(), &handleInfo);
    EXPECT_NE(handle, nullptr);
    ConversionInfo info{};
    const std::string conversion =
        std::string("ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY1X4,N_SOURCEHEIGHT=") +
        std::to_string(kLines) + (doubled ? ",ID_RESOLUTION=6X6X1,N_SRCXR=300,N_SRCYR=300" : "");
    const int32_t scale = doubled ? 2 : 1;
    EXPECT_EQ(TVRA_InitializeConversion(handle, conversion.c_str(), &info), 1) << conversion;
    std::vector<uint8_t> raster;
    // A call returns all four planes of its own lines, so they are gathered separately; appending
    // the calls directly would make the byte order depend on the band height.
    std::vector<std::vector<uint8_t>> planes(4);
    // Bytes per line of one plane, rounded up: 40 pixels give 5, the doubled 80 give 10.
    const int32_t stride = (scale * kWidth + 7) / 8;
    for (int32_t first = 0; first < kLines; first += bandLines) {
        std::vector<uint8_t> bytes;
        for (int32_t y = first; y < first + bandLines; ++y) {
            bytes.insert(bytes.end(), page.levels.begin() + y * kWidth * 4,
                         page.levels.begin() + (y + 1) * kWidth * 4);
        }
        std::vector<uint8_t> tags(static_cast<size_t>(bandLines), 4);
        BandDescriptor in{};
        in.format = kCmyk32;
        in.width = kWidth;
        in.lines = bandLines;
        in.bytesPerLine = 4 * kWidth;
        in.bufferSize = static_cast<int32_t>(bytes.size());
        in.data = bytes.data();
        in.lineTags = tags.data();
        BandDescriptor out{};
        out.format = kKcmy1x4;
        out.width = scale * kWidth;
        out.lines = scale * bandLines;
        out.bytesPerLine = stride;
        // Room for four planes, such as 4 * 24 * 5 = 480 bytes for a 24-line band at single size.
        // The data pointer stays null here and is read only after the call has set it.
        out.bufferSize = 4 * scale * bandLines * stride;
        // With line windows the band engine returns the lines it has
        // complete, the rest with the page's last band.
        if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &in, &out) != 0) {
            EXPECT_EQ(out.bytesPerLine, stride);
            for (int plane = 0; plane < 4; ++plane) {
                // Planes lie one after another, spaced by the line count the call returned, not
                // the one requested: with 20 lines of 5 bytes, plane 2 starts at byte 200.
                const uint8_t* from = out.data + int64_t{plane} * out.lines * out.bytesPerLine;
                planes[plane].insert(planes[plane].end(), from, from + int64_t{out.lines} * stride);
            }
        }
    }
    TVRA_ReleaseHandle(handle);
    for (const auto& plane : planes) raster.insert(raster.end(), plane.begin(), plane.end());
    return raster;
}

struct Mode3Case {
    const char* creation;
};

// The order matters: the trapping check below picks entries 1 and 5 by index.
const Mode3Case kCases[] = {
    {""},
    {"ID_EDGEENHANCE=NORMAL"},
    {"ID_EDGEENHANCE=MAXIMUM"},
    {"ID_EDGEENHANCE=NORMAL,ID_TRAPPING=MINIMUM"},
    {"ID_EDGEENHANCE=NORMAL,ID_TRAPPING=MEDIUM"},
    {"ID_EDGEENHANCE=NORMAL,ID_TRAPPING=MAXIMUM"},
    {"ID_TRAPPING=MAXIMUM"},
    {"ID_PATTERNOPT=ON"},
};

// Every page line comes out once, whatever the band height.
TEST(HalftoneColourMode3, PagesComeOutTheSameInAnyBandHeight) {
    const CmykPage page;
    std::vector<std::vector<uint8_t>> rasters;
    for (const Mode3Case& c : kCases) {
        const std::vector<uint8_t> whole = ThroughTheLibrary(c.creation, page, 24);
        // 4 planes * 48 lines * 5 bytes = 960. This also catches bands that returned nothing,
        // which the helper skips silently.
        ASSERT_EQ(whole.size(), static_cast<size_t>(4 * kLines * ((kWidth + 7) / 8))) << c.creation;
        int dots = 0;
        // A dot is a cleared bit, so 0xFE counts as one; a blank raster would otherwise pass the
        // comparisons below.
        for (uint8_t byte : whole) dots += 8 - __builtin_popcount(byte);
        EXPECT_GT(dots, 0) << c.creation;
        EXPECT_EQ(ThroughTheLibrary(c.creation, page, 16), whole) << c.creation;
        EXPECT_EQ(ThroughTheLibrary(c.creation, page, 12), whole) << c.creation;
        rasters.push_back(whole);
    }
    // Trapping changes the raster (the built-in tables leave most edge
    // corrections out).
    EXPECT_NE(rasters[5], rasters[1]);
}

// 300 dpi input to doubled output: screening, and method 3 with and without
// trapping.
TEST(HalftoneColourMode3, DoubledPagesWithMethodThree) {
    const CmykPage page;
    for (const char* creation : {"", "ID_EDGEENHANCE=NORMAL", "ID_EDGEENHANCE=MAXIMUM,ID_TRAPPING=MEDIUM"}) {
        const std::vector<uint8_t> whole = ThroughTheLibrary(creation, page, 24, true);
        // Doubling both directions gives 4 * 96 * 10 = 3840 bytes.
        ASSERT_EQ(whole.size(), static_cast<size_t>(4 * 2 * kLines * ((2 * kWidth + 7) / 8))) << creation;
        int dots = 0;
        for (uint8_t byte : whole) dots += 8 - __builtin_popcount(byte);
        EXPECT_GT(dots, 0) << creation;
        EXPECT_EQ(ThroughTheLibrary(creation, page, 16, true), whole) << creation;
    }
}

TEST(HalftoneColourMode3, ScreeningMatchesTheKernelWithTheBuiltInScreens) {
    const CmykPage page;
    CHalftoningService service;
    // Only even slots are built, and the loop that fills the screen set must use the same step, or
    // the kernel would be given screens that were never built.
    for (int i = 0; i < kScreenCount; i += 2) {
        ASSERT_EQ(BuildDefaultScreen(&service.screens[i], kKcmy1x4, service.Layout()), 1);
    }
    testing::CmykBand band(kWidth, kLines);
    for (int y = 0; y < kLines; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &page.levels[(y * kWidth + x) * 4];
            band.Set(x, y, p[0], p[1], p[2], p[3]);
        }
    }
    testing::KcmyOutput output(kWidth, kLines);
    ScreenSet screens;
    for (int i = 0; i < kScreenCount; i += 2) {
        // The set borrows pointers into the service, which has to outlive the kernel call.
        screens.screens[i] = &service.screens[i];
        screens.columns[i] = service.GetColumnIndex(i, kWidth);
    }
    BandDescriptor in = band.Descriptor();
    BandDescriptor out = output.Descriptor();
    HalftoneSettings settings{};
    ASSERT_EQ(HalftoneColorBiNo(&out, &in, nullptr, &settings, &screens), 1);
    // Three 16-line bands against one 48-line call: the screens must continue across band borders
    // rather than restart.
    EXPECT_EQ(ThroughTheLibrary("", page, 16), output.Bytes());
}

}  // namespace
}  // namespace tvra
