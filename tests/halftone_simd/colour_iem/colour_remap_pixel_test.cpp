/*
 * Checks the single-pixel colour remap steps against a table of worked cases. Each case builds a
 * fresh picture, lets its change function alter samples, object bytes or table 4, then runs the
 * step with or without object tests on pixel 5. The step must return 1 and write just the listed
 * levels, leaving all other bytes of the four output planes at their 0xFF prefill.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_tables.h"
#include "halftone_simd/colour_iem/colour_iem_pixel_steps.h"

namespace tvra {
namespace {

constexpr int kPixel = 5;

// A CM secondary at pixel 5 (C 40, M 40, Y 250, K 250) on a ground of the
// same levels, one near-white sample two pixels up and left, and a table 4
// whose maps give C 77, M 88 (pair CM), C 66, Y 55 (CY), M 44, Y 33 (MY).
struct RemapPicture {
    // Four planes of five lines, dy -2 to 2, with three spare pixels at each end so that
    // neighbours of the block's edge pixels stay inside the array.
    uint8_t lines[4][5][kColorIemBlockPixels + 6];
    uint8_t objects[kColorIemBlockPixels + 6] = {};
    IemTables tables;
    CSSE2BiLevelColorDitherExObj dither;
    ColorIemContext context;
    ColorIemBlock block;
    ColorIemBlockArrays arrays{};

    RemapPicture() {
        const uint8_t ground[4] = {250, 40, 40, 250};  // K, C, M, Y
        for (int p = 0; p < 4; ++p) {
            std::memset(lines[p], ground[p], sizeof lines[p]);
            Set(p, -2, -2, 255);
            // The row pointers lead into this same object, so a picture is used in place and not
            // copied. Adding 3 makes index 0 the block's first pixel.
            for (int dy = -2; dy <= 2; ++dy) context.rows[kColorIemCentreLine + dy][RowSlot(p)] = lines[p][dy + 2] + 3;
            std::memset(arrays.levels[p], 0xFF, kColorIemBlockPixels);
            block.levels[p] = arrays.levels[p];
        }
        context.objectRows[kColorIemCentreLine] = objects + 3;
        uint8_t* t = tables.table4.data();
        t[1] = t[2] = t[3] = 100;            // spread
        t[5] = t[6] = t[7] = 128;            // heavy
        t[9] = t[10] = t[11] = t[12] = 200;  // light
        t[13] = t[14] = t[15] = t[16] = 240;  // near white
        t[17] = t[19] = t[21] = t[23] = t[25] = t[27] = 1;
        const uint8_t maps[6] = {77, 66, 88, 44, 55, 33};
        // Each map holds one value in all 256 entries, so a written level shows which map was used
        // but not which index was looked up. The six maps fill bytes 29 to 1564.
        for (int n = 0; n < 6; ++n) std::memset(t + 29 + 256 * n, maps[n], 256);
        dither.PointTo(tables);
    }
    void Set(int p, int dx, int dy, uint8_t v) { lines[p][dy + 2][3 + kPixel + dx] = v; }
    uint8_t* T4() { return tables.table4.data(); }
};

struct RemapCase {
    const char* what;
    bool objects;
    std::function<void(RemapPicture&)> change;
    int c, m, y;  // levels written, -1 none
};

// The limits are tested as strict: C runs from 40 to 255, a spread of 215, so a limit of 215 must
// block the remap and 214 must let it through. Likewise K at 200 must not pass a light limit of
// 200. The object byte 0xF7 has the same low six bits as 0x37.
const RemapCase kRemapCases[] = {
    {"pair CM", false, [](RemapPicture&) {}, 77, 88, -1},
    {"K at its light limit", false, [](RemapPicture& r) { r.Set(kPlaneK, 0, 0, 200); }, -1, -1, -1},
    {"no near-white sample", false, [](RemapPicture& r) { r.T4()[16] = 255; }, -1, -1, -1},
    {"spread equal to its limit", false, [](RemapPicture& r) { r.T4()[1] = 215; }, -1, -1, -1},
    {"spread one above its limit", false, [](RemapPicture& r) { r.T4()[1] = 214; }, 77, 88, -1},
    {"M map of CM only at exactly 1", false, [](RemapPicture& r) { r.T4()[21] = 2; r.T4()[17] = 2; }, 77, -1, -1},
    {"type 0x37 without its gate", true, [](RemapPicture& r) { r.objects[3 + kPixel] = 0x37; r.T4()[22] = 1; }, -1, -1, -1},
    {"type 0x37 with its gate", true, [](RemapPicture& r) { r.objects[3 + kPixel] = 0xF7; r.T4()[18] = 1; }, 77, 88, -1},
    {"no object test without object plane", false, [](RemapPicture& r) { r.objects[3 + kPixel] = 0x37; }, 77, 88, -1},
    {"pair CY", false,
     [](RemapPicture& r) {
         // Swapping M and Y leaves C and Y at 40, under the heavy limit of 128, and M at 250, over
         // the light limit of 200.
         r.Set(kPlaneM, 0, 0, 250);
         r.Set(kPlaneY, 0, 0, 40);
     },
     66, -1, 55},
    {"pair MY", false,
     [](RemapPicture& r) {
         r.Set(kPlaneC, 0, 0, 250);
         r.Set(kPlaneY, 0, 0, 40);
     },
     -1, 44, 33},
    // C and Y between the light and the heavy limits pass CM and MY: CM wins.
    {"CM before MY", false,
     [](RemapPicture& r) {
         // With heavy at 200 and light at 100, a level of 150 counts as both. M stays at 40, which
         // is heavy but not light, so CY cannot match and the choice is between CM and MY.
         r.T4()[5] = r.T4()[6] = r.T4()[7] = 200;
         r.T4()[9] = r.T4()[10] = r.T4()[11] = 100;
         r.Set(kPlaneC, 0, 0, 150);
         r.Set(kPlaneY, 0, 0, 150);
         r.Set(kPlaneY, 2, 2, 0);  // Y spread
     },
     77, 88, -1},
};

TEST(SSE2ColorRemapPixel, Cases) {
    for (const RemapCase& c : kRemapCases) {
        SCOPED_TRACE(c.what);
        RemapPicture r;
        c.change(r);
        const auto step = c.objects ? SSE2ColorRemapPixelEx : SSE2ColorRemapPixelNo;
        // The return value is 1 even in the cases where nothing is written, so it does not tell
        // whether a remap took place.
        EXPECT_EQ(step(r.context, r.block, r.dither, kPixel), 1);
        // K is expected to stay unwritten in each case, so its entry is fixed at -1.
        const int want[4] = {-1, c.c, c.m, c.y};
        for (int p = 0; p < 4; ++p) {
            for (int i = 0; i < kColorIemBlockPixels; ++i) {
                const int expected = i == kPixel && want[p] >= 0 ? want[p] : 0xFF;
                EXPECT_EQ(r.arrays.levels[p][i], expected) << "plane " << p << " pixel " << i;
            }
        }
    }
}

}  // namespace
}  // namespace tvra
