#include "output/compress/jbig_arith_coder.h"

namespace tvra {

void JbigArithCoder::ByteOut() {
    const uint32_t t = c_ >> 19;
    if (t > 0xFF) {  // a carry into the held byte
        if (buffer_ >= 0) PutStuffed(static_cast<uint32_t>(buffer_ + 1));
        for (; sc_ > 0; --sc_) Put(0x00);
        buffer_ = static_cast<int32_t>(t & 0xFF);
    } else if (t == 0xFF) {
        ++sc_;  // held until a later byte settles the carry
    } else {
        if (buffer_ >= 0) Put(static_cast<uint32_t>(buffer_));
        for (; sc_ > 0; --sc_) {
            Put(0xFF);
            Put(0x00);
        }
        buffer_ = static_cast<int32_t>(t);
    }
}

void JbigArithCoder::Flush() {
    const uint32_t t = (a_ - 1 + c_) & 0xFFFF0000u;
    c_ = t < c_ ? t + 0x8000 : t;
    c_ <<= ct_;
    if (c_ > 0x7FFFFFF) {  // a final carry
        if (buffer_ >= 0) PutStuffed(static_cast<uint32_t>(buffer_ + 1));
        if (c_ & 0x7FFF800) {
            for (; sc_ > 0; --sc_) Put(0x00);
        }
    } else {
        if (buffer_ >= 0) Put(static_cast<uint32_t>(buffer_));
        for (; sc_ > 0; --sc_) {
            Put(0xFF);
            Put(0x00);
        }
    }
    // Trailing zero bytes are left out.
    if (c_ & 0x7FFF800) {
        PutStuffed((c_ >> 19) & 0xFF);
        if (c_ & 0x7F800) PutStuffed((c_ >> 11) & 0xFF);
    }
    sc_ = 0;
    buffer_ = -1;
}

}  // namespace tvra
