/*
 * Codes a band in one pass that holds back literal bytes until a run of at least three equal
 * bytes, or the end of the data, forces them out. Output overflow is checked once, after the fill.
 */
#include "output/compress/packbits_padded.h"

#include <algorithm>

#include "output/compress/code_output.h"

namespace tvra {
namespace {

void WriteLiteral(BoundedOutput& out, const uint8_t* bytes, int64_t count) {
    while (count > 0) {
        const int64_t k = std::min<int64_t>(count, 128);
        out.Put(static_cast<uint8_t>(k - 1));
        out.Put(bytes, k);
        bytes += k;
        count -= k;
    }
}

}  // namespace

int32_t CompressPackBitsPadded(const uint8_t* source, int32_t n, uint8_t* output, int32_t capacity) {
    if (n < 0 || (n > 0 && source == nullptr)) return -1;
    BoundedOutput out(output, capacity);
    int64_t literalStart = 0;
    int64_t i = 0;
    while (i < n) {
        const uint8_t value = source[i];
        int64_t j = i + 1;
        while (j < n && source[j] == value) ++j;
        int64_t run = j - i;
        if (run < 3 && j < n) {
            i = j;  // short runs stay in the pending literal
            continue;
        }
        int64_t literalEnd = i;
        if (run < 3) {  // the data ended: the run joins the literal
            literalEnd = j;
            run = 0;
        }
        WriteLiteral(out, source + literalStart, literalEnd - literalStart);
        while (run >= 3) {
            const int64_t k = std::min<int64_t>(run, 128);
            out.Put(static_cast<uint8_t>(1 - k));
            out.Put(value);
            run -= k;
        }
        // A rest of 1 or 2 bytes starts the next literal: a run of 130 becomes a repeat of 128 and
        // two literal bytes.
        literalStart = i = j - run;
    }
    // The fill depends on the raw length, not the coded one: n = 5 adds a repeat of three zeros,
    // which decodes to 8 bytes.
    switch (n % 4) {  // the fill: control m - 3 and a zero byte
        case 1: out.Put(0xFE); out.Put(0x00); break;
        case 2: out.Put(0xFF); out.Put(0x00); break;
        case 3: out.Put(0x00); out.Put(0x00); break;
        default: break;
    }
    return out.overflow() ? -1 : static_cast<int32_t>(out.size());
}

// A repeat takes 2 bytes for at least 3, which pays for the head of an extra literal after it.
int64_t PackBitsPaddedBound(int64_t n) { return n + (n + 127) / 128 + 2; }

}  // namespace tvra
