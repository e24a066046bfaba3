// The JPEG schemes of the buffered compressor. Scheme 22 codes each band as
// an image of its own; scheme 200 keeps one image per page from Init to
// Finish, and each Compress leaves only that band's restart interval in the
// output (Init the header, Finish the EOI), so that the caller appends the
// outputs of Init, the bands and Finish into one image.
#include <algorithm>
#include <cstdio>

#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/jpeg/jpeg_scheme_params.h"

namespace tvra {

namespace {

// A JPEG frame header holds each side in 16 bits, so 65535 is the most an image can state.
constexpr int32_t kLargestSide = 0xFFFF;
// The segments of a complete image around its one interval: SOI, APP0, two
// quantisation tables, frame, restart interval, four Huffman tables, scan
// header and EOI come to 621 bytes in colour.
constexpr int64_t kJpegImageFrameBound = 640;

// Zero is refused as well as oversize: CompressJpegImage divides by the width right after this
// check.
bool SideFits(int32_t side) { return side >= 1 && side <= kLargestSide; }

// Page images are coded at quality 9: colour sampled 4:2:0.
JpegBandVariant PageVariant(int32_t bytesPerPixel) {
    // Any pixel size but 1 counts as colour, so 3 and 4 bytes a pixel share one MCU size and one
    // bound.
    return bytesPerPixel == 1 ? kJpegVariantGray : kJpegVariantRGB420;
}

// The restart interval of the page's bands fits its 16-bit field (or the
// page is one band and declares none).
bool RestartIntervalFits(int32_t width, int32_t height, int32_t bandHeight, int32_t bytesPerPixel) {
    // With a single band no interval has to be declared, so its MCU count may be anything.
    if (bandHeight >= height) return true;
    const int64_t mcu = CJPEGFile::McuHeight(PageVariant(bytesPerPixel));
    // MCUs across, rounded up, times the whole MCU rows in a band. With 16-line MCUs, a width of
    // 65535 gives 4096 across; a band of 256 lines has 16 rows, and 65536 is one too many.
    return (width + mcu - 1) / mcu * (bandHeight / mcu) <= 0xFFFF;
}

}  // namespace

// Run after the last write to the sink: an overflow at any point turns the whole result into a
// failure, and the length is zeroed so that no truncated data is taken for output.
int32_t BufferedCompressor::JpegResult(int32_t scheme) {
    if (output_.overflow) {
        output_.length = 0;
        return kCompressFailed;
    }
    return scheme;
}

int32_t BufferedCompressor::CompressJpegImage(const uint8_t* source, int32_t width, int32_t lines,
                                              int32_t bytesPerLine) {
    if (source == nullptr || !SideFits(width) || !SideFits(lines)) {
        return kCompressFailed;
    }
    // The pixel size comes from the stride by whole division, so a padded line still resolves: 301
    // bytes for 100 pixels gives 3.
    const int32_t pixelBytes = JpegItemBytesPerPixel(bytesPerLine / width);
    if (bytesPerLine < static_cast<int64_t>(width) * pixelBytes) {
        return kCompressFailed;
    }
    char params[256];
    std::snprintf(params, sizeof params,
                  "%s,N_XDPI=%d,N_YDPI=%d,N_SOURCEWIDTH=%d,N_SOURCEHEIGHT=%d,N_JPEGQUALITY=%d,N_BANDHEIGHT=%d,",
                  JpegSourceFormatItem(bytesPerLine / width), resolution_, resolution_, width, lines,
                  JpegQualityFromParam(jpegQuality_), bandHeight_);
    auto handle = CreateJpegEncoder(AppendToByteSink, &output_);
    if (!handle) {
        return kCompressFailed;
    }
    BeginJpegImage(handle.get(), params);
    // The byte count is widened before multiplying, since a tall colour image can pass 32 bits.
    const JpegBandRecord band{static_cast<int64_t>(bytesPerLine) * lines, source, bytesPerLine};
    const bool coded = WriteJpegBand(handle.get(), params, &band) == 1;
    // The image is ended even when the band failed, and before the overflow check, so that bytes
    // written at the end are covered too.
    EndJpegImage(std::move(handle));
    if (!coded) {
        output_.length = 0;
        return kCompressFailed;
    }
    return JpegResult(kSchemeJPEG);
}

// There is no return value: a failure leaves the page without a handle, and JpegPageTakesBand then
// refuses every band.
void BufferedCompressor::InitJpegPage(int32_t width, int32_t height) {
    Reset();
    // The old page goes before any check, so a failed start cannot leave it accepting bands.
    jpegPage_ = JpegPage{};
    const int32_t pixelBytes = mode_ == 24 ? 3 : (mode_ == 32 ? 4 : 1);
    // The order matters: the sides are checked first, which keeps width * pixelBytes within 32
    // bits.
    if (!SideFits(width) || !SideFits(height) || !RestartIntervalFits(width, height, bandHeight_, pixelBytes) ||
        !SizeCompressorBuffers(width * pixelBytes, bandHeight_, kSchemeJPEGDocument)) {
        return;
    }
    char params[256];
    std::snprintf(params, sizeof params,
                  "%s,N_XDPI=%d,N_YDPI=%d,N_SOURCEWIDTH=%d,N_SOURCEHEIGHT=%d,N_JPEGQUALITY=9,N_BANDHEIGHT=%d,",
                  JpegSourceFormatItem(pixelBytes), resolution_, resolution_, width, height, bandHeight_);
    jpegPage_.handle = CreateJpegEncoder(AppendToByteSink, &output_);
    if (!jpegPage_.handle) {
        return;
    }
    BeginJpegImage(jpegPage_.handle.get(), params);
    if (output_.overflow) {
        output_.length = 0;
        jpegPage_ = JpegPage{};
        return;
    }
    // The geometry is kept with the page, and later bands are measured against this copy.
    jpegPage_.width = width;
    jpegPage_.height = height;
    jpegPage_.bandHeight = bandHeight_;
    jpegPage_.bytesPerPixel = pixelBytes;
}

bool BufferedCompressor::JpegPageTakesBand(int32_t lines) const {
    if (!jpegPage_.handle || lines < 1 || lines > jpegPage_.bandHeight || bandNumber_ < 0) {
        return false;
    }
    // A band's place follows from its number alone. With 1000 lines in bands of 128, band 7 starts
    // at 896 and must bring exactly 104 lines; band 8 would start at 1024 and is refused.
    const int64_t top = static_cast<int64_t>(bandNumber_) * jpegPage_.bandHeight;
    if (top >= jpegPage_.height) {
        return false;
    }
    // The restart interval counts whole MCU rows of the band height: a
    // band of other lines would put every later band out of its place.
    const int32_t mcu = CJPEGFile::McuHeight(jpegPage_.handle->file->variant());
    // A page of one band has no later band to displace, so its height need not be a multiple of
    // the MCU height.
    const bool oneBand = jpegPage_.bandHeight >= jpegPage_.height;
    if (!oneBand && jpegPage_.bandHeight % mcu != 0) {
        return false;
    }
    return lines == std::min<int64_t>(jpegPage_.bandHeight, jpegPage_.height - top);
}

int32_t BufferedCompressor::CompressJpegPageBand(const uint8_t* source, int32_t width, int32_t lines,
                                                 int32_t bytesPerLine) {
    // The source may be wider than the page but not narrower, and its stride must cover the page's
    // pixels. The width is therefore at least 1 when it divides the stride below.
    if (!JpegPageTakesBand(lines) || source == nullptr || width < jpegPage_.width || width > kLargestSide ||
        bytesPerLine < static_cast<int64_t>(jpegPage_.width) * jpegPage_.bytesPerPixel) {
        return kCompressFailed;
    }
    char params[256];
    // The height given here is the band's own line count, unlike the page height given in
    // InitJpegPage.
    std::snprintf(params, sizeof params,
                  "%s,N_BANDNO=%d,N_XDPI=%d,N_YDPI=%d,N_SOURCEWIDTH=%d,N_SOURCEHEIGHT=%d,N_JPEGQUALITY=9,",
                  JpegSourceFormatItem(bytesPerLine / width), bandNumber_, resolution_, resolution_, width,
                  lines);
    const JpegBandRecord band{static_cast<int64_t>(bytesPerLine) * lines, source, bytesPerLine};
    // The handle stays open afterwards, on failure too; only FinishJpegPage or a new InitJpegPage
    // lets go of it.
    if (WriteJpegBand(jpegPage_.handle.get(), params, &band) != 1) {
        output_.length = 0;
        return kCompressFailed;
    }
    return JpegResult(kSchemeJPEGDocument);
}

// Codes a blank band without source samples, following the same two paths as real bands: into the
// open page, or as an image of its own.
int32_t BufferedCompressor::CompressWhite(int32_t width, int32_t lines, int32_t bytesPerPixel) {
    Reset();
    if (scheme_ == kSchemeJPEGDocument) {
        // JpegPageTakesBand comes first because it also proves that the handle exists before it is
        // used.
        if (!JpegPageTakesBand(lines) || width != jpegPage_.width ||
            jpegPage_.handle->file->WriteWhiteBand(lines, bandNumber_) != 1) {
            output_.length = 0;
            return kCompressFailed;
        }
        return JpegResult(kSchemeJPEGDocument);
    }
    if (scheme_ != kSchemeJPEG || !SideFits(width) || !SideFits(lines)) {
        return kCompressFailed;
    }
    // Every size but 1 is treated as 3, so a 4-byte format yields an ordinary colour image.
    const int32_t pixelBytes = bytesPerPixel == 1 ? 1 : 3;
    if (!SizeCompressorBuffers(width * pixelBytes, lines, kSchemeJPEG)) {
        return kCompressFailed;
    }
    char params[256];
    std::snprintf(params, sizeof params,
                  "%s,N_XDPI=%d,N_YDPI=%d,N_SOURCEWIDTH=%d,N_SOURCEHEIGHT=%d,N_JPEGQUALITY=%d,N_BANDHEIGHT=%d,",
                  JpegSourceFormatItem(pixelBytes), resolution_, resolution_, width, lines,
                  JpegQualityFromParam(jpegQuality_), bandHeight_);
    auto handle = CreateJpegEncoder(AppendToByteSink, &output_);
    if (!handle) {
        return kCompressFailed;
    }
    BeginJpegImage(handle.get(), params);
    const bool coded = handle->file->WriteWhiteBand(lines, 0) == 1;
    EndJpegImage(std::move(handle));
    if (!coded) {
        output_.length = 0;
        return kCompressFailed;
    }
    return JpegResult(kSchemeJPEG);
}

// Gives the output space to allow for CompressWhite; 0 means that the size is empty or the scheme
// has no white coding here.
int64_t BufferedCompressor::WhiteOutputBound(int32_t scheme, int32_t width, int32_t lines, int32_t bytesPerPixel) {
    if (width < 1 || lines < 1) {
        return 0;
    }
    const auto w = static_cast<uint32_t>(width);
    if (scheme == kSchemeJPEGDocument) {
        // No frame allowance: the header and EOI belong to the outputs of Init and Finish.
        return CJPEGFile::WhiteBandBound(w, lines, PageVariant(bytesPerPixel));
    }
    if (scheme == kSchemeJPEG) {
        // The quality is not known here, so colour takes the larger bound of the two samplings.
        const int64_t data = bytesPerPixel == 1
                                 ? CJPEGFile::WhiteBandBound(w, lines, kJpegVariantGray)
                                 : std::max(CJPEGFile::WhiteBandBound(w, lines, kJpegVariantRGB420),
                                            CJPEGFile::WhiteBandBound(w, lines, kJpegVariantRGB444));
        return kJpegImageFrameBound + data;
    }
    return 0;
}

void BufferedCompressor::FinishJpegPage() {
    Reset();
    // The handle is given up before the page record is cleared; after that, further bands are
    // refused until the next InitJpegPage.
    EndJpegImage(std::move(jpegPage_.handle));
    jpegPage_ = JpegPage{};
    // With no result to return, an overflow shows only as an empty output.
    if (output_.overflow) {
        output_.length = 0;
    }
}

}  // namespace tvra
