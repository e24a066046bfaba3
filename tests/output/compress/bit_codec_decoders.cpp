/*
 * Turns coded band streams back into plain bytes, so that tests can compare them with the band
 * that was coded. The four hand-written decoders walk the stream with one index, check the bytes
 * left before they read, and return nothing at the first token that breaks the format. The bit-run
 * and extended PackBits decoders finish with a shared check that allows a little zero padding,
 * while the delta-row decoder demands an exact end. The last decoder passes its stream to libtiff
 * through a temporary file, which gives a second opinion that shares no decoding code with the
 * others.
 */
#include "output/compress/bit_codec_decoders.h"

#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tvra::testing {
namespace {

// `at` is the first byte after the last token and must not lie past the end. A stream of 8 bytes
// whose tokens end at 6 passes if bytes 6 and 7 are zero; with 12 bytes the six left over are too
// many, even if all are zero.
bool PaddingOnly(const std::vector<uint8_t>& stream, size_t at) {
    if (stream.size() % 4 != 0 || stream.size() - at > 3) return false;
    for (size_t i = at; i < stream.size(); ++i) {
        if (stream[i] != 0) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> DecodeBitRuns(const std::vector<uint8_t>& stream,
                                                  int32_t bytesPerLine, int32_t lines,
                                                  bool complemented) {
    // Positions are kept in 64 bits because the six-byte token carries a 30-bit move that is added
    // to the previous start before any range check.
    const int64_t lineBits = int64_t{bytesPerLine} * 8;
    std::vector<uint8_t> band(static_cast<size_t>(bytesPerLine) * lines, 0);
    int64_t line = 0;
    int64_t from = 0;     // start of the previous run
    int64_t lineEnd = 0;  // bit after the previous run, on its line
    size_t at = 0;
    bool first = true;
    auto byte = [&](size_t i) { return i < stream.size() ? stream[i] : -1; };
    for (;;) {
        if (at + 2 > stream.size()) return std::nullopt;
        const int b0 = byte(at);
        int64_t run;
        int64_t lineEnds;
        int64_t start;
        if ((b0 & 0x80) == 0) {
            // A zero first byte ends the band just when the second is zero too. The pair 0x00 0x05
            // goes on as a token with an empty run and is refused below.
            if (b0 == 0 && byte(at + 1) == 0) {
                at += 2;
                break;  // end token
            }
            // Two-byte form: bit 6 steps to the next line, six bits give the run, and the second
            // byte is a signed move from the previous start. After a run starting at bit 126, 0x42
            // 0x82 means one line on, two bits long, start 126 - 126 = 0.
            lineEnds = b0 >> 6 & 1;
            run = b0 & 0x3F;
            start = from + static_cast<int8_t>(byte(at + 1));
            at += 2;
        } else if ((b0 & 0x40) == 0) {
            if (at + 4 > stream.size()) return std::nullopt;
            const int32_t w0 = b0 << 8 | byte(at + 1);
            const int32_t w1 = byte(at + 2) << 8 | byte(at + 3);
            if ((w1 & 0xC000) != 0x8000) return std::nullopt;
            int32_t dx = w0 & 0x3FFF;
            // Sign-extends the 14-bit move, so 0x3FFF becomes -1 and the range is -8192 to 8191.
            if (dx & 0x2000) dx -= 0x4000;
            lineEnds = w1 >> 12 & 3;
            run = w1 & 0xFFF;
            start = from + dx;
            at += 4;
        } else {
            if (at + 6 > stream.size()) return std::nullopt;
            uint32_t word = 0;
            for (int i = 0; i < 4; ++i) word = word << 8 | static_cast<uint32_t>(byte(at + i));
            const int32_t w1 = byte(at + 4) << 8 | byte(at + 5);
            if ((w1 & 0xC000) != 0xC000) return std::nullopt;
            int64_t v = word & 0x3FFFFFFF;
            if (v & 0x20000000) v -= 0x40000000;
            // v = line ends x line bits + dx, with the start inside its line.
            const int64_t absolute = from + v;
            // With 64-bit lines, a previous start of 0 and v = 272, this gives 4 line ends and a
            // start at bit 16. A negative position is mapped to -1 by hand, since division would
            // round a small one to 0 and let it pass the check below.
            lineEnds = absolute >= 0 ? absolute / lineBits : -1;
            start = absolute - lineEnds * lineBits;
            run = w1 & 0x3FFF;
            at += 6;
        }
        if (run == 0 || lineEnds < 0) return std::nullopt;
        if (first && lineEnds == 0 && start < 0) return std::nullopt;
        line += lineEnds;
        if (lineEnds == 0 && !first && start < lineEnd) return std::nullopt;  // runs in order
        // Must stay ahead of the painting loop, which indexes the band without a check of its own.
        if (line >= lines || start < 0 || start + run > lineBits) return std::nullopt;
        for (int64_t bit = start; bit < start + run; ++bit) {
            band[static_cast<size_t>(line * bytesPerLine + bit / 8)] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        }
        from = start;
        // After a run over bits 0 and 1 this is 3. A run at bit 2 would touch the first and belong
        // to the same token, so it is refused. The limit applies within a line; a step to a later
        // line drops it.
        lineEnd = start + run + 1;  // maximal runs: the next starts after a gap
        first = false;
    }
    // The end token may come before the last line, as lines without runs have no tokens and keep
    // their zeros.
    if (!PaddingOnly(stream, at)) return std::nullopt;
    // Inverting has to wait for the last token, because the runs are painted as 1 bits on a zero
    // background.
    if (complemented) {
        for (auto& b : band) b = static_cast<uint8_t>(~b);
    }
    return band;
}

// The top two bits of a head byte choose literal or repeat and a 6-bit or 14-bit length. Bytes are
// appended until a line is full, so the size of the band itself tells where the line ends.
std::optional<std::vector<uint8_t>> DecodePackBitsExtLines(const std::vector<uint8_t>& stream,
                                                           int32_t bytesPerLine, int32_t lines) {
    std::vector<uint8_t> band;
    size_t at = 0;
    for (int32_t y = 0; y < lines; ++y) {
        size_t lineEnd = band.size() + static_cast<size_t>(bytesPerLine);
        while (band.size() < lineEnd) {
            if (at >= stream.size()) return std::nullopt;
            const uint8_t head = stream[at++];
            const int type = head >> 6;
            int64_t field = head & 0x3F;
            if (type >= 2) {
                if (at >= stream.size()) return std::nullopt;
                field = field << 8 | stream[at++];
            }
            const bool repeat = type & 1;
            // Repeat lengths count downwards: head 0x7F repeats twice and 0x40 65 times, while the
            // long form runs from 2 to 16385. Literal lengths count up from 1.
            const int64_t n = repeat ? (type == 1 ? 63 - field + 2 : 16383 - field + 2) : field + 1;
            // A token may fill a line exactly but not run into the next one.
            if (band.size() + static_cast<size_t>(n) > lineEnd) return std::nullopt;
            if (repeat) {
                if (at >= stream.size()) return std::nullopt;
                band.insert(band.end(), static_cast<size_t>(n), stream[at++]);
            } else {
                if (at + static_cast<size_t>(n) > stream.size()) return std::nullopt;
                band.insert(band.end(), stream.begin() + static_cast<long>(at),
                            stream.begin() + static_cast<long>(at + n));
                at += static_cast<size_t>(n);
            }
        }
    }
    if (!PaddingOnly(stream, at)) return std::nullopt;
    return band;
}

// Each row starts as a copy of the row before it, and its commands overwrite parts of that copy. A
// row with a byte count of 0 therefore repeats the previous row.
std::optional<std::vector<uint8_t>> DecodeDeltaRows(const std::vector<uint8_t>& stream,
                                                    int32_t rowBytes, int32_t rows,
                                                    std::vector<uint8_t> seed) {
    if (seed.empty()) seed.assign(static_cast<size_t>(rowBytes), 0);
    std::vector<uint8_t> band;
    size_t at = 0;
    for (int32_t r = 0; r < rows; ++r) {
        if (at + 2 > stream.size()) return std::nullopt;
        const size_t count = stream[at] | stream[at + 1] << 8;
        at += 2;
        const size_t end = at + count;
        if (end > stream.size()) return std::nullopt;
        std::vector<uint8_t> row = seed;
        size_t x = 0;
        while (at < end) {
            const uint8_t command = stream[at++];
            size_t offset = command & 0x1F;
            const size_t replaced = (command >> 5) + 1u;
            // An offset of 31 is an escape: extension bytes are added until one is below 255. An
            // offset of 300 is 31 + 255 + 14, and exactly 31 needs an extension of 0.
            if (offset == 31) {
                for (;;) {
                    if (at >= end) return std::nullopt;
                    const uint8_t extension = stream[at++];
                    offset += extension;
                    if (extension != 255) break;
                }
            }
            // Offsets count from the end of the previous replacement, not from the start of the
            // row.
            x += offset;
            if (x + replaced > row.size() || at + replaced > end) return std::nullopt;
            for (size_t i = 0; i < replaced; ++i) row[x + i] = stream[at++];
            x += replaced;
        }
        band.insert(band.end(), row.begin(), row.end());
        seed = row;
    }
    // Unlike the other formats here, no padding is accepted after the last row.
    if (at != stream.size()) return std::nullopt;
    return band;
}

std::optional<std::vector<uint8_t>> DecodePackBitsPadded(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at < stream.size()) {
        const auto control = static_cast<int8_t>(stream[at++]);
        // PackBits gives -128 no length, so the coder is not expected to write it.
        if (control == -128) return std::nullopt;
        if (control >= 0) {
            const size_t n = static_cast<size_t>(control) + 1;
            if (at + n > stream.size()) return std::nullopt;
            out.insert(out.end(), stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n));
            at += n;
        } else {
            if (at >= stream.size()) return std::nullopt;
            // A control of -1 repeats the next byte twice and -127 repeats it 128 times.
            out.insert(out.end(), static_cast<size_t>(1 - control), stream[at++]);
        }
    }
    if (out.size() % 4 != 0) return std::nullopt;
    return out;
}

std::optional<std::vector<uint8_t>> DecodePackBitsWithTiff(const std::vector<uint8_t>& stream,
                                                           int32_t bytesPerLine, int32_t lines) {
    const char* root = std::getenv("TVRA_TEST_TMP");
    std::string path = std::string(root != nullptr ? root : "/tmp") + "/packbits-XXXXXX";
    // mkstemp writes the unique name into the string itself. The descriptor is closed at once
    // because libtiff opens the file by name.
    const int fd = mkstemp(path.data());
    if (fd < 0) return std::nullopt;
    close(fd);
    TIFFSetWarningHandler(nullptr);
    std::optional<std::vector<uint8_t>> result;
    if (TIFF* out = TIFFOpen(path.c_str(), "w")) {
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bytesPerLine) * 8);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(lines));
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(lines));
        TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The raw write stores the stream as it is, so the compression tag set above matters just
        // for the reader, which decodes the strip by it.
        const bool written =
            TIFFWriteRawStrip(out, 0, const_cast<uint8_t*>(stream.data()), static_cast<tmsize_t>(stream.size())) ==
            static_cast<tmsize_t>(stream.size());
        // Closing writes the TIFF directory, without which the file could not be opened for
        // reading below.
        TIFFClose(out);
        if (written) {
            if (TIFF* in = TIFFOpen(path.c_str(), "r")) {
                std::vector<uint8_t> band(static_cast<size_t>(bytesPerLine) * lines);
                const tmsize_t read = TIFFReadEncodedStrip(in, 0, band.data(), static_cast<tmsize_t>(band.size()));
                // A short strip or a decoding error gives another count than the band size and
                // leaves the result empty.
                if (read == static_cast<tmsize_t>(band.size())) result = band;
                TIFFClose(in);
            }
        }
    }
    std::remove(path.c_str());
    return result;
}

}  // namespace tvra::testing
