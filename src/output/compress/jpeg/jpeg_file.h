// The baseline JPEG stream writer: Begin writes the whole header of an image
// (JFIF APP0, tables, frame, restart interval, scan) and prepares the
// quantisation and colour tables; the image's lines then arrive band by
// band, each band one restart interval closed by its RST marker. Every byte
// leaves through the write callback; the creator writes EOI.
#pragma once

#include <cstdint>

#include "output/compress/jpeg/jpeg_fdct.h"
#include "output/compress/jpeg/jpeg_types.h"

namespace tvra {

class CJPEGFile {
public:
    CJPEGFile(JpegWriteCallback write, void* context);
    virtual ~CJPEGFile() = default;
    CJPEGFile(const CJPEGFile&) = delete;
    CJPEGFile& operator=(const CJPEGFile&) = delete;

    // Clears image, tables and sample blocks; the callback stays. Returns 1.
    int Reset();

    // Writes the header; quality outside 1 to 10 counts as 5. Odd qualities
    // sample colour 4:2:0, even ones 4:4:4; table set (quality - 1) / 2.
    // Returns the band variant, 0 when no complete header was written.
    int32_t Begin(const JpegImageInfo* info, int32_t quality, int32_t bandHeight);

    // Codes `lines` lines of `bytesPerLine` bytes each (`size` bytes at
    // `data`) as one restart interval and writes RST (band number mod 8).
    // 0 with nothing written for missing data, no lines, or a band that
    // does not hold its lines; 0 with only the marker when no image is
    // begun; else 1.
    int WriteBand(const uint8_t* data, int64_t size, int64_t bytesPerLine, int32_t lines,
                  int32_t bandNumber);
    // Codes `lines` white lines as one restart interval and writes RST (band
    // number mod 8): every block of the interval is uniform, the positions
    // outside the image too. 0 with nothing written for no lines or no
    // image begun; else 1.
    int WriteWhiteBand(int32_t lines, int32_t bandNumber);
    // At most the bytes WriteWhiteBand writes for `lines` lines of an image
    // of `width` coded as `variant`; 0 for no variant.
    static int64_t WhiteBandBound(uint32_t width, int32_t lines, JpegBandVariant variant);
    // The MCU height of a variant: 16 for 4:2:0, else 8.
    static int32_t McuHeight(JpegBandVariant variant);

    // Hands `count` bytes to the sink.
    void Write(const uint8_t* bytes, int32_t count) const { write_(bytes, context_, count); }

    JpegBandVariant variant() const { return variant_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // The restart interval of bands of `bandHeight` lines: MCUs per band,
    // low 16 bits.
    static uint16_t RestartInterval(uint32_t width, int32_t bandHeight, bool subsampled);

    using BandEncoderFunction = void (*)(CJPEGFile& file, const uint8_t* data, int64_t bytesPerLine,
                                         int32_t lines);

private:
    template <class Layout, bool Subsampled, bool Sse2>
    friend struct JpegBandEncoder;


    // The band encoder of a variant (null for none), with SSE2 colour
    // conversion when `sse2`; in the encoders' file.
    static BandEncoderFunction ChooseBandEncoder(JpegBandVariant variant, bool sse2);

    void WriteApp0();
    void SetQuantTables(int tableSet, bool colour);
    void WriteDqt(int tableSet, bool colour);
    void BuildColourTables();
    void WriteFrameAndScan(bool colour, bool subsampled, int32_t bandHeight);
    void FillMcuSamplePointers();
    // Codes one block with the tables of `chroma` and returns the carried
    // bit state after it; one callback call per block.
    uint16_t EncodeBlock(bool chroma, const uint8_t* samples, int16_t* previousDc, uint16_t carried);
    // The same for a block already transformed and quantised.
    uint16_t CodeCoefficients(bool chroma, const int16_t* coefficients, int16_t* previousDc, uint16_t carried);
    void FlushBand(uint16_t carried);

    uint16_t xResolution_ = 0;
    uint16_t yResolution_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    JpegBandVariant variant_ = kJpegVariantNone;
    void* context_;
    JpegWriteCallback write_;
    BandEncoderFunction encodeBand_ = nullptr;
    // The forms that run, chosen once by the processor probe.
    bool sse2_;
    ForwardDctQuantizeFunction forwardDct_;

    // Y of 4:4:4; Y top-left, top-right, bottom-left, bottom-right of 4:2:0;
    // Cb; Cr. They keep their samples from MCU to MCU (edge MCUs code the
    // positions outside the image with what the previous MCU left).
    enum Block { kLuma = 0, kLuma420 = 1, kCb = 5, kCr = 6 };
    alignas(16) uint8_t blocks_[7][64];
    // Where each pixel of a 16 x 16 MCU puts its Y sample.
    uint8_t* mcuSamplePointers_[256];
    alignas(16) uint32_t luminanceReciprocals_[64];
    alignas(16) uint32_t chrominanceReciprocals_[64];
    // What forwardDct_ reads: the reciprocals, or their SSE2 packing.
    alignas(16) uint32_t luminanceTable_[64];
    alignas(16) uint32_t chrominanceTable_[64];
    // RY, GY, BY, RCb, GCb, BCb (also the R term of Cr), GCr, BCr.
    enum ColourTerm { kRY, kGY, kBY, kRCb, kGCb, kBCb, kGCr, kBCr };
    int32_t colourTable_[8][256];
};

}  // namespace tvra
