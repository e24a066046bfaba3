/*
 * Writes a band as tokens, one for each run of one bits, holding its length and its place relative
 * to the start of the run before. EncodeBitRuns picks an output that counts or one that stores,
 * and Encode walks the lines, finding both ends of a run with NextBit and passing them to
 * WriteRunToken. CompressBitRun then pads the result with zeros to its band size. A size of -1
 * means that a token or the output did not fit, or that the tokens saved too little.
 */
#include "output/compress/bit_run_codec.h"

#include <bit>
#include <cstring>

#include "output/compress/code_output.h"

namespace tvra {
namespace {

constexpr int32_t kMaxLineBytes = 8191;  // bit positions are 16-bit
constexpr int64_t kMaxRun = 16383;       // the widest token's length field

// One token: 2 bytes when near, 4 when within a few lines, else 6. False
// when the run or the distance does not fit the widest token.
template <typename Out>
bool WriteRunToken(Out& out, int64_t run, int64_t lineEnds, int64_t from, int64_t start,
                   int64_t lineBits) {
    const int64_t dx = start - from;
    // The first byte stays below 0x80, which sets this form apart from the wider ones, whose top
    // bits are 10 and 11. A run of 5 one line down and 3 bits to the left gives 0x45 0xFD.
    if (lineEnds <= 1 && run <= 63 && dx >= -128 && dx <= 127) {
        out.Put(static_cast<uint8_t>(lineEnds << 6 | run));
        out.Put(static_cast<uint8_t>(dx));
        return true;
    }
    if (lineEnds <= 3 && run <= 4095 && dx >= -8192 && dx <= 8191) {
        // The distance is kept as 14-bit two's complement under the top bits 10. Run 100, 2 line
        // ends and distance 300 give 0x812C and 0xA064.
        const auto first = static_cast<uint32_t>(0x8000 | (dx & 0x3FFF));
        const auto second = static_cast<uint32_t>(0x8000 | lineEnds << 12 | run);
        const uint8_t bytes[4] = {static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first),
                                  static_cast<uint8_t>(second >> 8), static_cast<uint8_t>(second)};
        out.Put(bytes, 4);
        return true;
    }
    // The widest form folds the line ends into one signed 30-bit distance: 5 line ends of 80 bits
    // and dx = -10 give 390.
    const int64_t v = lineEnds * lineBits + dx;
    if (run > kMaxRun || v < -(int64_t{1} << 29) || v >= (int64_t{1} << 29)) return false;
    const auto word = static_cast<uint32_t>(0xC0000000u | (static_cast<uint32_t>(v) & 0x3FFFFFFFu));
    const auto length = static_cast<uint32_t>(0xC000 | run);
    const uint8_t bytes[6] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                              static_cast<uint8_t>(word >> 8),  static_cast<uint8_t>(word),
                              static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    out.Put(bytes, 6);
    return true;
}

// The first bit at or after `bit` that equals `one`, or `lineBits`; the
// line's bytes are read through `flip` (0 or 0xFF).
int64_t NextBit(const uint8_t* line, int64_t bit, int64_t lineBits, bool one, uint8_t flip) {
    // Comparing with a byte made only of unwanted bits lets one loop serve both searches and both
    // polarities, because the XOR below turns wanted bits into ones.
    const auto skipByte = static_cast<uint8_t>(one ? flip : ~flip);  // bytes without the bit
    const uint64_t skipWord = skipByte * 0x0101010101010101ull;
    while (bit < lineBits) {
        const int64_t index = bit >> 3;
        // The mask drops the bits before the start, bit 0 being the highest of a byte. From bit 10
        // the mask is 0x3F, and a byte 0x24 has two leading zeros, so the result is 8 + 2 = 10.
        auto byte = static_cast<uint8_t>((line[index] ^ skipByte) & (0xFF >> (bit & 7)));
        if (byte != 0) {
            return index * 8 + std::countl_zero(byte);
        }
        int64_t next = index + 1;
        // Skips eight bytes at a time, but only while a whole word lies inside the line. Byte
        // order does not matter, as all bytes of skipWord are equal.
        while ((next + 8) * 8 <= lineBits) {
            uint64_t word;
            std::memcpy(&word, line + next, 8);
            if (word != skipWord) break;
            next += 8;
        }
        bit = next * 8;
    }
    return lineBits;
}

template <typename Out>
BitRunResult Encode(const uint8_t* source, Out& out, int32_t bytesPerLine, int32_t lines, uint8_t flip) {
    const int64_t lineBits = int64_t{bytesPerLine} * 8;
    // Both positions carry over from line to line. A blank line writes nothing and only raises
    // lineEnds, which the next token then carries.
    int64_t from = 0;      // start of the run last written
    int64_t lineEnds = 0;  // since the last token
    int32_t runs = 0;
    for (int32_t y = 0; y < lines; ++y) {
        const uint8_t* line = source + static_cast<int64_t>(y) * bytesPerLine;
        int64_t bit = 0;
        while (bit < lineBits) {
            const int64_t start = NextBit(line, bit, lineBits, true, flip);
            if (start >= lineBits) break;
            // The search stops at the end of the line, so a run that goes on into the next line
            // becomes two tokens.
            const int64_t end = NextBit(line, start, lineBits, false, flip);
            if (!WriteRunToken(out, end - start, lineEnds, from, start, lineBits)) {
                return {-1, runs};
            }
            ++runs;
            // Distances count from the start of a run, not its end, so a decoder has to remember
            // the start.
            from = start;
            lineEnds = 0;
            bit = end;
        }
        ++lineEnds;
        if (out.overflow()) return {-1, runs};
        // Every fifth line, gives up early once the tokens take as much room as the lines read so
        // far: with 100 bytes a line, at 500 bytes after the fifth.
        if (y % 5 == 4 && out.size() >= int64_t{y + 1} * bytesPerLine) return {-1, runs};
    }
    // The tokens must save more than 4 bytes: 10 lines of 100 bytes may give 995 at most.
    if (out.size() + 4 >= int64_t{bytesPerLine} * lines) return {-1, runs};
    return {static_cast<int32_t>(out.size()), runs};
}

}  // namespace

BitRunResult EncodeBitRuns(const uint8_t* source, uint8_t* output, int32_t capacity,
                           int32_t bytesPerLine, int32_t lines, int32_t mode) {
    if (bytesPerLine <= 0 || lines <= 0 || source == nullptr || bytesPerLine > kMaxLineBytes) {
        return {-1, 0};
    }
    const uint8_t flip = (mode & kBitRunComplement) ? 0xFF : 0x00;
    // Measuring never touches the output or its capacity, yet applies the same size limits as
    // Encode does when storing.
    if (mode & kBitRunMeasure) {
        CountingOutput out;
        return Encode(source, out, bytesPerLine, lines, flip);
    }
    BoundedOutput out(output, capacity);
    return Encode(source, out, bytesPerLine, lines, flip);
}

int32_t CompressBitRun(uint8_t* output, int32_t capacity, const uint8_t* source, int32_t mode,
                       int32_t lines, int32_t bytesPerLine) {
    const BitRunResult tokens = EncodeBitRuns(source, output, capacity, bytesPerLine, lines, mode);
    if (tokens.size < 0) return -1;
    const int32_t size = BitRunBandSize(tokens.size);
    if (mode & kBitRunMeasure) return size;
    // Checked again because the padding may pass the capacity even when the tokens fitted.
    if (output == nullptr || size > capacity) return -1;
    std::memset(output + tokens.size, 0, static_cast<size_t>(size - tokens.size));
    return size;
}

}  // namespace tvra
