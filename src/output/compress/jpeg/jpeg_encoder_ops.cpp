/*
 * Translates parameter strings into calls on one CJPEGFile. Creation ties the file object to a
 * write callback, the start of the image hands it layout, size, resolution and quality, and bands
 * then pass through it one at a time. The pixel layout is worked out from the parameters both at
 * the start and for each band. The end marker goes out through the same object, so it must come
 * after the last band.
 */
#include "output/compress/jpeg/jpeg_encoder_ops.h"

#include <algorithm>
#include <new>

#include "output/image_writer_params.h"

namespace tvra {

JpegPixelLayout JpegLayoutOfSourceFormat(int32_t sourceFormat) {
    switch (sourceFormat) {
        case kSourceBuffGray8: return kJpegLayoutGray;
        case kSourceBuffRgb24: return kJpegLayoutRGB;
        case kSourceBuffBgro32: return kJpegLayoutBGRX;
        default: return kJpegLayoutNone;
    }
}

std::unique_ptr<JpegEncoderHandle> CreateJpegEncoder(JpegWriteCallback write, void* context) {
    std::unique_ptr<JpegEncoderHandle> handle(new (std::nothrow) JpegEncoderHandle);
    if (!handle) {
        return nullptr;
    }
    // If this second allocation fails, returning null also frees the handle, so a caller never
    // gets one without a file.
    handle->file.reset(new (std::nothrow) CJPEGFile(write, context));
    if (!handle->file) {
        return nullptr;
    }
    return handle;
}

void BeginJpegImage(JpegEncoderHandle* handle, const char* params) {
    if (handle == nullptr || !handle->file) {
        return;
    }
    JpegImageInfo info;
    info.layout = JpegLayoutOfSourceFormat(ReadSourceFormatParam(params));
    // Sizes beyond 16 bits cannot be declared; such an image gets no layout.
    const int32_t width = ReadNumberParam(params, "N_SOURCEWIDTH", 0);
    const int32_t height = ReadNumberParam(params, "N_SOURCEHEIGHT", 0);
    if (width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF) {
        info.layout = kJpegLayoutNone;
    }
    // The clamp matters for the cast: -1 would otherwise become 4294967295, even though the layout
    // has already been dropped.
    info.width = static_cast<uint32_t>(std::max(width, 0));
    info.height = static_cast<uint32_t>(std::max(height, 0));
    info.xResolution = static_cast<uint16_t>(ReadNumberParam(params, "N_XDPI", 600));
    info.yResolution = static_cast<uint16_t>(ReadNumberParam(params, "N_YDPI", 600));
    handle->file->Begin(&info, ReadNumberParam(params, "N_JPEGQUALITY", 5),
                        ReadNumberParam(params, "N_BANDHEIGHT", 0));
}

int32_t WriteJpegBand(JpegEncoderHandle* handle, const char* params, const JpegBandRecord* band) {
    if (JpegLayoutOfSourceFormat(ReadSourceFormatParam(params)) == kJpegLayoutNone || band == nullptr ||
        band->data == nullptr || handle == nullptr || !handle->file) {
        return 0;
    }
    const int32_t lines = ReadNumberParam(params, "N_SOURCEHEIGHT", 0);
    const int32_t bandNumber = ReadNumberParam(params, "N_BANDNO", 0);
    // Any result of WriteBand other than 1 is reported as 0.
    return handle->file->WriteBand(band->data, band->size, band->bytesPerLine, lines, bandNumber) == 1 ? 1 : 0;
}

// Taking the handle by value empties the caller's pointer, and the encoder is freed on return,
// after the marker is written.
void EndJpegImage(std::unique_ptr<JpegEncoderHandle> handle) {
    if (!handle || !handle->file) {
        return;
    }
    static constexpr uint8_t kEoi[2] = {0xFF, 0xD9};
    handle->file->Write(kEoi, 2);
}

}  // namespace tvra
