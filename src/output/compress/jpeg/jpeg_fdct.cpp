/*
 * Turns an 8 x 8 block of samples into quantised DCT coefficients in one go. A column pass leaves
 * values with 13 fraction bits in a work array, a row pass completes the transform, and each
 * result is multiplied by a reciprocal instead of being divided. The checked entry point picks the
 * SSE2 or scalar version by processor on each call.
 */
#include "output/compress/jpeg/jpeg_fdct.h"

#include "platform/cpu_features.h"

namespace tvra {

namespace {

// floor(x * c / 8192), exact.
inline int32_t Mul13(int32_t x, int32_t c) {
    // The product needs 64 bits, as column sums in the millions meet factors above 11000. The
    // shift rounds down, so where a minus sign stands matters: Mul13(-1, 1) is -1, but -Mul13(1,
    // 1) is 0.
    return static_cast<int32_t>((static_cast<int64_t>(x) * c) >> 13);
}

// The odd part shared by both passes: a, e, b, c to the outputs 1, 3, 5, 7.
inline void OddPart(int32_t a, int32_t e, int32_t b, int32_t c, int32_t* out1, int32_t* out3,
                    int32_t* out5, int32_t* out7) {
    *out1 = Mul13(a, 2260) + Mul13(b, 11363);
    *out3 = Mul13(c, 9633) + Mul13(-e, 6436);
    *out5 = Mul13(e, 9633) + Mul13(c, 6436);
    *out7 = Mul13(b, 2260) + Mul13(-a, 11363);
}

}  // namespace

void ForwardDctQuantizeScalar(int16_t* coefficients, const uint8_t* samples, const uint32_t* reciprocals) {
    int32_t work[64];
    // Columns; the level shift of 128 per sample is folded into the sums.
    for (int i = 0; i < 8; ++i) {
        const uint8_t* x = samples + i;
        const int32_t s07 = x[0] + x[56] - 256, s16 = x[8] + x[48] - 256;
        const int32_t s25 = x[16] + x[40] - 256, s34 = x[24] + x[32] - 256;
        // The differences need no level shift, since 128 cancels out.
        const int32_t d07 = x[0] - x[56], d16 = x[8] - x[48];
        const int32_t d25 = x[16] - x[40], d34 = x[24] - x[32];
        int32_t* w = work + i;
        w[0] = 8192 * (s07 + s16 + s25 + s34);
        w[32] = 8192 * (s07 + s34 - s16 - s25);
        w[16] = 10703 * (s07 - s34) + 4433 * (s16 - s25);
        w[48] = 4433 * (s07 - s34) - 10703 * (s16 - s25);
        const int32_t a = 8192 * d34 - 5793 * (d25 - d16);
        const int32_t e = 8192 * d34 + 5793 * (d25 - d16);
        const int32_t b = 8192 * d07 + 5793 * (d16 + d25);
        const int32_t c = 8192 * d07 - 5793 * (d16 + d25);
        OddPart(a, e, b, c, w + 8, w + 24, w + 40, w + 56);
    }
    // Rows, then quantisation.
    for (int v = 0; v < 8; ++v) {
        const int32_t* y = work + 8 * v;
        const int32_t s07 = y[0] + y[7], s16 = y[1] + y[6], s25 = y[2] + y[5], s34 = y[3] + y[4];
        const int32_t d07 = y[0] - y[7], d16 = y[1] - y[6], d25 = y[2] - y[5], d34 = y[3] - y[4];
        int32_t z[8];
        z[0] = s07 + s16 + s25 + s34;
        z[4] = s07 + s34 - s16 - s25;
        z[2] = Mul13(s07 - s34, 10703) + Mul13(s16 - s25, 4433);
        z[6] = Mul13(s07 - s34, 4433) + Mul13(s25 - s16, 10703);
        // Shifting before multiplying keeps the product within 32 bits, at the cost of the low 13
        // bits.
        const int32_t t1 = 5793 * ((d25 - d16) >> 13);
        const int32_t t2 = 5793 * ((d25 + d16) >> 13);
        OddPart(d34 - t1, d34 + t1, d07 + t2, d07 - t2, z + 1, z + 3, z + 5, z + 7);
        for (int u = 0; u < 8; ++u) {
            // With all samples 255, z[0] is 8 * 8192 * 1016, which rounds to 1016. A reciprocal of
            // 4096 then divides by 16: 63.5 becomes 64.
            const int32_t rounded = (z[u] + 32768) >> 16;
            const int64_t scaled = static_cast<int64_t>(rounded) * reciprocals[8 * v + u];
            coefficients[8 * v + u] = static_cast<int16_t>((scaled + 32768) >> 16);
        }
    }
}

int ForwardDctQuantize(int16_t* coefficients, const uint8_t* samples, const uint32_t* reciprocals) {
    // The scalar version does not test its pointers, so callers going through
    // ChooseForwardDctQuantize must pass valid ones.
    if (coefficients == nullptr || samples == nullptr || reciprocals == nullptr) {
        return 0;
    }
    ChooseForwardDctQuantize()(coefficients, samples, reciprocals);
    return 1;
}

ForwardDctQuantizeFunction ChooseForwardDctQuantize() {
    return platform::ProcessorHasSse2() ? ForwardDctQuantizeSse2 : ForwardDctQuantizeScalar;
}

}  // namespace tvra
