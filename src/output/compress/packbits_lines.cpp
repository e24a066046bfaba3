#include "output/compress/packbits_lines.h"

#include "output/compress/code_output.h"

namespace tvra {
namespace {

// TIFF PackBits: literals of 1 to 128 bytes (head n - 1), repeats of 2 to
// 128 (head 1 - n); the scan of a long line stops after 128 bytes.
struct TiffPackBits {
    static int64_t RepeatLimit(int64_t left) { return left >= 128 ? 126 : left - 2; }
    static int64_t LiteralScanLimit(int64_t left) { return left >= 129 ? 127 : left - 2; }
    static constexpr int64_t kMaxLiteral = 128;
    template <typename Out>
    static void Literal(Out& out, const uint8_t* bytes, int64_t n) {
        out.Put(static_cast<uint8_t>(n - 1));
        out.Put(bytes, n);
    }
    template <typename Out>
    static void Repeat(Out& out, uint8_t value, int64_t n) {
        out.Put(static_cast<uint8_t>(1 - n));
        out.Put(value);
    }
};

// Extended PackBits: type 00 literal of 1 to 64, 01 repeat of 2 to 65, 10
// literal of 65 to 16384, 11 repeat of 66 to 16385; 14-bit fields
// big-endian. Counts are kept within the fields also for lines longer than
// a field can say.
struct ExtendedPackBits {
    static int64_t RepeatLimit(int64_t left) { return left - 2 < 16383 ? left - 2 : 16383; }
    static int64_t LiteralScanLimit(int64_t left) { return left - 2 < 16382 ? left - 2 : 16382; }
    static constexpr int64_t kMaxLiteral = 16384;
    template <typename Out>
    static void Literal(Out& out, const uint8_t* bytes, int64_t n) {
        if (n <= 64) {
            out.Put(static_cast<uint8_t>(n - 1));
        } else {
            const auto field = static_cast<uint32_t>(0x8000 | (n - 1));
            out.Put(static_cast<uint8_t>(field >> 8));
            out.Put(static_cast<uint8_t>(field));
        }
        out.Put(bytes, n);
    }
    template <typename Out>
    static void Repeat(Out& out, uint8_t value, int64_t n) {
        if (n <= 65) {
            out.Put(static_cast<uint8_t>(0x40 | (63 - (n - 2))));
        } else {
            const auto field = static_cast<uint32_t>(0xC000 | (16383 - (n - 2)));
            out.Put(static_cast<uint8_t>(field >> 8));
            out.Put(static_cast<uint8_t>(field));
        }
        out.Put(value);
    }
};

// The line scan both formats share: a repeat where the next two bytes are
// equal, otherwise a literal that runs until three equal bytes (or a pair
// at the end of what the scan may read).
template <typename Format, typename Out>
void CodeLine(const uint8_t* line, int64_t length, Out& out) {
    int64_t p = 0;
    while (p < length) {
        const int64_t left = length - p;
        if (left == 1) {
            Format::Literal(out, line + p, 1);
            return;
        }
        if (line[p] == line[p + 1]) {
            const int64_t limit = Format::RepeatLimit(left);
            int64_t extra = 0;
            while (extra < limit && line[p + 2 + extra] == line[p]) ++extra;
            Format::Repeat(out, line[p], extra + 2);
            p += extra + 2;
            continue;
        }
        int64_t readLeft = Format::LiteralScanLimit(left);
        int64_t q = p + 2;  // next byte to read
        uint8_t previous = line[p + 1];
        int64_t literal = -1;
        while (literal < 0) {
            if (readLeft == 0) {
                literal = q - p;
                break;
            }
            const uint8_t byte = line[q];
            --readLeft;
            if (byte != previous) {
                previous = byte;
                ++q;
                continue;
            }
            if (readLeft <= 1) {
                literal = q - 1 - p;  // ends before the pair
                break;
            }
            const uint8_t next = line[q + 1];
            --readLeft;
            if (next == byte) {
                literal = q - 1 - p;  // ends before the three equal bytes
                break;
            }
            previous = next;
            q += 2;
        }
        if (literal > Format::kMaxLiteral) literal = Format::kMaxLiteral;
        Format::Literal(out, line + p, literal);
        p += literal;
    }
}

template <typename Format, typename Out>
int32_t CodeBand(Out& out, int32_t lines, const uint8_t* source, int32_t bytesPerLine) {
    for (int32_t y = 0; y < lines; ++y) {
        CodeLine<Format>(source + static_cast<int64_t>(y) * bytesPerLine, bytesPerLine, out);
    }
    out.Fill(0, PaddingToFour(out.size()));
    if (out.overflow() || out.size() > INT32_MAX) return -1;
    return static_cast<int32_t>(out.size());
}

template <typename Format>
int32_t CompressLines(uint8_t* output, int32_t capacity, int32_t lines, const uint8_t* source,
                      int32_t bytesPerLine, int32_t flags) {
    if (lines < 0 || bytesPerLine < 0 || (source == nullptr && lines > 0 && bytesPerLine > 0)) {
        return -1;
    }
    if (flags & kPackBitsMeasure) {
        CountingOutput out;
        return CodeBand<Format>(out, lines, source, bytesPerLine);
    }
    BoundedOutput out(output, capacity);
    return CodeBand<Format>(out, lines, source, bytesPerLine);
}

}  // namespace

int32_t CompressPackBitsLines(uint8_t* output, int32_t capacity, int32_t lines,
                              const uint8_t* source, int32_t bytesPerLine, int32_t flags) {
    return CompressLines<TiffPackBits>(output, capacity, lines, source, bytesPerLine, flags);
}

int32_t CompressPackBitsExtLines(uint8_t* output, int32_t capacity, int32_t lines,
                                 const uint8_t* source, int32_t bytesPerLine, int32_t flags) {
    return CompressLines<ExtendedPackBits>(output, capacity, lines, source, bytesPerLine, flags);
}

int64_t PackBitsLinesBound(int32_t lines, int32_t bytesPerLine) {
    const int64_t perLine = int64_t{bytesPerLine} + (int64_t{bytesPerLine} + 63) / 64 + 2;
    return int64_t{lines} * perLine + 3;
}

}  // namespace tvra
