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
          bits_(static_cast<int>(carried >> 8)) {}

    // Writes the low `count` bits of `value` (count 0 to 27, value already
    // masked to them).
    void Put(uint32_t value, int count) {
        accumulator_ = (accumulator_ << count) | value;
        bits_ += count;
        if (bits_ >= 32) {
            SpillWord();
        }
    }

    // Moves every whole byte out and returns the carried bit state.
    uint16_t Finish() {
        while (bits_ >= 8) {
            bits_ -= 8;
            PutByte(static_cast<uint8_t>(accumulator_ >> bits_));
        }
        if (bits_ == 0) {
            return 0;
        }
        const uint32_t partial = static_cast<uint32_t>(accumulator_ << (8 - bits_)) & 0xFFu;
        return static_cast<uint16_t>(partial | static_cast<uint32_t>(bits_) << 8);
    }

    int32_t bytesWritten() const { return static_cast<int32_t>(out_ - start_); }

private:
    void PutByte(uint8_t byte) {
        *out_++ = byte;
        if (byte == 0xFF) {
            *out_++ = 0;
        }
    }

    void SpillWord() {
        bits_ -= 32;
        const uint32_t word = static_cast<uint32_t>(accumulator_ >> bits_);
        const uint32_t inverted = ~word;
        if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0) {
            PutByte(static_cast<uint8_t>(word >> 24));
            PutByte(static_cast<uint8_t>(word >> 16));
            PutByte(static_cast<uint8_t>(word >> 8));
            PutByte(static_cast<uint8_t>(word));
            return;
        }
        out_[0] = static_cast<uint8_t>(word >> 24);
        out_[1] = static_cast<uint8_t>(word >> 16);
        out_[2] = static_cast<uint8_t>(word >> 8);
        out_[3] = static_cast<uint8_t>(word);
        out_ += 4;
    }

    uint8_t* out_;
    uint8_t* start_;
    uint64_t accumulator_;
    int bits_;
};

// The bytes that close a band's scan data: the partial byte of `carried`
// padded with 1-bits, and its stuffing byte when that makes 0xFF. Returns
// how many bytes it put in `out` (0 to 2).
int32_t JpegFlushBytes(uint16_t carried, uint8_t out[2]);

}  // namespace tvra
