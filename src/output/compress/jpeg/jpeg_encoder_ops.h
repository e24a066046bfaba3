// The four operations through which the compressor drives a JPEG image:
// create an encoder on a sink, begin the image from a parameter string,
// code bands, end the image (EOI) and free the encoder.
#pragma once

#include <cstdint>
#include <memory>

#include "output/compress/jpeg/jpeg_file.h"

namespace tvra {

struct JpegEncoderHandle {
    std::unique_ptr<CJPEGFile> file;
};

// One band's lines: `size` bytes at `data`, lines `bytesPerLine` apart.
struct JpegBandRecord {
    int64_t size = 0;
    const uint8_t* data = nullptr;
    int64_t bytesPerLine = 0;
};

// Null when an allocation fails.
std::unique_ptr<JpegEncoderHandle> CreateJpegEncoder(JpegWriteCallback write, void* context);

// Reads ID_SOURCEFORMAT (BUFF_GRAY8, BUFF_RGB24 or BUFF_BGRO32; any other
// gives no layout), N_SOURCEWIDTH, N_SOURCEHEIGHT, N_XDPI, N_YDPI (600),
// N_JPEGQUALITY (5) and N_BANDHEIGHT, and writes the image header.
void BeginJpegImage(JpegEncoderHandle* handle, const char* params);

// Codes N_SOURCEHEIGHT lines of the band as band N_BANDNO. 1 when coded; 0
// without effect for a format other than the three, a missing record or
// data, no encoder, or a band that does not hold its lines.
int32_t WriteJpegBand(JpegEncoderHandle* handle, const char* params, const JpegBandRecord* band);

// Writes EOI through the encoder and destroys it; nothing without a handle.
void EndJpegImage(std::unique_ptr<JpegEncoderHandle> handle);

// The layout an ID_SOURCEFORMAT value selects (none for the other values).
JpegPixelLayout JpegLayoutOfSourceFormat(int32_t sourceFormat);

}  // namespace tvra
