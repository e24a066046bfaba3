#include "output/compress/jpeg/jpeg_block_coder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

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

}  // namespace

uint16_t EncodeJpegBlock(const JpegHuffmanCodes& codes, const int16_t* coefficients,
                         int16_t previousDc, uint16_t carried, uint8_t* out, int32_t* byteCount) {
    JpegBitWriter writer(out, carried);
    const int16_t difference = static_cast<int16_t>(coefficients[0] - previousDc);
    const Magnitude dc = MagnitudeOf(difference);
    // A DC difference of our own coefficients has at most 11 bits.
    PutSymbol(writer, codes.dc[static_cast<size_t>(std::min(dc.size, 11))], dc);

    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int32_t value = coefficients[kJpegZigzag[k]];
        if (value == 0) {
            ++run;
            continue;
        }
        while (run > 15) {
            PutSymbol(writer, codes.ac[0xF0], {0, 0});
            run -= 16;
        }
        const Magnitude ac = MagnitudeOf(value);
        PutSymbol(writer, codes.ac[static_cast<size_t>(run << 4 | ac.size)], ac);
        run = 0;
    }
    if (run > 0) {
        PutSymbol(writer, codes.ac[0x00], {0, 0});
    }
    const uint16_t next = writer.Finish();
    *byteCount = writer.bytesWritten();
    return next;
}

}  // namespace tvra
