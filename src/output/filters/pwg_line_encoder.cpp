#include "output/filters/pwg_line_encoder.h"

#include <algorithm>
#include <cstring>

namespace tvra {
namespace {

constexpr int32_t kMaxGroupPixels = 128;
constexpr uint8_t kMaxLineRepeat = kPwgMaxRecordLines - 1;

// One body for every pixel size: a pixel is PixelBytes bytes.
template <int32_t PixelBytes>
struct PwgLineEncoder {
    static bool Same(const uint8_t* a, const uint8_t* b) {
        return std::memcmp(a, b, PixelBytes) == 0;
    }

    // Writes the groups of one line at out; returns the end.
    static uint8_t* EncodeLine(uint8_t* out, const uint8_t* line, int32_t pixels) {
        int32_t x = 0;
        while (x < pixels) {
            const uint8_t* start = line + size_t(x) * PixelBytes;
            const int32_t limit = std::min(kMaxGroupPixels, pixels - x);
            int32_t count = 1;
            if (limit > 1 && Same(start, start + PixelBytes)) {
                while (count < limit &&
                       Same(start + size_t(count) * PixelBytes, start + size_t(count - 1) * PixelBytes)) {
                    ++count;
                }
                *out++ = static_cast<uint8_t>(count - 1);
                std::memcpy(out, start, PixelBytes);
                out += PixelBytes;
            } else {
                // A literal run takes pixels while each differs from the one
                // before; the first pixel of an equal pair closes it.
                while (count < limit) {
                    const uint8_t* next = start + size_t(count) * PixelBytes;
                    if (Same(next, next - PixelBytes)) break;
                    ++count;
                }
                *out++ = count == 1 ? 0 : static_cast<uint8_t>(257 - count);
                std::memcpy(out, start, size_t(count) * PixelBytes);
                out += size_t(count) * PixelBytes;
            }
            x += count;
        }
        return out;
    }

    static bool Encode(uint8_t* output, size_t capacity, const uint8_t* source, int32_t pixels,
                       size_t stride, int32_t lines, size_t* length) {
        if (output == nullptr || length == nullptr || *length > capacity) return false;
        if (source == nullptr || pixels <= 0 || lines <= 0) return true;
        const size_t lineBytes = size_t(pixels) * PixelBytes;
        const size_t lineBound = PwgEncodedBound(pixels, PixelBytes, 1);
        size_t at = *length;
        uint8_t* repeat = nullptr;
        for (int32_t y = 0; y < lines; ++y) {
            const uint8_t* line = source + size_t(y) * stride;
            if (repeat != nullptr && *repeat < kMaxLineRepeat &&
                std::memcmp(line, line - stride, lineBytes) == 0) {
                ++*repeat;
                continue;
            }
            if (capacity - at < lineBound) return false;
            repeat = output + at;
            *repeat = 0;
            at = size_t(EncodeLine(repeat + 1, line, pixels) - output);
        }
        *length = at;
        return true;
    }
};

}  // namespace

size_t PwgEncodedBound(int64_t pixels, int32_t pixelBytes, int64_t lines) {
    if (pixels <= 0 || pixelBytes <= 0 || lines <= 0) return 0;
    // Every group but one at the line's end takes two pixels or more (a
    // repeat at least a pair, a literal at least its first pixel and the
    // one after), so a line holds at most (pixels - 1) / 2 + 1 control
    // bytes: pairs split by the literal rule (a b b c c d ...) reach it.
    return size_t(lines * (2 + (pixels - 1) / 2 + pixels * int64_t{pixelBytes}));
}

size_t PwgBlankLinesBytes(int64_t pixels, int32_t pixelBytes, int64_t lines) {
    if (pixels <= 0 || pixelBytes <= 0 || lines <= 0) return 0;
    const int64_t groups = (pixels + kMaxGroupPixels - 1) / kMaxGroupPixels;
    const int64_t records = (lines + kPwgMaxRecordLines - 1) / kPwgMaxRecordLines;
    return size_t(records * (1 + groups * (1 + int64_t{pixelBytes})));
}

bool EncodePwgGray(uint8_t* output, size_t capacity, const uint8_t* source, int32_t pixels,
                   size_t stride, int32_t lines, size_t* length) {
    return PwgLineEncoder<1>::Encode(output, capacity, source, pixels, stride, lines, length);
}

bool EncodePwgRgb(uint8_t* output, size_t capacity, const uint8_t* source, int32_t pixels,
                  size_t stride, int32_t lines, size_t* length) {
    return PwgLineEncoder<3>::Encode(output, capacity, source, pixels, stride, lines, length);
}

}  // namespace tvra
