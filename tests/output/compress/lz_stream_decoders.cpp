/*
 * Turns coded streams back into bands for the tests and returns nothing as soon as a stream breaks
 * its format. Both decoders read the 8-byte header through ReadLzStreamInfo, check the magic and
 * hand raw streams to RawBand. Otherwise they rebuild the coded bytes in order, require exactly
 * bytesPerLine * lines of them, and let Untranspose restore the line order. The limits are tested
 * before bytes are read or copied, so a bad stream ends in an empty result.
 */
#include "output/compress/lz_stream_decoders.h"

#include <algorithm>

#include "platform/byte_order.h"

namespace tvra::testing {

namespace {

// The bands of more than one line and more than one byte per line travel
// column by column: W rows of H bytes.
std::vector<uint8_t> Untranspose(const std::vector<uint8_t>& coded, int32_t w, int32_t h) {
    if (w <= 1 || h <= 1) {
        return coded;
    }
    std::vector<uint8_t> band(coded.size());
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            band[static_cast<size_t>(y) * w + x] = coded[static_cast<size_t>(x) * h + y];
        }
    }
    return band;
}

std::optional<std::vector<uint8_t>> RawBand(const std::vector<uint8_t>& stream, size_t n) {
    // The size must match exactly, so both missing and surplus bytes are refused.
    if (stream.size() != 8 + n) {
        return std::nullopt;
    }
    return std::vector<uint8_t>(stream.begin() + 8, stream.end());
}

}  // namespace

// Leaves the magic to the caller. The length word has two meanings: for LZW it is the number of
// code bytes and must fit the stream, otherwise it is the prefix length, which
// DecodeLzOffsetsStream checks itself.
std::optional<LzStreamInfo> ReadLzStreamInfo(const std::vector<uint8_t>& stream, bool lzw) {
    if (stream.size() < 8) {
        return std::nullopt;
    }
    LzStreamInfo info;
    info.magic = LoadLe32(stream.data());
    info.lengthWord = LoadLe32(stream.data() + 4);
    info.raw = info.lengthWord == 0xFFFFFFFF;
    if (lzw && !info.raw) {
        if (stream.size() != 8 + static_cast<size_t>(info.lengthWord) || info.lengthWord % 3 != 0) {
            return std::nullopt;
        }
        // Three bytes hold two 12-bit codes, high bits first: 0x12 0x34 0x56 gives 0x123 and
        // 0x456. The length being a multiple of 3 keeps stream[i + 2] in range.
        for (size_t i = 8; i < stream.size(); i += 3) {
            info.codes.push_back(static_cast<uint16_t>(stream[i] << 4 | stream[i + 1] >> 4));
            info.codes.push_back(static_cast<uint16_t>((stream[i + 1] & 0x0F) << 8 | stream[i + 2]));
        }
    }
    return info;
}

std::optional<std::vector<uint8_t>> DecodeLzOffsetsStream(const std::vector<uint8_t>& stream,
                                                          int32_t bytesPerLine, int32_t lines) {
    const size_t n = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(lines);
    const auto info = ReadLzStreamInfo(stream, false);
    if (!info || info->magic != 0x09ABCDEF) {
        return std::nullopt;
    }
    if (info->raw) {
        return RawBand(stream, n);
    }
    if (stream.size() < 136) {
        return std::nullopt;
    }
    uint32_t distances[64];
    for (int s = 0; s < 64; ++s) {
        distances[s] = static_cast<uint32_t>(stream[8 + 2 * s] | stream[9 + 2 * s] << 8);
        // A distance of 0 would later read one past the decoded bytes, so the whole list is
        // checked here, including slots that no token uses.
        if (distances[s] < 1 || distances[s] > 1024) {
            return std::nullopt;
        }
    }
    const size_t prefix = info->lengthWord;
    if (prefix > n || prefix > 128 || stream.size() < 136 + prefix) {
        return std::nullopt;
    }
    std::vector<uint8_t> coded(stream.begin() + 136, stream.begin() + 136 + static_cast<long>(prefix));
    coded.reserve(n);
    size_t at = 136 + prefix;
    while (at < stream.size()) {
        const uint8_t first = stream[at++];
        if (first < 0x80) {
            const size_t count = first + 1u;
            // `at` never exceeds the stream size, so the subtraction cannot wrap.
            if (stream.size() - at < count || coded.size() + count > n) {
                return std::nullopt;
            }
            coded.insert(coded.end(), stream.begin() + static_cast<long>(at),
                         stream.begin() + static_cast<long>(at + count));
            at += count;
            continue;
        }
        if (at == stream.size()) {
            return std::nullopt;
        }
        const uint8_t second = stream[at++];
        // Seven low bits come from the first byte and two high bits from the second, giving
        // lengths from 3 to 514. 0x85 0x42 is 5 + 128 + 3 = 136 bytes from slot 2.
        const size_t length = ((first & 0x7Fu) | (second >> 6u) << 7) + 3;
        const uint32_t distance = distances[second & 0x3F];
        // A copy may reach back only over bytes already decoded, the prefix included.
        if (distance > coded.size() || coded.size() + length > n) {
            return std::nullopt;
        }
        // Byte by byte: a copy may overlap the bytes it produces.
        for (size_t i = 0; i < length; ++i) {
            // The vector grows with each byte, so the fixed distance moves the source along with
            // it.
            coded.push_back(coded[coded.size() - distance]);
        }
    }
    if (coded.size() != n) {
        return std::nullopt;
    }
    return Untranspose(coded, bytesPerLine, lines);
}

std::optional<std::vector<uint8_t>> DecodeLzw12Stream(const std::vector<uint8_t>& stream,
                                                      int32_t bytesPerLine, int32_t lines) {
    const size_t n = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(lines);
    const bool transposed = bytesPerLine > 1 && lines > 1;
    const auto info = ReadLzStreamInfo(stream, true);
    if (!info || info->magic != (transposed ? 0x29ABCDEFu : 0x19ABCDEFu)) {
        return std::nullopt;
    }
    if (info->raw) {
        return RawBand(stream, n);
    }
    // Strings as (prefix code, last byte); codes below 256 are the bytes.
    std::vector<int32_t> prefix(4096, -1);
    std::vector<uint8_t> last(4096);
    for (int32_t i = 0; i < 256; ++i) {
        last[i] = static_cast<uint8_t>(i);
    }
    auto expand = [&](int32_t code) {
        std::vector<uint8_t> bytes;
        // Follows the prefixes back to a single byte, whose prefix is -1. This yields the string
        // from its end, hence the reversal.
        for (; code >= 0; code = prefix[code]) {
            bytes.push_back(last[code]);
        }
        std::reverse(bytes.begin(), bytes.end());
        return bytes;
    };
    std::vector<uint8_t> coded;
    coded.reserve(n);
    int32_t next = 256;
    int32_t previous = -1;
    size_t used = 0;
    for (; used < info->codes.size() && coded.size() < n; ++used) {
        const int32_t code = info->codes[used];
        std::vector<uint8_t> bytes;
        if (code < next) {
            bytes = expand(code);
        } else if (code == next && previous >= 0) {
            bytes = expand(previous);
            bytes.push_back(bytes.front());
        } else {
            return std::nullopt;
        }
        // Each code after the first adds one string, the previous one extended by the first byte
        // of this one. Once 4096 entries exist the table stays as it is.
        if (previous >= 0 && next <= 4095) {
            prefix[next] = previous;
            last[next] = bytes.front();
            ++next;
        }
        previous = code;
        if (coded.size() + bytes.size() > n) {
            return std::nullopt;
        }
        coded.insert(coded.end(), bytes.begin(), bytes.end());
    }
    // All that may follow the last code is one 12-bit zero pad after an odd
    // count of codes.
    const size_t left = info->codes.size() - used;
    // Three codes fill 36 bits but travel in 6 bytes, so a fourth, zero code is left over. The
    // loop stops at n bytes, which keeps that pad from being decoded as a byte 0.
    if (coded.size() != n || left > 1 || (left == 1 && (info->codes.back() != 0 || used % 2 == 0))) {
        return std::nullopt;
    }
    return Untranspose(coded, bytesPerLine, lines);
}

}  // namespace tvra::testing
