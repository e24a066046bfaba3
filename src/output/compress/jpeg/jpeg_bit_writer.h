// The bit writer of the entropy-coded scan: codes go in most significant bit
// first through a 64-bit accumulator, whole bytes leave with a zero byte
// stuffed after every 0xFF. Between blocks the writer's state shrinks to the
// carried bit state: low byte the partial byte (filled from its top bit),
// high byte the number of bits in it (0 to 7).
#pragma once

#include <cstdint>

namespace tvra {

class JpegBitWriter {
public:
    // `out` takes the whole bytes; the caller makes it large enough.
    JpegBitWriter(uint8_t* out, uint16_t carried)
        : out_(out), start_(out), accumulator_((carried & 0xFFu) >> (8 - (carried >> 8))),
          free_(64 - static_cast<int>(carried >> 8)) {}

    // Writes the low `count` bits of `value` (count 0 to 31, value already
    // masked to them). Whole 64-bit words leave when the accumulator fills.
    void Put(uint32_t value, int count) {
        if (count <= free_) {
            accumulator_ = (accumulator_ << count) | value;
            free_ -= count;
            return;
        }
        const int over = count - free_;
        PutWord((accumulator_ << free_) | (value >> over));
        // The bits above `over` were written; they leave the accumulator
        // before it fills again.
        accumulator_ = value;
        free_ = 64 - over;
    }

    // Moves every whole byte out and returns the carried bit state.
    uint16_t Finish() {
        int bits = 64 - free_;
        while (bits >= 8) {
            bits -= 8;
            PutByte(static_cast<uint8_t>(accumulator_ >> bits));
        }
        if (bits == 0) {
            return 0;
        }
        const uint32_t partial = static_cast<uint32_t>(accumulator_ << (8 - bits)) & 0xFFu;
        return static_cast<uint16_t>(partial | static_cast<uint32_t>(bits) << 8);
    }

    int32_t bytesWritten() const { return static_cast<int32_t>(out_ - start_); }

private:
    void PutByte(uint8_t byte) {
        *out_++ = byte;
        if (byte == 0xFF) {
            *out_++ = 0;
        }
    }

    void PutWord(uint64_t word) {
        const uint64_t inverted = ~word;
        if (((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) != 0) {
            for (int shift = 56; shift >= 0; shift -= 8) {
                PutByte(static_cast<uint8_t>(word >> shift));
            }
            return;
        }
        for (int i = 0; i < 8; ++i) {
            out_[i] = static_cast<uint8_t>(word >> (56 - 8 * i));
        }
        out_ += 8;
    }

    uint8_t* out_;
    uint8_t* start_;
    uint64_t accumulator_;
    int free_;  // bits the accumulator can still take
};

// The bytes that close a band's scan data: the partial byte of `carried`
// padded with 1-bits, and its stuffing byte when that makes 0xFF. Returns
// how many bytes it put in `out` (0 to 2).
int32_t JpegFlushBytes(uint16_t carried, uint8_t out[2]);

}  // namespace tvra
