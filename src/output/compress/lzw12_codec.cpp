/*
 * Codes a band as fixed 12-bit LZW codes, or stores it raw when the codes save too little. The
 * band is measured first, transposed into the work area if its geometry asks for it, then coded
 * directly behind the header in the output. The code table shares that work area and is emptied
 * before any byte is coded, so no band depends on an earlier one. Once the codes run out, matching
 * goes on with the strings already known.
 */
#include "output/compress/lzw12_codec.h"

#include <cstddef>
#include <new>

#include "output/compress/lz_band_format.h"
#include "output/compress/transpose_bytes.h"

namespace tvra {

namespace {

constexpr uint16_t kEmptySlot = 0xFFFF;

// Packs 12-bit codes two to three bytes. `touched` counts the bytes written
// so far, the half-filled one included.
class CodeWriter {
public:
    explicit CodeWriter(uint8_t* out) : start_(out), out_(out) {}

    // The first code of a pair leaves its low 4 bits in the upper half of the second byte and the
    // next code fills the rest: 0x041 then 0x102 gives the bytes 04 11 02.
    void Put(uint32_t code) {
        if (!half_) {
            out_[0] = static_cast<uint8_t>(code >> 4);
            out_[1] = static_cast<uint8_t>((code & 0x0F) << 4);
            half_ = true;
        } else {
            out_[1] = static_cast<uint8_t>(out_[1] | (code >> 8));
            out_[2] = static_cast<uint8_t>(code);
            out_ += 3;
            half_ = false;
        }
    }

    // The 12 zero bits after an odd code count.
    void Close() {
        if (half_) {
            out_[2] = 0;
            out_ += 3;
            half_ = false;
        }
    }

    int64_t touched() const { return (out_ - start_) + (half_ ? 2 : 0); }

private:
    uint8_t* start_;
    uint8_t* out_;
    bool half_ = false;
};

}  // namespace

int32_t EncodeLzw12(LzwEntry* table, const uint8_t* begin, const uint8_t* end, uint8_t* codeOutput) {
    if (begin == end) {
        return 0;
    }
    for (int32_t i = 0; i < kLzwTableSize; ++i) {
        table[i] = LzwEntry{0, kEmptySlot};
    }
    const int64_t limit = LzGiveUpBudget(end - begin);
    CodeWriter writer(codeOutput);
    uint32_t next = kLzwFirstCode;
    uint32_t string = *begin;
    for (const uint8_t* at = begin + 1; at != end; ++at) {
        const uint32_t c = *at;
        int32_t h = static_cast<int32_t>((c << 4) ^ string);
        // Both operands above fit in 12 bits, so h starts below 4096. The table size is prime, so
        // a step of 1 to 5020 reaches every slot, and at most 3840 of the 5021 slots are ever
        // filled, so the search ends. For string 65 and byte 66, h is 1121 and the step 3900; a
        // collision leads to -2779 + 5021 = 2242.
        const int32_t step = h == 0 ? 1 : kLzwTableSize - h;
        const uint32_t key = (string << 8) | c;
        while (table[h].code != kEmptySlot && table[h].key != key) {
            h -= step;
            if (h < 0) {
                h += kLzwTableSize;
            }
        }
        if (table[h].code != kEmptySlot) {
            string = table[h].code;
            continue;
        }
        if (next <= kLzwLastCode) {
            table[h] = LzwEntry{key, static_cast<uint16_t>(next)};
            ++next;
        }
        writer.Put(string);
        if (writer.touched() > limit) {
            return kLzwGaveUp;
        }
        string = c;
    }
    // The string matched last is still pending here. Its code is not held to the limit, so with
    // the padding the stream can end up to 3 bytes past it.
    writer.Put(string);
    writer.Close();
    return static_cast<int32_t>(writer.touched());
}

int32_t CompressLzw12(uint8_t* workArea, int64_t workCapacity, int32_t bytesPerLine, uint8_t* output,
                      int64_t outputCapacity, const uint8_t* source, int32_t lines) {
    const int32_t size = LzCodableBandSize(output, outputCapacity, bytesPerLine, source, lines);
    if (size < 0) {
        return -1;
    }
    const bool transposed = LzBandIsTransposed(bytesPerLine, lines);
    StoreLe32(output, transposed ? kLzwMagicTransposed : kLzwMagicPlain);
    const bool workUsable = workArea != nullptr &&
                            workCapacity >= (transposed ? kLzwDataOffset + size : kLzwDataOffset) &&
                            reinterpret_cast<uintptr_t>(workArea) % alignof(LzwEntry) == 0;
    if (!workUsable) {
        return StoreRawLzBand(output, source, size);
    }
    const uint8_t* data = source;
    if (transposed) {
        TransposeBytes(workArea + kLzwDataOffset, bytesPerLine, source, lines);
        data = workArea + kLzwDataOffset;
    }
    // The table's slots begin their lifetime here, in the compressor's bytes.
    auto* table = new (workArea) LzwEntry[kLzwTableSize];
    const int32_t codeBytes = EncodeLzw12(table, data, data + size, output + kLzHeaderBytes);
    if (codeBytes < 0) {
        // The raw form is taken from the source because data may point at the transposed copy.
        return StoreRawLzBand(output, source, size);
    }
    StoreLe32(output + 4, static_cast<uint32_t>(codeBytes));
    return codeBytes + kLzHeaderBytes;
}

}  // namespace tvra
