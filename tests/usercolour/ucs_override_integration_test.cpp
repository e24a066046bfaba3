// A set built by MAKEUCS serves as the user-colour-table file of a colour
// conversion: its adjusted table replaces the colour-table file's table of
// the same id and key, and LittleCMS evaluating the adjusted table judges
// the converted page.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "colour/lcms_reference.h"
#include "interface/pixel_format.h"
#include "ucs_build_fixture.h"
#include "ucs_fixture.h"

namespace tvra::test {
namespace {

// Runs the whole chain from a colour-table file to converted pixels: a table is written to disk,
// MAKEUCS makes an adjusted set of it, the set is saved, and a page is converted with and without
// it. LittleCMS evaluates the adjusted table taken from the set and so supplies the expected
// pixels. Of the page's 64 * 80 = 5,120 pixels, the first 16 * 16 * 16 = 4,096 are grid colours,
// which need no interpolation. A second test repeats the chain in both byte orders and expects
// equal pixels from the four pairings of files.
constexpr int32_t kWidth = 64, kLines = 80;

// The page: the grid nodes below 255 first, then random colours.
std::vector<uint8_t> Page() {
    std::vector<uint8_t> rgb(3 * kWidth * kLines);
    // The fixed seed gives the same page on each run and platform, as the C++ standard defines
    // this generator's sequence.
    std::mt19937 rng(51);
    for (auto& v : rgb) v = static_cast<uint8_t>(rng());
    for (int n = 0; n < 16 * 16 * 16; ++n) {
        // The nodes lie 16 apart: n = 291 gives 291 / 256 = 1, 18 % 16 = 2 and 291 % 16 = 3, so
        // the colour (16, 32, 48). The last one, n = 4095, is (240, 240, 240).
        rgb[3 * n] = static_cast<uint8_t>(16 * (n / 256));
        rgb[3 * n + 1] = static_cast<uint8_t>(16 * ((n / 16) % 16));
        rgb[3 * n + 2] = static_cast<uint8_t>(16 * (n % 16));
    }
    return rgb;
}

// The page converted RGB24 to CMYK32 through mode 3 with the given files.
std::vector<uint8_t> Converted(const std::string& ctsPath, const std::string& ucsPath, std::vector<uint8_t> rgb) {
    std::string creation = "S_CTSFULLNAME=\"" + ctsPath + "\"";
    if (!ucsPath.empty()) creation += ",S_UCSFULLNAME=\"" + ucsPath + "\"";
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(creation.c_str(), &handleInfo);
    // A failure at this or a later step ends in an empty vector, which cannot equal a converted
    // page.
    if (handle == nullptr) return {};
    ConversionInfo info{};
    std::vector<uint8_t> cmyk;
    if (TVRA_InitializeConversion(handle, "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=CMYK32", &info) == 1) {
        BandDescriptor in{};
        in.format = kRgb24, in.width = kWidth, in.lines = kLines;
        in.bytesPerLine = 3 * kWidth, in.bufferSize = static_cast<int32_t>(rgb.size()), in.data = rgb.data();
        BandDescriptor out{};
        out.format = kCmyk32, out.width = kWidth, out.lines = kLines;
        out.bytesPerLine = 4 * kWidth, out.bufferSize = 4 * kWidth * kLines;
        if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &in, &out) == 1 && out.data != nullptr) {
            // out.data starts as null and is expected to be set by the call; the pixels are copied
            // before the handle is released.
            cmyk.assign(out.data, out.data + out.bufferSize);
        }
    }
    TVRA_ReleaseHandle(handle);
    return cmyk;
}

class UcsOverrideTest : public FixedClockTest {};

// The colour-table file's table prints the nodes next to white as paper.
std::vector<uint8_t> TableWithPaper() {
    std::vector<uint8_t> table = RandomTable(52);
    // Nodes 15 and 16 sit at 240 and 255, so these eight nodes are the corners of the cell that
    // holds (254, 254, 254). With 255 at each corner, interpolation gives 255 in all four
    // channels, which means no ink.
    for (int i = 15; i <= 16; ++i) {
        for (int j = 15; j <= 16; ++j) {
            for (int k = 15; k <= 16; ++k) std::fill_n(table.begin() + NodeAt(i, j, k), 4, 255);
        }
    }
    return table;
}

TEST_F(UcsOverrideTest, MadeSetReplacesTheColourTable) {
    const std::vector<uint8_t> table = TableWithPaper();
    const std::vector<uint8_t> ctsImage =
        UcsFixtureFile({Table(5, std::vector<uint8_t>(20, 0), LutPayload(table))}, 6, CtsByteOrder::Native);
    const std::string cts = WriteBytes(TestFolder() / "colour.cts", ctsImage);
    std::vector<uint8_t> rgb = Page();
    // Pixels 5,118 and 5,119 lie behind the 4,096 node pixels, so they replace random colours
    // only.
    const int paper[] = {kWidth * kLines - 2, kWidth * kLines - 1};  // (254, 254, 254) and white
    for (int p : paper) std::fill_n(rgb.begin() + 3 * p, 3, static_cast<uint8_t>(p == paper[0] ? 254 : 255));

    HandleInfo info{};
    void* maker = TVRA_CreateHandle(("ID_UCSSERVICE=MAKEUCS,S_CTSFULLNAME=\"" + cts + "\"").c_str(), &info);
    ASSERT_NE(maker, nullptr);
    // The set comes back in two forms, as the path of a saved file for the conversion and loaded
    // for the checks. The lambda returns a value, so it has to use EXPECT: a failing gtest ASSERT
    // returns void.
    const auto make = [&](BuildRequest& request, const char* name) {
        UCSResult result{0, nullptr};
        const int32_t length = TVRA_Process(maker, TVRA_MODE_SUBSERVICE, &request.request, &result);
        EXPECT_GT(length, 0);
        const auto* data = static_cast<const uint8_t*>(result.data);
        return std::make_pair(WriteBytes(TestFolder() / name, std::vector<uint8_t>(data, data + length)),
                              LoadedSet(std::vector<uint8_t>(data, data + length)));
    };
    // The page without a set is the reference: an adjusted result must differ from it, or the set
    // was ignored, and the neutral one must equal it.
    const std::vector<uint8_t> plain = Converted(cts, "", rgb);
    ASSERT_FALSE(plain.empty());

    const struct {
        const char* what;
        int32_t kind;
        int word;
        std::vector<int32_t> values;
        bool noBlack;
    } cases[] = {
        {"kind 9 (0, 4): no black, colour inks unchanged", 9, 11, {0, 4}, true},
        {"kind 0 (0, 4, 4): root tone curve", 0, 8, ParameterVector(9, {0, 4, 4}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BuildRequest request(c.kind, c.word, c.values, 5);
        const auto [ucs, set] = make(request, "made.ucs");
        ASSERT_EQ(set.Count(), 3u);
        const std::vector<uint8_t> adjusted(set.entryData[0].data.begin() + 34,
                                            set.entryData[0].data.begin() + 34 + kUccmTableBytes);

        const std::vector<uint8_t> cmyk = Converted(cts, ucs, rgb);
        ASSERT_EQ(cmyk.size(), 4u * kWidth * kLines);
        EXPECT_NE(cmyk, plain);
        const LcmsTableTransform judge(adjusted.data(), 4, false);
        ASSERT_TRUE(judge.Valid());
        std::vector<uint8_t> expected(cmyk.size());
        judge.Run(rgb.data(), expected.data(), kWidth * kLines);
        int worst = 0;
        for (int p = 0; p < kWidth * kLines; ++p) {
            if (c.noBlack) {
                ASSERT_EQ(cmyk[4 * p + 3], 255) << "pixel " << p;
            }
            for (int q = 0; q < 4; ++q) {
                const int diff = std::abs(cmyk[4 * p + q] - expected[4 * p + q]);
                // A node pixel takes its value straight from the table, so it must match exactly;
                // between nodes the two interpolations may round differently, hence the limit of 1
                // below.
                if (p < 16 * 16 * 16) {
                    ASSERT_EQ(diff, 0) << "node pixel " << p;
                }
                worst = std::max(worst, diff);
            }
        }
        EXPECT_LE(worst, 1);
        // What the colour-table file prints as paper stays paper.
        for (int p : paper) {
            // This is stricter than the limit of 1 above: a 254 here would be a trace of ink on
            // blank paper.
            EXPECT_EQ(std::vector<uint8_t>(cmyk.begin() + 4 * p, cmyk.begin() + 4 * p + 4),
                      std::vector<uint8_t>(4, 255)) << "pixel " << p;
        }
    }

    // The neutral adjustment converts exactly as the colour-table file alone.
    BuildRequest neutral(9, 11, {4, 4}, 5);
    const std::string neutralUcs = make(neutral, "neutral.ucs").first;
    TVRA_ReleaseHandle(maker);
    EXPECT_EQ(Converted(cts, neutralUcs, rgb), plain);
}

// A colour-table file of the other byte order makes a set of that order,
// which overrides the colour table as its native twin does, beside a
// colour-table file of either order.
TEST_F(UcsOverrideTest, SetsOfEitherByteOrderConvertAlike) {
    const std::vector<uint8_t> table = TableWithPaper();
    std::string cts[2], ucs[2];
    for (int o = 0; o < 2; ++o) {
        const CtsByteOrder order = o == 0 ? CtsByteOrder::Native : CtsByteOrder::Swapped;
        cts[o] = WriteBytes(TestFolder() / (std::string(OrderName(order)) + ".cts"),
                            UcsFixtureFile({Table(5, std::vector<uint8_t>(20, 0), LutPayload(table))}, 6, order));
        UcsHandle maker("MAKEUCS", cts[o], "");
        BuildRequest request(0, 8, ParameterVector(9, {0, 4, 4}), 5);
        UCSResult result{0, nullptr};
        const int32_t length = maker.Run(request.request, result);
        ASSERT_GT(length, 0);
        const auto* data = static_cast<const uint8_t*>(result.data);
        // Both sides are truth values: on a little-endian host the mark reads correctly in
        // little-endian order for the native file and not for the swapped one.
        ASSERT_EQ(LoadLe16(data) == CTS_BYTE_ORDER_MARK, order == CtsByteOrder::Native) << "made in the order read";
        ucs[o] = WriteBytes(TestFolder() / (std::string(OrderName(order)) + ".ucs"),
                            std::vector<uint8_t>(data, data + length));
    }
    const std::vector<uint8_t> rgb = Page();
    const std::vector<uint8_t> native = Converted(cts[0], ucs[0], rgb);
    ASSERT_EQ(native.size(), 4u * kWidth * kLines);
    // Without this check the equalities below would also hold if the sets were ignored.
    EXPECT_NE(native, Converted(cts[0], "", rgb));
    EXPECT_EQ(Converted(cts[0], ucs[1], rgb), native);
    EXPECT_EQ(Converted(cts[1], ucs[1], rgb), native);
    EXPECT_EQ(Converted(cts[1], ucs[0], rgb), native);
}

}  // namespace
}  // namespace tvra::test
