// Every conversion that set-up accepts, through processing mode 3 with the
// real services as a driver sends it: a dark page comes back inked, in any
// band height, also as one band with or without context lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "interface/fake_services.h"
#include "interface/interface_manager.h"
#include "interface/interface_manager_test_peer.h"
#include "interface/pixel_format.h"
#include "tvra.h"

namespace tvra {
namespace {

constexpr int32_t kWidth = 40, kPageLines = 48, kBandLines = 16;

struct Format {
    const char* name;
    int32_t id;
    // A dark pixel of the format's first planes, and the byte of its
    // trailing 8-bit plane (an object or edge-class byte).
    std::vector<uint8_t> darkPixel;
    uint8_t planeByte;
};

// Edge-class byte of plain text (0 would mark the pixel as nothing to draw).
constexpr uint8_t kTextClass = 0xFE;

const std::vector<Format>& Formats() {
    static const std::vector<Format> formats = {
        {"BLACK1", kBlack1, {0}, 0},          {"BLACK2", kBlack2, {0}, 0},
        {"BLACK4", kBlack4, {0}, 0},          {"GRAY8", kGray8, {0}, 0},
        {"GRAY8INV", kGray8Inv, {0xFF}, 0},   {"GRAY8PO8", kGray8Po8, {0}, 0},
        {"RGB24", kRgb24, {0}, 0},            {"BGR24", kBgr24, {0}, 0},
        {"BGRO32", kBgro32, {0}, 0},          {"BGRA32", kBgra32, {0}, 0},
        {"RGBO32", kRgbo32, {0}, 0},          {"RGBA32", kRgba32, {0}, 0},
        {"ORGB32", kOrgb32, {0}, 0},          {"ARGB32", kArgb32, {0}, 0},
        {"OBGR32", kObgr32, {0}, 0},          {"ABGR32", kAbgr32, {0}, 0},
        {"CMYK32", kCmyk32, {0}, 0},          {"KCMY32", kKcmy32, {0}, 0},
        {"CMYK32PO8", kCmyk32Po8, {0}, 0},    {"KCMY1X4", kKcmy1x4, {0}, 0},
        {"KCMY2X4", kKcmy2x4, {0}, 0},        {"KCMY4X4", kKcmy4x4, {0}, 0},
        {"KCMY8X4", kKcmy8x4, {0}, 0},        {"KCMY8X4pO8", kKcmy8x4Po8, {0}, 0},
        {"GRAY8PE8", kGray8Pe8, {0}, kTextClass},
        {"GRAYE16", kGrayE16, {0, kTextClass}, 0},
        {"BGRE32", kBgre32, {0, 0, 0, kTextClass}, 0},
        {"RGBE32", kRgbe32, {0, 0, 0, kTextClass}, 0},
        {"ERGB32", kErgb32, {kTextClass, 0, 0, 0}, 0},
        {"EBGR32", kEbgr32, {kTextClass, 0, 0, 0}, 0},
        {"CMYK32PE8", kCmyk32Pe8, {0}, kTextClass},
        {"GRAY8DIRECT", kGray8Direct, {0}, 0},
        {"CMYK32DIRECT", kCmyk32Direct, {0}, 0},
    };
    return formats;
}

// The driver's band: `lines` dark lines between `context` blank lines above
// and below.
struct DriverBand {
    BandDescriptor band{};
    std::vector<uint8_t> bytes;
    DriverBand(const Format& format, int32_t lines, int32_t context) {
        const std::optional<FormatLayout> layout = GetFormatLayout(format.id);
        const int32_t all = lines + 2 * context;
        band.format = format.id;
        band.width = kWidth;
        band.lines = all;
        band.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(kWidth, format.id));
        band.bufferSize = static_cast<int32_t>(GetBandBufferSize(all, band.bytesPerLine, kWidth, format.id));
        band.contextAbove = context;
        band.contextBelow = context;
        bytes.assign(static_cast<size_t>(band.bufferSize), 0xFF);
        band.data = bytes.data();
        const size_t lineBytes = static_cast<size_t>(band.bytesPerLine);
        const size_t planeBytes = lineBytes * all;
        for (int32_t plane = 0; plane < layout->colourPlanes; ++plane) {
            for (int32_t line = context; line < context + lines; ++line) {
                uint8_t* row = bytes.data() + plane * planeBytes + line * lineBytes;
                for (size_t i = 0; i < lineBytes; ++i) row[i] = format.darkPixel[i % format.darkPixel.size()];
            }
        }
        if (layout->extraPlane) {
            uint8_t* extra = bytes.data() + layout->colourPlanes * planeBytes;
            std::fill(extra + context * kWidth, extra + (context + lines) * kWidth, format.planeByte);
        }
    }
};

struct PageResult {
    std::vector<int32_t> results;             // of each call
    std::vector<std::vector<uint8_t>> planes;  // of the page, from the output bands
};

// Appends each plane of an output band to the page's plane.
void AppendBand(PageResult& page, const BandDescriptor& b) {
    const std::optional<FormatLayout> layout = GetFormatLayout(b.format);
    if (!layout) return;
    const size_t planeBytes = static_cast<size_t>(b.bytesPerLine) * b.lines;
    const int32_t planes = layout->colourPlanes + (layout->extraPlane ? 1 : 0);
    page.planes.resize(static_cast<size_t>(planes));
    for (int32_t plane = 0; plane < planes; ++plane) {
        const uint8_t* start = b.data + plane * planeBytes;
        const size_t bytes = plane < layout->colourPlanes ? planeBytes : static_cast<size_t>(b.width) * b.lines;
        page.planes[plane].insert(page.planes[plane].end(), start, start + bytes);
    }
}

// The page in bands of `bandLines` lines, each with `context` blank context
// lines; the output band has the input band's geometry.
PageResult SendPage(void* handle, const Format& in, const Format& out, int32_t bandLines, int32_t context) {
    PageResult page;
    for (int32_t first = 0; first < kPageLines; first += bandLines) {
        DriverBand a(in, bandLines, context);
        BandDescriptor b = test::OutputBand(out.id, kWidth, bandLines);
        page.results.push_back(TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &a.band, &b));
        if (b.data != nullptr && b.lines > 0) AppendBand(page, b);
    }
    return page;
}

// The page's lines came back, and some colour plane is not blank paper.
bool HasInk(const PageResult& page, int32_t format) {
    const std::optional<FormatLayout> layout = GetFormatLayout(format);
    const size_t planeBytes = static_cast<size_t>(GetBytesPerLine(kWidth, format)) * kPageLines;
    if (!layout || page.planes.size() < static_cast<size_t>(layout->colourPlanes)) return false;
    bool inked = false;
    for (int32_t plane = 0; plane < layout->colourPlanes; ++plane) {
        const std::vector<uint8_t>& bytes = page.planes[plane];
        if (bytes.size() != planeBytes) return false;
        inked = inked || std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0xFF; }) != bytes.end();
    }
    return inked;
}

bool IsDirect(int32_t format) { return format == kGray8Direct || format == kCmyk32Direct; }

TEST(RasterConversions, EveryAcceptedConversionGivesItsRasterInAnyBandHeight) {
    const char* creations[] = {"", "ID_EDGEENHANCE=NORMAL", "ID_SIMD=ON", "ID_SIMD=ON,ID_EDGEENHANCE=NORMAL"};
    int chains = 0;
    for (const char* creation : creations) {
        HandleInfo handleInfo{};
        void* handle = TVRA_CreateHandle(creation, &handleInfo);
        ASSERT_NE(handle, nullptr);
        const InterfaceManagerTestPeer peer(static_cast<CInterfaceManager*>(handle));
        for (const Format& in : Formats()) {
            // Raw sources are read from the raw-source description, not
            // from the driver's band.
            if (IsDirect(in.id)) continue;
            for (const Format& out : Formats()) {
                const std::string conversion = "N_INPUTFORMAT=" + std::to_string(in.id) + ",N_OUTPUTFORMAT=" +
                                               std::to_string(out.id) + ",N_SOURCEHEIGHT=48";
                const std::string name = std::string(creation) + " " + in.name + " -> " + out.name;
                ConversionInfo info{};
                if (TVRA_InitializeConversion(handle, conversion.c_str(), &info) == 0) continue;
                if (peer.GetRouteCode() == kRouteNone) {
                    // Nothing converts between the two: every band is refused.
                    const PageResult page = SendPage(handle, in, out, kBandLines, 0);
                    EXPECT_EQ(page.results, std::vector<int32_t>(3, 0)) << name;
                    EXPECT_TRUE(page.planes.empty()) << name;
                    continue;
                }
                ++chains;
                // With line windows a band comes out one call late.
                const bool windowed = info.extraLines != 0;
                const PageResult bands = SendPage(handle, in, out, kBandLines, 0);
                EXPECT_EQ(bands.results, (std::vector<int32_t>{windowed ? 0 : 1, 1, 1})) << name;
                EXPECT_TRUE(HasInk(bands, out.id)) << name;
                const PageResult whole = SendPage(handle, in, out, kPageLines, 0);
                EXPECT_EQ(whole.results, std::vector<int32_t>{1}) << name << ", one band";
                EXPECT_EQ(whole.planes, bands.planes) << name << ", one band";
                if (windowed) {
                    const PageResult framed = SendPage(handle, in, out, kPageLines, info.extraLines);
                    EXPECT_EQ(framed.results, std::vector<int32_t>{1}) << name << ", one band with context";
                    EXPECT_EQ(framed.planes, bands.planes) << name << ", one band with context";
                }
            }
        }
        TVRA_ReleaseHandle(handle);
    }
    // The scalar and SSE2 gray, colour and preview chains, with and without
    // edge enhancement.
    EXPECT_GT(chains, 400);
}

}  // namespace
}  // namespace tvra
