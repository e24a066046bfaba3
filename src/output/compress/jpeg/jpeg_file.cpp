/*
 * Assembles marker segments in a stack buffer, hands them to the write callback, and then codes
 * image bands into the same stream. Begin has to run first: it sets the size, variant, tables and
 * band encoder that the band methods read, and until then they refuse to code. WriteBand checks
 * the caller's buffer and passes it to the chosen band encoder, while WriteWhiteBand transforms
 * two constant blocks itself and repeats them. Blocks that pass through CodeCoefficients hand the
 * unfinished bits from one call to the next as `carried`, and FlushBand empties them before the
 * RST marker.
 */
#include "output/compress/jpeg/jpeg_file.h"

#include <cstring>
#include <utility>

#include "output/compress/jpeg/jpeg_bit_writer.h"
#include "output/compress/jpeg/jpeg_block_coder.h"
#include "output/compress/jpeg/jpeg_tables.h"
#include "platform/cpu_features.h"

namespace tvra {

namespace {

// Appends to a fixed segment buffer; the segments are small and of known
// size.
struct SegmentBuilder {
    // Appending does not check the bound, so a caller keeps each whole segment, marker and length
    // included, within 512 bytes.
    uint8_t bytes[512];
    int32_t length = 0;

    void Byte(uint32_t value) { bytes[length++] = static_cast<uint8_t>(value); }
    // High byte first, the order JPEG uses for its 16-bit fields.
    void Word(uint32_t value) {
        Byte(value >> 8);
        Byte(value);
    }
    void Bytes(const uint8_t* data, int32_t count) {
        std::memcpy(bytes + length, data, static_cast<size_t>(count));
        length += count;
    }
    // Marker and a length word covering `payload` bytes after it.
    void Start(uint32_t marker, int32_t payload) {
        Byte(0xFF);
        Byte(marker);
        // The length word counts itself but not the marker, hence the 2. It is written before the
        // payload exists, so `payload` has to equal exactly what the caller appends afterwards.
        Word(static_cast<uint32_t>(payload + 2));
    }
};

// One table of a DHT segment: the class (0 DC, 1 AC) in the high four bits and the id in the low
// four, then 16 counts of codes per length, then the symbols in code order.
void AddHuffmanTable(SegmentBuilder& segment, uint32_t classAndId, const JpegHuffmanSpec& spec) {
    segment.Byte(classAndId);
    segment.Bytes(spec.counts, 16);
    segment.Bytes(spec.symbols, spec.symbolCount);
}

// One class and id byte plus 16 counts precede the symbols, so a table of 12 symbols takes 29
// bytes. This must stay in step with AddHuffmanTable, because the segment length is computed from
// it.
int32_t HuffmanTableBytes(const JpegHuffmanSpec& spec) { return 17 + spec.symbolCount; }

// The second byte of the RST marker that closes band `bandNumber`.
uint8_t RestartMarker(int32_t bandNumber) { return static_cast<uint8_t>(0xD0 + ((bandNumber % 8) + 8) % 8); }

}  // namespace

// The initialiser of forwardDct_ reads sse2_, which works because the class declares sse2_ first;
// members are initialised in declaration order. Reset leaves both alone, as SetQuantTables packs
// its tables to match them.
CJPEGFile::CJPEGFile(JpegWriteCallback write, void* context)
    : context_(context), write_(write), sse2_(platform::ProcessorHasSse2()),
      forwardDct_(sse2_ ? ForwardDctQuantizeSse2Packed : ForwardDctQuantizeScalar) {
    Reset();
}

int CJPEGFile::Reset() {
    xResolution_ = yResolution_ = 0;
    width_ = height_ = 0;
    variant_ = kJpegVariantNone;
    // A null encoder is what WriteBand and WriteWhiteBand test to see that no image is begun.
    encodeBand_ = nullptr;
    std::memset(blocks_, 0, sizeof blocks_);
    std::memset(mcuSamplePointers_, 0, sizeof mcuSamplePointers_);
    std::memset(luminanceReciprocals_, 0, sizeof luminanceReciprocals_);
    std::memset(chrominanceReciprocals_, 0, sizeof chrominanceReciprocals_);
    std::memset(luminanceTable_, 0, sizeof luminanceTable_);
    std::memset(chrominanceTable_, 0, sizeof chrominanceTable_);
    std::memset(colourTable_, 0, sizeof colourTable_);
    return 1;
}

// Columns round up and rows round down: width 100 with bands of 64 lines gives 7 x 4 = 28 MCUs in
// 4:2:0 and 13 x 8 = 104 otherwise.
uint16_t CJPEGFile::RestartInterval(uint32_t width, int32_t bandHeight, bool subsampled) {
    const int64_t mcu = subsampled ? 16 : 8;
    const int64_t columns = (static_cast<int64_t>(width) + mcu - 1) / mcu;
    return static_cast<uint16_t>(static_cast<uint64_t>(columns * (bandHeight / mcu)) & 0xFFFFu);
}

int32_t CJPEGFile::Begin(const JpegImageInfo* info, int32_t quality, int32_t bandHeight) {
    if (quality < 1 || quality > 10) {
        quality = 5;
    }
    // Tested before any member changes or any byte is written, so a null `info` leaves an image
    // already begun as it was.
    if (info == nullptr) {
        return 0;
    }
    xResolution_ = info->xResolution;
    yResolution_ = info->yResolution;
    width_ = info->width;
    height_ = info->height;
    static constexpr uint8_t kSoi[2] = {0xFF, 0xD8};
    Write(kSoi, 2);
    WriteApp0();

    // Qualities 5 and 6 both use table set 2 and differ only in colour sampling; 1 gives set 0 and
    // 10 gives set 4.
    const int tableSet = (quality - 1) / 2;
    const bool subsampled = quality % 2 == 1;
    JpegBandVariant variant = kJpegVariantNone;
    switch (info->layout) {
        case kJpegLayoutGray: variant = kJpegVariantGray; break;
        case kJpegLayoutRGB: variant = subsampled ? kJpegVariantRGB420 : kJpegVariantRGB444; break;
        case kJpegLayoutBGR: variant = subsampled ? kJpegVariantBGR420 : kJpegVariantBGR444; break;
        case kJpegLayoutXRGB: variant = subsampled ? kJpegVariantXRGB420 : kJpegVariantXRGB444; break;
        case kJpegLayoutBGRX: variant = subsampled ? kJpegVariantBGRX420 : kJpegVariantBGRX444; break;
        default: break;
    }
    // An unknown layout has already put SOI and APP0 into the stream; it gets no tables or frame,
    // and its variant of none is returned.
    if (variant != kJpegVariantNone) {
        const bool colour = variant != kJpegVariantGray;
        SetQuantTables(tableSet, colour);
        WriteDqt(tableSet, colour);
        if (colour) {
            BuildColourTables();
        }
        // Gray has no colour to subsample, so an odd quality still gives it 8 x 8 MCUs.
        WriteFrameAndScan(colour, colour && subsampled, bandHeight);
        if (colour && subsampled) {
            FillMcuSamplePointers();
        }
    }
    variant_ = variant;
    encodeBand_ = ChooseBandEncoder(variant, sse2_);
    return variant;
}

// The payload of 14 is 5 bytes of identifier with its closing zero, 2 of version, 1 of unit, 4 of
// densities and 2 of thumbnail size.
void CJPEGFile::WriteApp0() {
    SegmentBuilder segment;
    segment.Start(0xE0, 14);
    segment.Bytes(reinterpret_cast<const uint8_t*>("JFIF"), 5);
    segment.Word(0x0102);
    // Unit 1 means dots per inch. If either resolution is 0, both are dropped for unit 0 with 1 :
    // 1, which states only square pixels.
    const bool known = xResolution_ != 0 && yResolution_ != 0;
    segment.Byte(known ? 1 : 0);
    segment.Word(known ? xResolution_ : 1);
    segment.Word(known ? yResolution_ : 1);
    segment.Word(0);
    Write(segment.bytes, segment.length);
}

void CJPEGFile::SetQuantTables(int tableSet, bool colour) {
    for (int i = 0; i < 64; ++i) {
        const uint32_t luminance = kJpegLuminanceQuant[tableSet][i];
        // The rounded value of 65536 / Q lets the transform multiply instead of divide: Q = 16
        // gives 4096, Q = 3 gives 21845. Q = 1 gives 65536, which exceeds 16 bits and is why the
        // SSE2 form splits it.
        luminanceReciprocals_[i] = (65536 + luminance / 2) / luminance;
        if (colour) {
            const uint32_t chrominance = kJpegChrominanceQuant[tableSet][i];
            chrominanceReciprocals_[i] = (65536 + chrominance / 2) / chrominance;
        }
    }
    // The pairs hold pointers, not arrays, so the copy below takes its size from the member
    // luminanceTable_; `sizeof table` would be the size of a pointer.
    for (auto [reciprocals, table] : {std::pair{luminanceReciprocals_, luminanceTable_},
                                      std::pair{chrominanceReciprocals_, chrominanceTable_}}) {
        if (sse2_) {
            PackSse2Reciprocals(reciprocals, table);
        } else {
            std::memcpy(table, reciprocals, sizeof luminanceTable_);
        }
    }
}

void CJPEGFile::WriteDqt(int tableSet, bool colour) {
    SegmentBuilder segment;
    segment.Start(0xDB, colour ? 130 : 65);
    segment.Byte(0x00);
    for (int k = 0; k < 64; ++k) {
        // DQT lists its values in zigzag order, whereas the reciprocals stay in natural order to
        // match the coefficients of the transform.
        segment.Byte(kJpegLuminanceQuant[tableSet][kJpegZigzag[k]]);
    }
    if (colour) {
        segment.Byte(0x01);
        for (int k = 0; k < 64; ++k) {
            segment.Byte(kJpegChrominanceQuant[tableSet][kJpegZigzag[k]]);
        }
    }
    Write(segment.bytes, segment.length);
}

// Terms in 16.16 fixed point, so a pixel costs lookups and additions. The Y factors sum to 65536,
// and its rounding half sits in the blue term alone so that it is added once: white gives 255 x
// 65536 + 32768, which is 255 after the shift by 16. The factors of Cb and of Cr each sum to 0, so
// grays give 128.
void CJPEGFile::BuildColourTables() {
    for (int32_t i = 0; i < 256; ++i) {
        colourTable_[kRY][i] = 19595 * i;
        colourTable_[kGY][i] = 38470 * i;
        colourTable_[kBY][i] = 7471 * i + 32768;
        colourTable_[kRCb][i] = -11059 * i;
        colourTable_[kGCb][i] = -21709 * i;
        // The offset ends in 32767 rather than 32768 because pure blue then reaches 16777215,
        // still 255 after the shift; one more would give 256 and wrap to 0 in a byte.
        colourTable_[kBCb][i] = 32768 * i + 8421375;  // 128 x 65536 + 32767
        colourTable_[kGCr][i] = -27439 * i;
        colourTable_[kBCr][i] = -5329 * i;
    }
}

void CJPEGFile::WriteFrameAndScan(bool colour, bool subsampled, int32_t bandHeight) {
    const int components = colour ? 3 : 1;
    SegmentBuilder frame;
    frame.Start(0xC0, 6 + 3 * components);
    frame.Byte(8);
    frame.Word(height_ & 0xFFFFu);
    frame.Word(width_ & 0xFFFFu);
    frame.Byte(static_cast<uint32_t>(components));
    frame.Byte(1);
    // Sampling factors, horizontal then vertical: 2 x 2 for Y against 1 x 1 for Cb and Cr halves
    // the colour in both directions.
    frame.Byte(subsampled ? 0x22 : 0x11);
    frame.Byte(0);
    for (uint32_t id = 2; id <= static_cast<uint32_t>(components); ++id) {
        frame.Byte(id);
        frame.Byte(0x11);
        frame.Byte(1);
    }
    Write(frame.bytes, frame.length);

    // An image that fits in one band needs no restart interval. The comparison is in 64 bits
    // because one side is signed and the other unsigned.
    if (static_cast<int64_t>(bandHeight) < static_cast<int64_t>(height_)) {
        SegmentBuilder restart;
        restart.Start(0xDD, 2);
        restart.Word(RestartInterval(width_, bandHeight, subsampled));
        Write(restart.bytes, restart.length);
    }

    SegmentBuilder tables;
    int32_t tableBytes = 0;
    // Cb and Cr share the second pair of tables, so three components still need only two kinds.
    // This loop and the one that appends must cover the same tables.
    for (int kind = 0; kind < components && kind < 2; ++kind) {
        tableBytes += HuffmanTableBytes(kJpegDcSpec[kind]) + HuffmanTableBytes(kJpegAcSpec[kind]);
    }
    tables.Start(0xC4, tableBytes);
    for (uint32_t kind = 0; kind < static_cast<uint32_t>(colour ? 2 : 1); ++kind) {
        AddHuffmanTable(tables, 0x00 | kind, kJpegDcSpec[kind]);
        AddHuffmanTable(tables, 0x10 | kind, kJpegAcSpec[kind]);
    }
    Write(tables.bytes, tables.length);

    SegmentBuilder scan;
    scan.Start(0xDA, 4 + 2 * components);
    scan.Byte(static_cast<uint32_t>(components));
    for (uint32_t id = 1; id <= static_cast<uint32_t>(components); ++id) {
        scan.Byte(id);
        scan.Byte(id == 1 ? 0x00 : 0x11);
    }
    // The three closing bytes select coefficients 0 to 63 with no successive approximation, as a
    // baseline scan requires.
    scan.Byte(0x00);
    scan.Byte(0x3F);
    scan.Byte(0x00);
    Write(scan.bytes, scan.length);
}

void CJPEGFile::FillMcuSamplePointers() {
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            // Row 9, column 3 falls into the bottom-left block, kLuma420 + 2, at sample 1 x 8 + 3
            // = 11.
            const int block = kLuma420 + (r >= 8 ? 2 : 0) + (c >= 8 ? 1 : 0);
            mcuSamplePointers_[r * 16 + c] = &blocks_[block][(r % 8) * 8 + c % 8];
        }
    }
}

uint16_t CJPEGFile::EncodeBlock(bool chroma, const uint8_t* samples, int16_t* previousDc,
                                uint16_t carried) {
    alignas(16) int16_t coefficients[64];
    // The table must be the one in forwardDct_'s own format; the plain reciprocals would be
    // misread by the SSE2 form.
    forwardDct_(coefficients, samples, chroma ? chrominanceTable_ : luminanceTable_);
    return CodeCoefficients(chroma, coefficients, previousDc, carried);
}

uint16_t CJPEGFile::CodeCoefficients(bool chroma, const int16_t* coefficients, int16_t* previousDc,
                                     uint16_t carried) {
    uint8_t buffer[kJpegBlockBufferSize];
    int32_t count = 0;
    // The DC is coded as a difference from *previousDc, so the predictor is passed here before it
    // is replaced by this block's DC.
    const uint16_t next = EncodeJpegBlock(kJpegHuffmanCodes[chroma ? kJpegChrominance : kJpegLuminance],
                                          coefficients, *previousDc, carried, buffer, &count);
    *previousDc = coefficients[0];
    if (count > 0) {
        Write(buffer, count);
    }
    return next;
}

// Call it after the band's last block and before the marker, since a marker has to start on a byte
// boundary.
void CJPEGFile::FlushBand(uint16_t carried) {
    uint8_t bytes[2];
    const int32_t count = JpegFlushBytes(carried, bytes);
    if (count > 0) {
        Write(bytes, count);
    }
}

namespace {

bool IsSubsampled(JpegBandVariant variant) {
    switch (variant) {
        case kJpegVariantRGB420:
        case kJpegVariantBGR420:
        case kJpegVariantXRGB420:
        case kJpegVariantBGRX420: return true;
        default: return false;
    }
}

// The code bits of a block whose DC equals its predecessor's and whose AC
// coefficients are all 0: the DC code of size 0 and the end of block.
int32_t UniformBlockBits(JpegHuffmanClass kind) {
    // Entry 0 is the size 0 code in the DC table and the end of block in the AC table.
    return kJpegHuffmanCodes[kind].dc[0].length + kJpegHuffmanCodes[kind].ac[0].length;
}

}  // namespace

int32_t CJPEGFile::McuHeight(JpegBandVariant variant) { return IsSubsampled(variant) ? 16 : 8; }

int64_t CJPEGFile::WhiteBandBound(uint32_t width, int32_t lines, JpegBandVariant variant) {
    if (variant == kJpegVariantNone || lines < 1) return 0;
    const bool colour = variant != kJpegVariantGray;
    const int64_t mcu = McuHeight(variant);
    const int64_t mcus = (static_cast<int64_t>(width) + mcu - 1) / mcu * ((lines + mcu - 1) / mcu);
    const int64_t lumaBlocks = IsSubsampled(variant) ? 4 : 1;
    const int64_t bitsPerMcu = lumaBlocks * UniformBlockBits(kJpegLuminance) +
                               (colour ? 2 * UniformBlockBits(kJpegChrominance) : 0);
    // The first block of each component codes its DC from 0: at most a
    // 16-bit code and 11 value bits. Those codes may hold a byte of 1 bits
    // to stuff; the repeated uniform codes (00, 1010 and 00 00 with the
    // typical tables) never do. Then the padding byte and the marker.
    const int64_t firstBits = (colour ? 3 : 1) * (16 + 11);
    // Width 100 and 16 lines in 4:2:0 make 7 MCUs; at 6 bits per luminance and 4 per chrominance
    // block that is 32 bits each. (224 + 81 + 7) / 8 = 39, plus 6 for stuffing, 1 for padding and
    // 2 for the marker, gives 48.
    return (mcus * bitsPerMcu + firstBits + 7) / 8 + (colour ? 3 : 1) * 2 + 1 + 2;
}

int CJPEGFile::WriteWhiteBand(int32_t lines, int32_t bandNumber) {
    if (lines < 1 || encodeBand_ == nullptr) {
        return 0;
    }
    const bool colour = variant_ != kJpegVariantGray;
    const int64_t mcu = McuHeight(variant_);
    const int64_t mcus = (static_cast<int64_t>(width_) + mcu - 1) / mcu * ((lines + mcu - 1) / mcu);
    const int lumaBlocks = IsSubsampled(variant_) ? 4 : 1;
    // White is Y 255 and Cb, Cr 128 from the colour tables, as from the
    // band encoders.
    alignas(16) uint8_t samples[64];
    alignas(16) int16_t luma[64];
    alignas(16) int16_t chroma[64];
    std::memset(samples, 0xFF, sizeof samples);
    // Samples of 255 become 127 after the level shift, so only the DC is non-zero: F = 8 x 127 =
    // 1016, or 64 after Q = 16. Samples of 128 become 0 and leave every chrominance coefficient 0.
    // One transform of each serves the whole band.
    forwardDct_(luma, samples, luminanceTable_);
    std::memset(samples, 0x80, sizeof samples);
    forwardDct_(chroma, samples, chrominanceTable_);
    // Decoders reset their DC predictors at each restart marker, so every band starts again from 0
    // with no bits carried in.
    int16_t previousDc[3] = {0, 0, 0};
    uint16_t carried = 0;
    for (int64_t i = 0; i < mcus; ++i) {
        for (int block = 0; block < lumaBlocks; ++block) {
            carried = CodeCoefficients(false, luma, &previousDc[0], carried);
        }
        if (colour) {
            carried = CodeCoefficients(true, chroma, &previousDc[1], carried);
            // Cb and Cr share the coefficients but keep separate predictors, as each component's
            // DC is predicted from its own last block.
            carried = CodeCoefficients(true, chroma, &previousDc[2], carried);
        }
    }
    FlushBand(carried);
    // The number wraps modulo 8, also below zero: band 9 closes with 0xD1 and band -1 with 0xD7.
    const uint8_t marker[2] = {0xFF, RestartMarker(bandNumber)};
    Write(marker, 2);
    return 1;
}

int CJPEGFile::WriteBand(const uint8_t* data, int64_t size, int64_t bytesPerLine, int32_t lines,
                         int32_t bandNumber) {
    if (data == nullptr || lines < 1) {
        return 0;
    }
    const uint8_t marker[2] = {0xFF, RestartMarker(bandNumber)};
    if (encodeBand_ == nullptr) {
        Write(marker, 2);
        return 0;
    }
    // Relies on the order of the enum: variants up to kJpegVariantBGR444 other than gray have 3
    // bytes per pixel, later ones 4.
    const int64_t pixelBytes = variant_ == kJpegVariantGray ? 1
                               : (variant_ <= kJpegVariantBGR444 ? 3 : 4);
    const int64_t lineBytes = pixelBytes * width_;
    // The last line needs no padding after its pixels: 16 RGB lines of width 100 at 304 bytes per
    // line need 15 x 304 + 300 = 4860 bytes. The first test also turns away negative strides.
    if (bytesPerLine < lineBytes || size < (lines - 1) * bytesPerLine + lineBytes) {
        return 0;
    }
    encodeBand_(*this, data, bytesPerLine, lines);
    Write(marker, 2);
    return 1;
}

}  // namespace tvra
