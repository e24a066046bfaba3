// The nine band encoders as one body over the pixel layout, the chroma
// sampling and the form of colour conversion (tables, or SSE2 on full MCUs;
// both give the same samples). Edge MCUs fill only their inside positions;
// every other position keeps what the previous MCU left.
#include <algorithm>
#include <cstring>

#include "output/compress/jpeg/jpeg_colour_sse2.h"
#include "output/compress/jpeg/jpeg_file.h"

namespace tvra {

namespace {

// The single byte per pixel is what marks a layout as gray: CodeMcu tests kBytes == 1 at compile
// time, so no colour fill is instantiated for it and no channel offsets are needed.
struct GrayLayout {
    static constexpr int kBytes = 1;
};

// R, G and B are the byte offsets of the channels inside a pixel of Bytes bytes. XrgbLayout, for
// instance, reads bytes 1, 2 and 3 and passes over byte 0.
template <int Bytes, int R, int G, int B>
struct ColourLayout {
    static constexpr int kBytes = Bytes;
    static constexpr int kRed = R;
    static constexpr int kGreen = G;
    static constexpr int kBlue = B;
};

using RgbLayout = ColourLayout<3, 0, 1, 2>;
using BgrLayout = ColourLayout<3, 2, 1, 0>;
using XrgbLayout = ColourLayout<4, 1, 2, 3>;
using BgrxLayout = ColourLayout<4, 2, 1, 0>;

}  // namespace

template <class Layout, bool Subsampled, bool Sse2>
struct JpegBandEncoder {
    // With subsampling an MCU is 16 x 16 pixels, four luma blocks sharing one Cb and one Cr block;
    // otherwise it is 8 x 8 with one block per component.
    static constexpr int kMcu = Subsampled ? 16 : 8;

    // The band walk: MCU rows, then MCUs from the left, each filled with the
    // samples of its inside pixels and coded.
    static void Encode(CJPEGFile& file, const uint8_t* data, int64_t bytesPerLine, int32_t lines) {
        // A fresh state for each call starts the DC predictions and the carried bits at zero, so
        // the coding of a band takes neither from the band before it.
        State state;
        const int32_t width = static_cast<int32_t>(file.width_);
        for (int32_t top = 0; top < lines; top += kMcu) {
            // The last MCU row and column may be partial: 20 lines with a 16-line MCU give rows =
            // 16, then rows = 4.
            const int rows = std::min<int32_t>(kMcu, lines - top);
            const uint8_t* row = data + top * bytesPerLine;
            for (int32_t left = 0; left < width; left += kMcu) {
                const int columns = std::min<int32_t>(kMcu, width - left);
                CodeMcu(file, state, row + static_cast<int64_t>(left) * Layout::kBytes, bytesPerLine,
                        rows, columns);
            }
        }
        // The last block can end inside a byte, leaving up to 7 bits only in the carried state;
        // they have to be handed over here before the state goes out of scope.
        file.FlushBand(state.carried);
    }

private:
    struct State {
        // One prediction per component: 0 for luma or gray, 1 for Cb, 2 for Cr. The four luma
        // blocks of a subsampled MCU share entry 0, so they must be coded in order.
        int16_t previousDc[3] = {0, 0, 0};
        uint16_t carried = 0;
        // Kept across the MCUs of a band and zeroed at its start, so the outside positions of a
        // partial first MCU hold 0.
        alignas(16) uint8_t grayBlock[64] = {};
    };

    // Fills the sample blocks of one MCU and codes them, luma first, then Cb and Cr. Each
    // EncodeBlock call takes the bit state that the previous one returned, so the order of the
    // calls is the order of the blocks in the scan.
    static void CodeMcu(CJPEGFile& file, State& state, const uint8_t* pixels, int64_t bytesPerLine,
                        int rows, int columns) {
        if constexpr (Layout::kBytes == 1) {
            for (int r = 0; r < rows; ++r) {
                std::memcpy(state.grayBlock + r * 8, pixels + r * bytesPerLine, static_cast<size_t>(columns));
            }
            state.carried = file.EncodeBlock(false, state.grayBlock, &state.previousDc[0], state.carried);
        } else if constexpr (Subsampled) {
            // The SSE2 fill reads 16 x 16 pixels whatever the band holds, so a partial MCU must
            // take the scalar path or the reads would run past the row or the last line.
            if (Sse2 && rows == kMcu && columns == kMcu) {
                Fill420Sse2(file, pixels, bytesPerLine);
            } else {
                FillLuma420(file, pixels, bytesPerLine, rows, columns);
                FillChroma420(file, pixels, bytesPerLine, rows, columns);
            }
            // The blocks go left to right, then top to bottom: 0 and 1 cover the upper eight
            // lines, 2 and 3 the lower eight.
            for (int block = 0; block < 4; ++block) {
                state.carried = file.EncodeBlock(false, file.blocks_[CJPEGFile::kLuma420 + block],
                                                 &state.previousDc[0], state.carried);
            }
            CodeChroma(file, state);
        } else {
            // As above, the vector fill has no notion of a partial MCU; here it reads a full 8 x 8
            // pixels.
            if (Sse2 && rows == kMcu && columns == kMcu) {
                Fill444Sse2(file, pixels, bytesPerLine);
            } else {
                Fill444(file, pixels, bytesPerLine, rows, columns);
            }
            state.carried = file.EncodeBlock(false, file.blocks_[CJPEGFile::kLuma], &state.previousDc[0],
                                             state.carried);
            CodeChroma(file, state);
        }
    }

    static void CodeChroma(CJPEGFile& file, State& state) {
        state.carried = file.EncodeBlock(true, file.blocks_[CJPEGFile::kCb], &state.previousDc[1], state.carried);
        state.carried = file.EncodeBlock(true, file.blocks_[CJPEGFile::kCr], &state.previousDc[2], state.carried);
    }

    // Sums one table entry per channel and drops the 16 fraction bits. The luma factors add up to
    // 65536, so white gives (65536 * 255 + 32768) >> 16 = 255 and the cast loses nothing.
    static uint8_t Luma(const CJPEGFile& file, int r, int g, int b) {
        return static_cast<uint8_t>((file.colourTable_[CJPEGFile::kRY][r] + file.colourTable_[CJPEGFile::kGY][g] +
                                     file.colourTable_[CJPEGFile::kBY][b]) >> 16);
    }
    // The offset common to both chroma sums, 8421375, is 128 * 65536 + 32767. One more would break
    // the range: pure blue gives 32768 * 255 + 8421375 = 16777215, which shifts to 255, while
    // 16777216 would give 256 and wrap to 0 in the cast.
    static uint8_t Cb(const CJPEGFile& file, int r, int g, int b) {
        return static_cast<uint8_t>((file.colourTable_[CJPEGFile::kRCb][r] + file.colourTable_[CJPEGFile::kGCb][g] +
                                     file.colourTable_[CJPEGFile::kBCb][b]) >> 16);
    }
    // Red is looked up in the blue table of Cb because both channels have the factor 32768 in
    // their sums; a change to that table therefore alters Cb and Cr together.
    static uint8_t Cr(const CJPEGFile& file, int r, int g, int b) {
        return static_cast<uint8_t>((file.colourTable_[CJPEGFile::kBCb][r] + file.colourTable_[CJPEGFile::kGCr][g] +
                                     file.colourTable_[CJPEGFile::kBCr][b]) >> 16);
    }

    static void Fill444(CJPEGFile& file, const uint8_t* pixels, int64_t bytesPerLine, int rows, int columns) {
        for (int r = 0; r < rows; ++r) {
            const uint8_t* p = pixels + r * bytesPerLine;
            for (int c = 0; c < columns; ++c, p += Layout::kBytes) {
                const int red = p[Layout::kRed], green = p[Layout::kGreen], blue = p[Layout::kBlue];
                file.blocks_[CJPEGFile::kLuma][r * 8 + c] = Luma(file, red, green, blue);
                file.blocks_[CJPEGFile::kCb][r * 8 + c] = Cb(file, red, green, blue);
                file.blocks_[CJPEGFile::kCr][r * 8 + c] = Cr(file, red, green, blue);
            }
        }
    }

    static void FillLuma420(CJPEGFile& file, const uint8_t* pixels, int64_t bytesPerLine, int rows, int columns) {
        for (int r = 0; r < rows; ++r) {
            const uint8_t* p = pixels + r * bytesPerLine;
            // The pointer table maps pixel (r, c) of the MCU, at index r * 16 + c, to its sample
            // byte, so a 16-pixel row can be split between two luma blocks without any arithmetic
            // here.
            uint8_t* const* targets = file.mcuSamplePointers_ + r * 16;
            for (int c = 0; c < columns; ++c, p += Layout::kBytes) {
                *targets[c] = Luma(file, p[Layout::kRed], p[Layout::kGreen], p[Layout::kBlue]);
            }
        }
    }

    // One chroma sample per 2 x 2 group from the rounded means of R, G and
    // B; a pixel of the group outside the band counts as its neighbour
    // inside (the other one of its row, else the one above).
    static void FillChroma420(CJPEGFile& file, const uint8_t* pixels, int64_t bytesPerLine, int rows,
                              int columns) {
        for (int m = 0; 2 * m < rows; ++m) {
            const uint8_t* upper = pixels + 2 * m * bytesPerLine;
            const uint8_t* lower = pixels + std::min(2 * m + 1, rows - 1) * bytesPerLine;
            for (int n = 0; 2 * n < columns; ++n) {
                const int left = 2 * n * Layout::kBytes;
                const int right = std::min(2 * n + 1, columns - 1) * Layout::kBytes;
                // The 2 rounds halves up: 10, 10, 11 and 11 give 44 >> 2 = 11. Where one pixel
                // stands in for all four, (4v + 2) >> 2 returns v unchanged.
                const auto mean = [&](int channel) {
                    return (2 + upper[left + channel] + upper[right + channel] + lower[left + channel] +
                            lower[right + channel]) >> 2;
                };
                // The channels are averaged before conversion, not the chroma after it.
                // Fill420Sse2 keeps the same order; otherwise edge and full MCUs would round
                // differently.
                const int red = mean(Layout::kRed), green = mean(Layout::kGreen), blue = mean(Layout::kBlue);
                file.blocks_[CJPEGFile::kCb][m * 8 + n] = Cb(file, red, green, blue);
                file.blocks_[CJPEGFile::kCr][m * 8 + n] = Cr(file, red, green, blue);
            }
        }
    }

    // A row of kMcu pixels as R, G and B in 16-bit lanes.
    struct PlanarRow {
        // Each vector holds eight pixels, so a row takes two of them with subsampling and one
        // without.
        __m128i red[kMcu / 8];
        __m128i green[kMcu / 8];
        __m128i blue[kMcu / 8];
    };

    // Four pixels, one a 32-bit lane with the pixel's first byte lowest. A
    // three-byte pixel is read with the next pixel's first byte, the last
    // of the four from one byte before it, so nothing past them is read.
    static __m128i LoadFourPixels(const uint8_t* p) {
        if constexpr (Layout::kBytes == 4) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        } else {
            uint32_t words[4];
            std::memcpy(&words[0], p, 4);
            std::memcpy(&words[1], p + 3, 4);
            std::memcpy(&words[2], p + 6, 4);
            std::memcpy(&words[3], p + 8, 4);
            // The shift drops byte 8, which belongs to the third pixel, and brings bytes 9 to 11
            // to the bottom. The other three words keep a foreign byte on top, which Channel masks
            // away.
            return _mm_setr_epi32(static_cast<int32_t>(words[0]), static_cast<int32_t>(words[1]),
                                  static_cast<int32_t>(words[2]), static_cast<int32_t>(words[3] >> 8));
        }
    }

    // Moves the wanted byte of each pixel to the bottom of its lane, masks it and packs two groups
    // of four into eight lanes. Values stay within 0 to 255, so the signed saturation of the pack
    // never changes one.
    template <int Byte>
    static __m128i Channel(__m128i first, __m128i second) {
        const __m128i mask = _mm_set1_epi32(0xFF);
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(first, 8 * Byte), mask),
                               _mm_and_si128(_mm_srli_epi32(second, 8 * Byte), mask));
    }

    static PlanarRow LoadRow(const uint8_t* p) {
        PlanarRow row;
        for (int half = 0; half < kMcu / 8; ++half, p += 8 * Layout::kBytes) {
            const __m128i first = LoadFourPixels(p), second = LoadFourPixels(p + 4 * Layout::kBytes);
            row.red[half] = Channel<Layout::kRed>(first, second);
            row.green[half] = Channel<Layout::kGreen>(first, second);
            row.blue[half] = Channel<Layout::kBlue>(first, second);
        }
        return row;
    }

    // Only index 0 of the row is used, since an MCU of eight pixels fills a single vector per
    // channel.
    static void Fill444Sse2(CJPEGFile& file, const uint8_t* pixels, int64_t bytesPerLine) {
        for (int r = 0; r < 8; ++r) {
            const PlanarRow row = LoadRow(pixels + r * bytesPerLine);
            __m128i cb, cr;
            jpeg_sse2::StoreBytes(file.blocks_[CJPEGFile::kLuma] + r * 8,
                                  jpeg_sse2::Luma(row.red[0], row.green[0], row.blue[0]));
            jpeg_sse2::Chroma(row.red[0], row.green[0], row.blue[0], &cb, &cr);
            jpeg_sse2::StoreBytes(file.blocks_[CJPEGFile::kCb] + r * 8, cb);
            jpeg_sse2::StoreBytes(file.blocks_[CJPEGFile::kCr] + r * 8, cr);
        }
    }

    static void Fill420Sse2(CJPEGFile& file, const uint8_t* pixels, int64_t bytesPerLine) {
        for (int r = 0; r < 16; r += 2) {
            const PlanarRow upper = LoadRow(pixels + r * bytesPerLine);
            const PlanarRow lower = LoadRow(pixels + (r + 1) * bytesPerLine);
            // Picks the upper or lower pair of luma blocks, and `half` then picks left or right.
            // For r = 10 the two lines go to rows 2 and 3 of blocks 2 and 3.
            uint8_t(*luma)[64] = file.blocks_ + CJPEGFile::kLuma420 + (r >= 8 ? 2 : 0);
            for (int half = 0; half < 2; ++half) {
                jpeg_sse2::StoreBytes(luma[half] + (r % 8) * 8,
                                      jpeg_sse2::Luma(upper.red[half], upper.green[half], upper.blue[half]));
                jpeg_sse2::StoreBytes(luma[half] + (r % 8 + 1) * 8,
                                      jpeg_sse2::Luma(lower.red[half], lower.green[half], lower.blue[half]));
            }
            // Two lines of sixteen pixels shrink to eight means per channel, which make chroma row
            // r / 2; the last pair, r = 14, fills row 7.
            const __m128i red = jpeg_sse2::GroupMeans(upper.red[0], upper.red[1], lower.red[0], lower.red[1]);
            const __m128i green = jpeg_sse2::GroupMeans(upper.green[0], upper.green[1], lower.green[0], lower.green[1]);
            const __m128i blue = jpeg_sse2::GroupMeans(upper.blue[0], upper.blue[1], lower.blue[0], lower.blue[1]);
            __m128i cb, cr;
            jpeg_sse2::Chroma(red, green, blue, &cb, &cr);
            jpeg_sse2::StoreBytes(file.blocks_[CJPEGFile::kCb] + (r / 2) * 8, cb);
            jpeg_sse2::StoreBytes(file.blocks_[CJPEGFile::kCr] + (r / 2) * 8, cr);
        }
    }
};

namespace {

// Gives null for a variant outside the nine. For gray the Sse2 flag changes nothing, because
// CodeMcu takes its gray branch before looking at it.
template <bool Sse2>
CJPEGFile::BandEncoderFunction BandEncoderOf(JpegBandVariant variant) {
    switch (variant) {
        case kJpegVariantGray: return JpegBandEncoder<GrayLayout, false, Sse2>::Encode;
        case kJpegVariantRGB420: return JpegBandEncoder<RgbLayout, true, Sse2>::Encode;
        case kJpegVariantRGB444: return JpegBandEncoder<RgbLayout, false, Sse2>::Encode;
        case kJpegVariantBGR420: return JpegBandEncoder<BgrLayout, true, Sse2>::Encode;
        case kJpegVariantBGR444: return JpegBandEncoder<BgrLayout, false, Sse2>::Encode;
        case kJpegVariantXRGB420: return JpegBandEncoder<XrgbLayout, true, Sse2>::Encode;
        case kJpegVariantXRGB444: return JpegBandEncoder<XrgbLayout, false, Sse2>::Encode;
        case kJpegVariantBGRX420: return JpegBandEncoder<BgrxLayout, true, Sse2>::Encode;
        case kJpegVariantBGRX444: return JpegBandEncoder<BgrxLayout, false, Sse2>::Encode;
        default: return nullptr;
    }
}

}  // namespace

// Turns the run-time flag into the template argument, so the choice is made once here and not per
// MCU.
CJPEGFile::BandEncoderFunction CJPEGFile::ChooseBandEncoder(JpegBandVariant variant, bool sse2) {
    return sse2 ? BandEncoderOf<true>(variant) : BandEncoderOf<false>(variant);
}

}  // namespace tvra
