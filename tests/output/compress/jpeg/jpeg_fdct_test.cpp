// The fixed-point DCT with quantisation: every form the library runs equals a
// reference with exact 64-bit products bit for bit, and each coefficient lies
// within 2 of the floating DCT over Q.
#include "output/compress/jpeg/jpeg_fdct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "output/compress/jpeg/jpeg_tables.h"

namespace tvra {
namespace {

// Holds the forward DCT with quantisation to two standards: bit equality with a reference in
// 64-bit integers, and closeness to the textbook cosine sum. ReferenceDct transforms columns and
// then rows, with M as the scaled multiply that rounds down, and quantises by multiplying with the
// values from Reciprocals instead of dividing. Blocks supplies the same sample blocks to both
// comparisons. Equality to the bit depends on where the reference rounds, so its order of shifts
// and products is part of what is tested.
int64_t M(int64_t x, int64_t c) {
    const int64_t product = x * c;
    return product >= 0 ? product / 8192 : -((-product + 8191) / 8192);
}

// The arithmetic written out once more in 64 bits, with floor division in
// place of shifts.
void ReferenceDct(int16_t* out, const uint8_t* in, const uint32_t* reciprocals) {
    // Division in C++ truncates towards zero, while an arithmetic right shift rounds down. The
    // negative branch makes up the difference: -1 shifted by 13 gives -1, not 0.
    const auto floorShift = [](int64_t x, int bits) {
        const int64_t d = int64_t{1} << bits;
        return x >= 0 ? x / d : -((-x + d - 1) / d);
    };
    int64_t w[64];
    for (int i = 0; i < 8; ++i) {
        int64_t x[8];
        for (int r = 0; r < 8; ++r) x[r] = in[r * 8 + i];
        // Taking 256 from a sum of two samples removes the level of 128 from each. The differences
        // below need no such step, since it cancels.
        const int64_t s07 = x[0] + x[7] - 256, s16 = x[1] + x[6] - 256, s25 = x[2] + x[5] - 256,
                      s34 = x[3] + x[4] - 256;
        const int64_t d07 = x[0] - x[7], d16 = x[1] - x[6], d25 = x[2] - x[5], d34 = x[3] - x[4];
        // The first pass leaves its results scaled by 8192, with no rounding in the even rows.
        w[0 + i] = 8192 * (s07 + s16 + s25 + s34);
        w[32 + i] = 8192 * (s07 + s34 - s16 - s25);
        w[16 + i] = 10703 * (s07 - s34) + 4433 * (s16 - s25);
        w[48 + i] = 4433 * (s07 - s34) - 10703 * (s16 - s25);
        const int64_t a = 8192 * d34 - 5793 * (d25 - d16), e = 8192 * d34 + 5793 * (d25 - d16);
        const int64_t b = 8192 * d07 + 5793 * (d16 + d25), c = 8192 * d07 - 5793 * (d16 + d25);
        // The inputs a and b already carry the factor 8192, so M takes one such factor out again
        // and the odd rows end at the same scale as the even ones.
        w[8 + i] = M(a, 2260) + M(b, 11363);
        w[24 + i] = M(c, 9633) + M(-e, 6436);
        w[40 + i] = M(e, 9633) + M(c, 6436);
        w[56 + i] = M(b, 2260) + M(-a, 11363);
    }
    for (int v = 0; v < 8; ++v) {
        const int64_t* y = w + 8 * v;
        const int64_t s07 = y[0] + y[7], s16 = y[1] + y[6], s25 = y[2] + y[5], s34 = y[3] + y[4];
        const int64_t d07 = y[0] - y[7], d16 = y[1] - y[6], d25 = y[2] - y[5], d34 = y[3] - y[4];
        int64_t z[8];
        z[0] = s07 + s16 + s25 + s34;
        z[4] = s07 + s34 - s16 - s25;
        z[2] = M(s07 - s34, 10703) + M(s16 - s25, 4433);
        z[6] = M(s07 - s34, 4433) + M(s25 - s16, 10703);
        // Here the shift comes before the product, unlike in M, and the order matters: for a
        // difference of 8191 this gives 5793 * 0 = 0, where M(8191, 5793) gives 5792.
        const int64_t t1 = 5793 * floorShift(d25 - d16, 13), t2 = 5793 * floorShift(d25 + d16, 13);
        const int64_t a = d34 - t1, e = d34 + t1, b = d07 + t2, c = d07 - t2;
        z[1] = M(a, 2260) + M(b, 11363);
        z[3] = M(c, 9633) + M(-e, 6436);
        z[5] = M(e, 9633) + M(c, 6436);
        z[7] = M(b, 2260) + M(-a, 11363);
        for (int u = 0; u < 8; ++u) {
            // The inner shift takes out the 13 bits of scale and the factor 8 of the two
            // unnormalised passes, rounding to a whole coefficient. The outer one rounds the
            // quotient: 100 at Q = 16 is 100 * 4096 + 32768 = 442368, which shifts down to 6.
            out[8 * v + u] = static_cast<int16_t>(
                floorShift(floorShift(z[u] + 32768, 16) * reciprocals[8 * v + u] + 32768, 16));
        }
    }
}

std::vector<uint32_t> Reciprocals(const uint8_t* table) {
    std::vector<uint32_t> reciprocals(64);
    // 65536 / Q rounded to nearest. Q = 1 gives 65536, one more than 16 bits hold, and an entry of
    // 0 would divide by zero.
    for (int i = 0; i < 64; ++i) reciprocals[static_cast<size_t>(i)] = (65536u + table[i] / 2u) / table[i];
    return reciprocals;
}

// Random blocks of every kind: noise, extremes, flat, and smooth ramps.
std::vector<std::array<uint8_t, 64>> Blocks() {
    std::mt19937 random(42);
    std::vector<std::array<uint8_t, 64>> blocks;
    for (int n = 0; n < 4000; ++n) {
        std::array<uint8_t, 64> block;
        // The ramps start at no more than 199 and rise by at most 35 + 21 = 56, so they just reach
        // 255 without clipping.
        const int kind = n % 4;
        for (int i = 0; i < 64; ++i) {
            const uint32_t r = random();
            block[static_cast<size_t>(i)] =
                kind == 0 ? static_cast<uint8_t>(r)
                : kind == 1 ? static_cast<uint8_t>((r & 1) ? 255 : 0)
                : kind == 2 ? static_cast<uint8_t>(n)
                            : static_cast<uint8_t>(std::clamp<int>(n % 200 + (i % 8) * 5 + (i / 8) * 3, 0, 255));
        }
        blocks.push_back(block);
    }
    return blocks;
}

TEST(JpegFdctTest, EveryFormEqualsTheExactReference) {
    // With Q = 1 the quantiser passes coefficients through unchanged, so a deviation in the
    // transform itself is not hidden by a coarse divisor.
    const uint8_t ones[64] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                              1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                              1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The scalar and SSE2 forms are called directly, whatever the CPU probe says; the third is the
    // one the library picks for this machine.
    const ForwardDctQuantizeFunction forms[] = {ForwardDctQuantizeScalar, ForwardDctQuantizeSse2,
                                                ChooseForwardDctQuantize()};
    for (const uint8_t* table : {ones, kJpegLuminanceQuant[0], kJpegChrominanceQuant[0], kJpegLuminanceQuant[4]}) {
        const auto reciprocals = Reciprocals(table);
        for (const auto& block : Blocks()) {
            int16_t expected[64];
            ReferenceDct(expected, block.data(), reciprocals.data());
            for (const ForwardDctQuantizeFunction form : forms) {
                int16_t actual[64];
                form(actual, block.data(), reciprocals.data());
                // Whole blocks are compared and the first mismatch ends the test, which keeps a
                // broken form from reporting thousands of failures.
                ASSERT_TRUE(std::equal(actual, actual + 64, expected));
            }
        }
    }
}

TEST(JpegFdctTest, CoefficientsLieWithinTwoOfTheFloatingDctOverQ) {
    for (const uint8_t* table : {kJpegLuminanceQuant[4], kJpegChrominanceQuant[0]}) {
        const auto reciprocals = Reciprocals(table);
        for (const auto& block : Blocks()) {
            int16_t actual[64];
            ASSERT_EQ(ForwardDctQuantize(actual, block.data(), reciprocals.data()), 1);
            for (int v = 0; v < 8; ++v) {
                for (int u = 0; u < 8; ++u) {
                    double sum = 0;
                    for (int y = 0; y < 8; ++y) {
                        for (int x = 0; x < 8; ++x) {
                            // The plain two-dimensional definition: level shift by 128, then a
                            // cosine for the horizontal frequency u and one for the vertical
                            // frequency v.
                            sum += (block[static_cast<size_t>(y * 8 + x)] - 128.0) *
                                   std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                                   std::cos((2 * y + 1) * v * std::numbers::pi / 16);
                        }
                    }
                    // The zero frequency is weighted by 1 / sqrt(2); with the final quarter this
                    // gives a flat block a DC of eight times its level.
                    const double cu = u == 0 ? std::numbers::sqrt2 / 2 : 1.0;
                    const double cv = v == 0 ? std::numbers::sqrt2 / 2 : 1.0;
                    const double f = cu * cv * sum / 4;
                    // The tolerance has to cover the rounding of the coefficient, of the
                    // reciprocal and of the quotient, as well as the shifts inside the passes.
                    EXPECT_NEAR(actual[8 * v + u], f / table[8 * v + u], 2.0) << u << "," << v;
                }
            }
        }
    }
}

TEST(JpegFdctTest, FlatBlocksAndMissingPointers) {
    int16_t coefficients[64];
    const std::vector<uint8_t> white(64, 255), mid(64, 128);
    // 65536 is the reciprocal of Q = 1, as Reciprocals would compute it.
    const std::vector<uint32_t> unit(64, 65536);
    // Q = 1 everywhere: all 255 gives DC 1016 and no AC; all 128 gives zeros.
    ASSERT_EQ(ForwardDctQuantize(coefficients, white.data(), unit.data()), 1);
    // 64 samples of 255 - 128 = 127 sum to 8128, and an eighth of that is 1016.
    EXPECT_EQ(coefficients[0], 1016);
    EXPECT_TRUE(std::all_of(coefficients + 1, coefficients + 64, [](int16_t c) { return c == 0; }));
    ASSERT_EQ(ForwardDctQuantize(coefficients, mid.data(), unit.data()), 1);
    EXPECT_TRUE(std::all_of(coefficients, coefficients + 64, [](int16_t c) { return c == 0; }));
    // A null in any of the three places is answered with 0, where a finished block returns 1.
    EXPECT_EQ(ForwardDctQuantize(nullptr, mid.data(), unit.data()), 0);
    EXPECT_EQ(ForwardDctQuantize(coefficients, nullptr, unit.data()), 0);
    EXPECT_EQ(ForwardDctQuantize(coefficients, mid.data(), nullptr), 0);
}

}  // namespace
}  // namespace tvra
