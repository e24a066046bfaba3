// The compressor that codes every band as an image of its own, with output
// and work buffers that only grow, so that after the largest band of a page
// no allocation happens.
#pragma once

#include <cstdint>
#include <memory>

#include "output/compress/byte_sink.h"
#include "output/compress/compressor.h"
#include "output/compress/jbig_encoder.h"
#include "output/compress/jpeg/jpeg_encoder_ops.h"
#include "output/compress/jpeg/jpeg_output_sink.h"
#include "output/compress/lz_offsets_codec.h"

namespace tvra {

class BufferedCompressor final : public ICompressor {
public:
    // Null only when the object cannot be had; every scheme of the table is
    // served, unknown numbers copy the band as scheme 10.
    static std::unique_ptr<BufferedCompressor> Create(int32_t scheme, int32_t mode);
    static bool IsSchemeAvailable(int32_t scheme);

    bool Init(int32_t width, int32_t height, int32_t outputSizeHint) override;
    bool Finish() override;
    int32_t Compress(const uint8_t* source, int32_t width, int32_t lines,
                     int32_t bytesPerLine) override;
    uint8_t* GetOutputPart(int32_t index, int32_t count) override;
    uint8_t* GetOutput() override { return output_.data; }
    int32_t GetPlaneSize(int32_t plane) override;
    int32_t GetSize() override { return output_.length; }
    bool Reset() override;
    bool SetParam(int32_t id, int32_t value) override;
    int32_t GetMode() override { return mode_; }

    // Schemes 200 and 22: `lines` white lines, as the band the parameters
    // name in the page's image (200, under the rules of a band of the page)
    // or as a complete image `width` wide, gray for 1 byte a pixel, else
    // RGB (22). The scheme; kCompressFailed with no output otherwise.
    int32_t CompressWhite(int32_t width, int32_t lines, int32_t bytesPerPixel);
    // At most the output of CompressWhite for `width` x `lines` under
    // scheme 200 or 22, whatever the quality; 0 for other schemes.
    static int64_t WhiteOutputBound(int32_t scheme, int32_t width, int32_t lines, int32_t bytesPerPixel);

    int32_t scheme() const { return scheme_; }
    int32_t outputCapacity() const { return output_.capacity; }
    int32_t workCapacity() const { return workCapacity_; }

    // The scheme that a band runs under the configured one (100 resolves to
    // 17 or 18 by the parameters).
    int32_t ResolveScheme() const;
    // The LZ level of the band the parameters describe: 100 at 1200 dpi and
    // above or without a band count, 10 for the page's first and last band,
    // 50 for every fourth band, else 0 (reuse the tables).
    int32_t LzLevel() const;

private:
    BufferedCompressor(int32_t scheme, int32_t mode);

    // One JBIG image of `lines` lines through the output sink; false when
    // the output could not be had whole.
    bool CodeJbigImage(const uint8_t* source, int32_t bytesPerLine, int32_t lines, uint32_t options,
                       uint8_t atOffset);

    // Grows the buffers to what `scheme` needs for the band; false when a
    // needed buffer could not be had.
    bool SizeCompressorBuffers(int32_t bytesPerLine, int32_t lines, int32_t scheme, int32_t width = 0);

    // Schemes 22 (a JPEG image per band) and 200 (one per page, a restart
    // interval per band); in jpeg/buffered_compressor_jpeg.cpp.
    int32_t CompressJpegImage(const uint8_t* source, int32_t width, int32_t lines, int32_t bytesPerLine);
    int32_t CompressJpegPageBand(const uint8_t* source, int32_t width, int32_t lines, int32_t bytesPerLine);
    void InitJpegPage(int32_t width, int32_t height);
    void FinishJpegPage();
    // The coded size, or kCompressFailed when the output could not take it.
    int32_t JpegResult(int32_t scheme);

    struct JpegPage {
        std::unique_ptr<JpegEncoderHandle> handle;
        int32_t width = 0;
        int32_t height = 0;
        int32_t bandHeight = 0;
        int32_t bytesPerPixel = 1;
    };
    // True when the page image takes `lines` lines as its band
    // `bandNumber_`: a whole restart interval of the declared band height
    // in whole MCU rows, or the page's last band with the lines left.
    bool JpegPageTakesBand(int32_t lines) const;

    int32_t scheme_;
    std::unique_ptr<uint8_t[]> work_;
    int32_t workCapacity_ = 0;
    std::unique_ptr<uint8_t[]> outputStore_;
    ByteSink output_;
    // The zero seed row every delta-row band is coded against.
    std::unique_ptr<uint8_t[]> seedRow_;
    int32_t seedRowCapacity_ = 0;
    int32_t bandNumber_ = 0;
    int32_t bandHeight_ = 0;
    LzTables lzTables_;
    int32_t bandCount_ = 1;
    int32_t resolution_ = 600;
    int32_t preferLzw_ = 0;
    int32_t mode_;
    int32_t jbigNoTypicalPrediction_ = 0;
    uint8_t jbigAtOffset_ = 0;
    int32_t jpegQuality_ = 0;
    JbigEncoder jbig_;  // its line store is kept from band to band
    JpegPage jpegPage_;
};

}  // namespace tvra
