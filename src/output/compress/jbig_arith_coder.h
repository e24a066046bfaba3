// The adaptive binary arithmetic coder of bi-level JBIG images: one state
// byte per context (bit 7 the MPS value, bits 0-6 the estimation state), the
// code and interval registers, and the byte output with carry resolution and
// 0xFF 0x00 stuffing.
#pragma once

#include <array>
#include <cstdint>

#include "output/compress/byte_sink.h"
#include "output/compress/jbig_probability.h"

namespace tvra {

class JbigArithCoder {
public:
    static constexpr int kContexts = 1024;

    // Every context back to state 0 with MPS 0.
    void ClearContexts() { states_.fill(0); }
    // The registers at the start of a stripe; contexts carry over.
    void ResetRegisters() {
        c_ = 0;
        a_ = 0x10000;
        sc_ = 0;
        ct_ = 11;
        buffer_ = -1;
    }
    void SetSink(ByteSink* sink) { sink_ = sink; }

    // Codes pixel `pixel` (0 or 1) in `context`; true when it was coded as
    // the MPS without renormalisation (the state did not change).
    bool Encode(uint32_t context, uint32_t pixel) {
        uint8_t& state = states_[context];
        const uint32_t index = state & 0x7F;
        const uint32_t lps = jbig::kLpsSize[index];
        a_ -= lps;
        if (pixel != static_cast<uint32_t>(state >> 7)) {
            if (a_ >= lps) {
                c_ += a_;
                a_ = lps;
            }
            state = static_cast<uint8_t>((state & 0x80) ^ jbig::kNextAfterLps[index]);
        } else {
            if (a_ >= 0x8000) return true;
            if (a_ < lps) {
                c_ += a_;
                a_ = lps;
            }
            state = static_cast<uint8_t>((state & 0x80) | jbig::kNextAfterMps[index]);
        }
        Renormalise();
        return false;
    }

    // The size of the LPS interval of `context` in its present state.
    uint32_t LpsSize(uint32_t context) const { return jbig::kLpsSize[states_[context] & 0x7F]; }
    uint32_t interval() const { return a_; }
    // Takes `amount` off the interval: the net effect of codings that were
    // all MPS without renormalisation (the caller keeps A at 0x8000 or more).
    void ShrinkInterval(uint32_t amount) { a_ -= amount; }

    // Ends the coded data of a stripe.
    void Flush();

private:
    void Renormalise() {
        do {
            a_ <<= 1;
            c_ <<= 1;
            if (--ct_ == 0) {
                ByteOut();
                c_ &= 0x7FFFF;
                ct_ = 8;
            }
        } while (a_ < 0x8000);
    }
    void ByteOut();
    void Put(uint32_t value) { PutByte(static_cast<uint8_t>(value), sink_); }
    // A byte of coded data, with the 0x00 that follows every 0xFF.
    void PutStuffed(uint32_t value) {
        Put(value);
        if ((value & 0xFF) == 0xFF) Put(0x00);
    }

    std::array<uint8_t, kContexts> states_{};
    uint32_t c_ = 0;
    uint32_t a_ = 0x10000;
    uint32_t sc_ = 0;
    int32_t ct_ = 11;
    int32_t buffer_ = -1;
    ByteSink* sink_ = nullptr;
};

}  // namespace tvra
