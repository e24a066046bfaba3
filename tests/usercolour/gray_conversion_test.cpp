// The gray conversion of processing mode 1: the interpolation of the 3x3x3
// table, the eight RGB layouts, the bands it refuses, and where its table
// comes from; LittleCMS judges the interpolation on random colours.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colour/cts_table_id.h"
#include "colour/lcms_reference.h"
#include "interface/pixel_format.h"
#include "tvra.h"
#include "ucs_fixture.h"
#include "usercolour/graphic_colour2gray.h"

namespace tvra::test {
namespace {

// A payload is a two-byte version in the machine's byte order, matching the Native order of the
// file around it, then one gray byte per node. All nodes hold the same gray, so a result shows at
// once which table was used. A smaller node count makes an incomplete payload.
std::vector<uint8_t> GrayPayload(uint16_t version, uint8_t node, size_t nodes = kGrayConversionNodes) {
    std::vector<uint8_t> payload(2 + nodes, node);
    std::memcpy(payload.data(), &version, 2);
    return payload;
}

// A version-6 table file holding the gray table payload under the 8-zero key.
std::string GrayTableFile(const std::string& name, const std::vector<uint8_t>& payload) {
    // The payload's own version is separate from the file's version 6, so a test can spoil the one
    // and leave the other readable.
    const std::vector<UcsFixtureEntry> entries = {Table(CTS_GRAY_CONVERSION, std::vector<uint8_t>(8, 0), payload)};
    return WriteBytes(TestFolder() / name, UcsFixtureFile(entries, 6, CtsByteOrder::Native));
}

// Owns one library handle with the gray conversion switched on. Copying is deleted because two
// owners would release the same handle twice.
class GrayHandle {
   public:
    // The paths are joined directly to the first option, so a non-empty value must begin with a
    // comma.
    explicit GrayHandle(const std::string& paths = "") {
        HandleInfo info{};
        handle_ = TVRA_CreateHandle(("ID_GRAYSCALEENHANCEMENT=ON" + paths).c_str(), &info);
    }
    ~GrayHandle() {
        if (handle_ != nullptr) TVRA_ReleaseHandle(handle_);
    }
    GrayHandle(const GrayHandle&) = delete;
    GrayHandle& operator=(const GrayHandle&) = delete;
    // Both arguments may be the same descriptor, which is how Grays converts in place.
    int32_t Run(BandDescriptor& in, BandDescriptor& out) { return TVRA_Process(handle_, TVRA_MODE_SUBSERVICE, &in, &out); }
    // The grays of RGB24 pixels, converted in place.
    std::vector<uint8_t> Grays(std::vector<uint8_t> rgb) {
        // The pixels form a single line without padding. The vector was passed by value, so
        // converting in place leaves the caller's colours alone.
        BandDescriptor band = Band(kRgb24, static_cast<int32_t>(rgb.size() / 3), 1, rgb);
        // A refused band yields an empty vector, which fails a comparison with expected grays.
        if (Run(band, band) != 1) return {};
        std::vector<uint8_t> grays;
        // Only the first byte of each converted pixel is read; the layout test checks that all
        // three are equal.
        for (size_t p = 0; p < rgb.size(); p += 3) grays.push_back(rgb[p]);
        return grays;
    }
    // The descriptor borrows the vector's storage, so the vector must outlive it and must not be
    // resized meanwhile.
    static BandDescriptor Band(int32_t format, int32_t width, int32_t lines, std::vector<uint8_t>& pixels) {
        BandDescriptor band{};
        band.format = format;
        band.width = width;
        band.lines = lines;
        // The line length comes from the buffer's size, so padding is counted: 348 bytes in 3
        // lines give 116, though 37 RGB pixels take 111. Zero or negative line counts give 0,
        // which avoids dividing by zero.
        band.bytesPerLine = lines > 0 ? static_cast<int32_t>(pixels.size()) / lines : 0;
        band.bufferSize = static_cast<int32_t>(pixels.size());
        band.data = pixels.data();
        return band;
    }
    void* handle_ = nullptr;
};

// The expected grays are fixed numbers, so a changed table or changed rounding shows here, while
// the tests that compute their expectation with Interpolate would follow the change.
TEST(GrayConversion, BuiltInTableGivesTheWorkedColours) {
    const struct {
        uint8_t r, g, b, gray;
    } cases[] = {
        {255, 0, 0, 57},     {0, 255, 0, 163},   {0, 0, 255, 31},  {255, 255, 0, 221}, {0, 255, 255, 195},
        {255, 0, 255, 89},   {200, 100, 50, 116}, {1, 0, 0, 0},    {128, 0, 0, 29},    // on node 1
        {128, 128, 129, 128}, {7, 7, 7, 7},      {255, 255, 255, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CGraphicColor2Gray::Interpolate(GrayConversionTable, c.r, c.g, c.b), c.gray)
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    // A handle given no table paths must reach the same grays through the public call.
    GrayHandle handle;
    EXPECT_EQ(handle.Grays({255, 0, 0, 0, 255, 0, 200, 100, 50}), (std::vector<uint8_t>{57, 163, 116}));
}

// The same pixels in every layout give the same grays; the fourth byte of a
// 32-bit output pixel keeps what the output held, also in place.
TEST(GrayConversion, EveryLayoutGivesTheSameGraysAndKeepsTheFourthByte) {
    const struct {
        int32_t format;
        int bytes;
        bool bgr;
    } layouts[] = {{kRgb24, 3, false},  {kBgr24, 3, true},   {kBgro32, 4, true}, {kBgra32, 4, true},
                   {kBgre32, 4, true},  {kRgbo32, 4, false}, {kRgba32, 4, false}, {kRgbe32, 4, false}};
    constexpr int32_t kWidth = 37, kLines = 3;
    // The fixed seed repeats the same colours on every run.
    std::mt19937 rng(5);
    std::vector<uint8_t> rgb(3 * kWidth * kLines);
    for (auto& v : rgb) v = static_cast<uint8_t>(rng());
    rgb[0] = rgb[1] = rgb[2] = 90;  // one gray pixel
    std::vector<uint8_t> expected(kWidth * kLines);
    for (size_t p = 0; p < expected.size(); ++p) {
        expected[p] = CGraphicColor2Gray::Interpolate(GrayConversionTable, rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]);
    }
    GrayHandle handle;
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.format);
        const int32_t pad = 5;  // bytes after each line
        const int32_t bytesPerLine = kWidth * layout.bytes + pad;
        std::vector<uint8_t> input(static_cast<size_t>(bytesPerLine) * kLines, 0xEE);
        for (int32_t p = 0; p < kWidth * kLines; ++p) {
            uint8_t* pixel = input.data() + (p / kWidth) * bytesPerLine + (p % kWidth) * layout.bytes;
            pixel[layout.bgr ? 2 : 0] = rgb[3 * p];
            pixel[1] = rgb[3 * p + 1];
            pixel[layout.bgr ? 0 : 2] = rgb[3 * p + 2];
            // The index runs to 110 and fits a byte, so each pixel carries a distinct fourth byte
            // and a shifted one would be noticed.
            if (layout.bytes == 4) pixel[3] = static_cast<uint8_t>(p);
        }
        for (bool inPlace : {false, true}) {
            // A fresh copy is needed because the in-place pass overwrites its source.
            std::vector<uint8_t> source = input;
            std::vector<uint8_t> output(input.size(), 0xA5);
            BandDescriptor in = GrayHandle::Band(layout.format, kWidth, kLines, source);
            // Format and width are left at 0 in the output descriptor; the call must still
            // succeed, working from the input's.
            BandDescriptor out = GrayHandle::Band(0, 0, kLines, inPlace ? source : output);
            ASSERT_EQ(handle.Run(in, out), 1);
            const std::vector<uint8_t>& result = inPlace ? source : output;
            for (int32_t p = 0; p < kWidth * kLines; ++p) {
                const uint8_t* pixel = result.data() + (p / kWidth) * bytesPerLine + (p % kWidth) * layout.bytes;
                ASSERT_EQ(pixel[0], expected[p]) << "pixel " << p << (inPlace ? " in place" : "");
                ASSERT_EQ(pixel[1], expected[p]);
                ASSERT_EQ(pixel[2], expected[p]);
                if (layout.bytes == 4) {
                    // With a separate output the byte must stay 0xA5, which shows that the input's
                    // fourth byte is not copied across.
                    ASSERT_EQ(pixel[3], inPlace ? static_cast<uint8_t>(p) : 0xA5);
                }
            }
            // The bytes past each line's pixels are never written.
            EXPECT_EQ(result[bytesPerLine - 1], inPlace ? 0xEE : 0xA5);
        }
    }
}

TEST(GrayConversion, RefusedBandsAreLeftUntouched) {
    // Two lines of four RGB pixels take exactly 24 bytes, 12 a line.
    std::vector<uint8_t> pixels(3 * 4 * 2, 40);
    pixels[0] = 200;
    const auto band = [&](int32_t format, int32_t width, int32_t lines) {
        return GrayHandle::Band(format, width, lines, pixels);
    };
    // Each refused case breaks one condition: 11 is one byte short of a 12-byte line, and 23 one
    // short of the 24-byte buffer. The GRAY8 and CMYK32 widths also fill 12 bytes, leaving the
    // format as the reason. Empty bands succeed without writing, and a buffer size of 0 means
    // unknown and is accepted.
    const struct {
        const char* what;
        BandDescriptor in;
        int32_t outBytesPerLine;
        int32_t outBufferSize;
        int32_t result;
    } cases[] = {
        {"GRAY8", band(kGray8, 12, 2), 12, 24, 0},
        {"CMYK32", band(kCmyk32, 3, 2), 12, 24, 0},
        {"negative width", band(kRgb24, -1, 2), 12, 24, 0},
        {"negative lines", band(kRgb24, 4, -1), 12, 24, 0},
        {"input line too short", [&] { BandDescriptor b = band(kRgb24, 4, 2); b.bytesPerLine = 11; return b; }(),
         12, 24, 0},
        {"output line too short", band(kRgb24, 4, 2), 11, 24, 0},
        {"input buffer too small", [&] { BandDescriptor b = band(kRgb24, 4, 2); b.bufferSize = 23; return b; }(),
         12, 24, 0},
        {"output buffer too small", band(kRgb24, 4, 2), 12, 23, 0},
        {"no data", [&] { BandDescriptor b = band(kRgb24, 4, 2); b.data = nullptr; return b; }(), 12, 24, 0},
        {"zero lines", band(kRgb24, 4, 0), 12, 24, 1},
        {"zero width", band(kRgb24, 0, 2), 12, 24, 1},
        {"no buffer sizes given", [&] { BandDescriptor b = band(kRgb24, 4, 2); b.bufferSize = 0; return b; }(),
         12, 0, 1},
    };
    // One handle serves all cases, so the last, accepted one also shows that earlier refusals do
    // not spoil it.
    GrayHandle handle;
    for (const auto& c : cases) {
        std::vector<uint8_t> output(24, 0x33);
        BandDescriptor in = c.in;
        BandDescriptor out{};
        out.bytesPerLine = c.outBytesPerLine;
        out.bufferSize = c.outBufferSize;
        out.data = output.data();
        EXPECT_EQ(handle.Run(in, out), c.result) << c.what;
        // A result of 1 is not enough to expect output, since empty bands return it too.
        const bool written = c.result == 1 && c.in.width > 0 && c.in.lines > 0;
        EXPECT_EQ(output[0], written ? CGraphicColor2Gray::Interpolate(GrayConversionTable, 200, 40, 40) : 0x33)
            << c.what;
    }
    // The input is valid here, so the missing output descriptor alone causes the refusal.
    BandDescriptor in = band(kRgb24, 4, 2);
    EXPECT_EQ(TVRA_Process(handle.handle_, TVRA_MODE_SUBSERVICE, &in, nullptr), 0);
}

// The file's table serves when its payload is version 1 and complete; an
// override file's table wins; anything else falls back to the built-in one.
TEST(GrayConversion, TableComesFromTheFilesOrIsBuiltIn) {
    // The flat values 200 and 77 differ from 57, the built-in gray of pure red, so the red pixel
    // identifies the table.
    const std::string flat = GrayTableFile("flat.cts", GrayPayload(1, 200));
    const std::string override = GrayTableFile("override.ucs", GrayPayload(1, 77));
    const struct {
        const char* what;
        std::string cts, ucs;
        int32_t fromFile;
        uint8_t red;  // the gray of (255, 0, 0)
    } cases[] = {
        {"file table", flat, "", 1, 200},
        {"override wins", flat, override, 1, 77},
        {"version 2", GrayTableFile("v2.cts", GrayPayload(2, 200)), "", 0, 57},
        {"short payload", GrayTableFile("short.cts", GrayPayload(1, 200, 26)), "", 0, 57},
        {"no file", "", "", 0, 57},
        {"missing file", (TestFolder() / "absent.cts").string(), "", 0, 57},
    };
    for (const auto& c : cases) {
        // Each case is checked twice, first on the class itself and then through a handle that
        // gets the same files by its options.
        CGraphicColor2Gray state;
        EXPECT_EQ(state.LoadTable(c.cts.c_str(), c.ucs.c_str()), c.fromFile) << c.what;
        EXPECT_EQ(CGraphicColor2Gray::Interpolate(state.Table(), 255, 0, 0), c.red) << c.what;
        // Grays pass unchanged whatever the table's diagonal.
        EXPECT_EQ(CGraphicColor2Gray::Interpolate(state.Table(), 90, 90, 90), 90) << c.what;

        // An empty path leaves its option out altogether.
        std::string paths;
        if (!c.cts.empty()) paths += ",S_CTSFULLNAME=\"" + c.cts + "\"";
        if (!c.ucs.empty()) paths += ",S_UCSFULLNAME=\"" + c.ucs + "\"";
        GrayHandle handle(paths);
        EXPECT_EQ(handle.Grays({255, 0, 0, 90, 90, 90}), (std::vector<uint8_t>{c.red, 90})) << c.what;
    }
}

// LittleCMS reads the 27 nodes as a 3-point grid; it splits each cell into
// tetrahedra where the conversion splits it into two prisms, so the two agree
// within 2 levels.
TEST(GrayConversion, AgreesWithLittleCmsWithinTwoLevels) {
    const LcmsTableTransform judge(GrayConversionTable, 1, false, 3);
    ASSERT_TRUE(judge.Valid());
    constexpr int kPixels = 50000;
    std::mt19937 rng(23);
    std::vector<uint8_t> rgb(3 * kPixels), expected(kPixels);
    for (auto& v : rgb) v = static_cast<uint8_t>(rng());
    judge.Run(rgb.data(), expected.data(), kPixels);
    // Keeping the largest difference gives one failure with the worst value instead of one for
    // each pixel.
    int worst = 0;
    for (int p = 0; p < kPixels; ++p) {
        const int gray = CGraphicColor2Gray::Interpolate(GrayConversionTable, rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]);
        worst = std::max(worst, std::abs(gray - expected[p]));
    }
    EXPECT_LE(worst, 2);
}

}  // namespace
}  // namespace tvra::test
