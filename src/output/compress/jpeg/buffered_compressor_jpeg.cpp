// The JPEG schemes of the buffered compressor. Scheme 22 codes each band as
// an image of its own; scheme 200 keeps one image per page from Init to
// Finish, and each Compress leaves only that band's restart interval in the
// output (Init the header, Finish the EOI), so that the caller appends the
// outputs of Init, the bands and Finish into one image.
#include <cstdio>

#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/jpeg/jpeg_scheme_params.h"

namespace tvra {

namespace {

constexpr int32_t kLargestSide = 0xFFFF;

bool SideFits(int32_t side) { return side >= 1 && side <= kLargestSide; }

}  // namespace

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
    const JpegBandRecord band{static_cast<int64_t>(bytesPerLine) * lines, source, bytesPerLine};
    const bool coded = WriteJpegBand(handle.get(), params, &band) == 1;
    EndJpegImage(std::move(handle));
    if (!coded) {
        output_.length = 0;
        return kCompressFailed;
    }
    return JpegResult(kSchemeJPEG);
}

void BufferedCompressor::InitJpegPage(int32_t width, int32_t height) {
    Reset();
    jpegPage_ = JpegPage{};
    const int32_t pixelBytes = mode_ == 24 ? 3 : (mode_ == 32 ? 4 : 1);
    if (!SideFits(width) || !SideFits(height) ||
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
    jpegPage_.width = width;
    jpegPage_.bandHeight = bandHeight_;
    jpegPage_.bytesPerPixel = pixelBytes;
}

int32_t BufferedCompressor::CompressJpegPageBand(const uint8_t* source, int32_t width, int32_t lines,
                                                 int32_t bytesPerLine) {
    if (!jpegPage_.handle || source == nullptr || width < jpegPage_.width || width > kLargestSide ||
        lines < 1 || lines > jpegPage_.bandHeight ||
        bytesPerLine < static_cast<int64_t>(jpegPage_.width) * jpegPage_.bytesPerPixel) {
        return kCompressFailed;
    }
    char params[256];
    std::snprintf(params, sizeof params,
                  "%s,N_BANDNO=%d,N_XDPI=%d,N_YDPI=%d,N_SOURCEWIDTH=%d,N_SOURCEHEIGHT=%d,N_JPEGQUALITY=9,",
                  JpegSourceFormatItem(bytesPerLine / width), bandNumber_, resolution_, resolution_, width,
                  lines);
    const JpegBandRecord band{static_cast<int64_t>(bytesPerLine) * lines, source, bytesPerLine};
    if (WriteJpegBand(jpegPage_.handle.get(), params, &band) != 1) {
        output_.length = 0;
        return kCompressFailed;
    }
    return JpegResult(kSchemeJPEGDocument);
}

void BufferedCompressor::FinishJpegPage() {
    Reset();
    EndJpegImage(std::move(jpegPage_.handle));
    jpegPage_ = JpegPage{};
    if (output_.overflow) {
        output_.length = 0;
    }
}

}  // namespace tvra
