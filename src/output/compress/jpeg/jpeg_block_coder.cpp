#include "output/compress/jpeg/jpeg_block_coder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "output/compress/jpeg/jpeg_bit_writer.h"

namespace tvra {

int32_t JpegFlushBytes(uint16_t carried, uint8_t out[2]) {
    const int bits = carried >> 8;
    if (bits == 0) {
        return 0;
    }
    out[0] = static_cast<uint8_t>((carried & 0xFFu) | (0xFFu >> bits));
    if (out[0] != 0xFF) {
        return 1;
    }
    out[1] = 0;
    return 2;
}

namespace {

// The value's code bits: its magnitude size s and its low s bits, of v - 1
// when negative.
struct Magnitude {
    uint32_t bits;
    int size;
};

inline Magnitude MagnitudeOf(int32_t value) {
    const uint32_t absolute = static_cast<uint32_t>(std::abs(value));
    const int size = std::bit_width(absolute);
    const uint32_t mask = (1u << size) - 1u;
    return {static_cast<uint32_t>(value < 0 ? value - 1 : value) & mask, size};
}

inline void PutSymbol(JpegBitWriter& writer, const JpegHuffmanCode& code, Magnitude magnitude) {
    writer.Put(static_cast<uint32_t>(code.code) << magnitude.size | magnitude.bits,
               code.length + magnitude.size);
}

// Bit i set when coefficient i (natural order) is not zero.
inline uint64_t NaturalNonZeroBits(const int16_t* coefficients) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 16 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 16 * i + 8));
        const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        bits |= static_cast<uint64_t>(static_cast<uint16_t>(~_mm_movemask_epi8(zeros))) << (16 * i);
    }
    return bits;
#else
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) {
        bits |= static_cast<uint64_t>(coefficients[i] != 0) << i;
    }
    return bits;
#endif
}

// kZigzagBitsOfByte[j][b]: the zigzag positions of the natural positions
// 8j to 8j + 7 whose bits are set in b.
constexpr auto kZigzagBitsOfByte = [] {
    std::array<std::array<uint64_t, 256>, 8> table{};
    uint8_t zigzagOf[64] = {};
    constexpr uint8_t kOrder[64] = {
        0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
        41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
        30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    for (int k = 0; k < 64; ++k) zigzagOf[kOrder[k]] = static_cast<uint8_t>(k);
    for (int j = 0; j < 8; ++j) {
        for (int b = 0; b < 256; ++b) {
            for (int bit = 0; bit < 8; ++bit) {
                if ((b >> bit) & 1) table[j][b] |= uint64_t{1} << zigzagOf[8 * j + bit];
            }
        }
    }
    return table;
}();

inline uint64_t ZigzagBits(uint64_t natural) {
    uint64_t bits = 0;
    for (int j = 0; j < 8; ++j) {
        bits |= kZigzagBitsOfByte[j][(natural >> (8 * j)) & 0xFF];
    }
    return bits;
}

}  // namespace

uint16_t EncodeJpegBlock(const JpegHuffmanCodes& codes, const int16_t* coefficients,
                         int16_t previousDc, uint16_t carried, uint8_t* out, int32_t* byteCount) {
    JpegBitWriter writer(out, carried);
    const int16_t difference = static_cast<int16_t>(coefficients[0] - previousDc);
    const Magnitude dc = MagnitudeOf(difference);
    // A DC difference of our own coefficients has at most 11 bits.
    PutSymbol(writer, codes.dc[static_cast<size_t>(std::min(dc.size, 11))], dc);

    // A bit per non-zero AC coefficient in zigzag order, so that runs of
    // zeros are skipped by counting bits, not by testing each coefficient.
    uint64_t nonZero = ZigzagBits(NaturalNonZeroBits(coefficients)) & ~uint64_t{1};
    int last = 0;
    while (nonZero != 0) {
        const int k = std::countr_zero(nonZero);
        nonZero &= nonZero - 1;
        int run = k - last - 1;
        last = k;
        for (; run > 15; run -= 16) {
            PutSymbol(writer, codes.ac[0xF0], {0, 0});
        }
        const Magnitude ac = MagnitudeOf(coefficients[kJpegZigzag[k]]);
        PutSymbol(writer, codes.ac[static_cast<size_t>(run << 4 | ac.size)], ac);
    }
    if (last != 63) {
        PutSymbol(writer, codes.ac[0x00], {0, 0});
    }
    const uint16_t next = writer.Finish();
    *byteCount = writer.bytesWritten();
    return next;
}

}  // namespace tvra
