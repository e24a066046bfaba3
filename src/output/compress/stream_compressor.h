// The compressor whose coder runs from Init to Finish, so that the bands
// of a page, handed over one by one from the top, form one coded stream:
// JBIG (19, one image as high as the page), PackBits with fill (80) and delta
// rows that carry their seed row from band to band (81). After every call
// the output holds only what that call produced.
#pragma once

#include <cstdint>
#include <memory>

#include "output/compress/byte_sink.h"
#include "output/compress/compressor.h"
#include "output/compress/jbig_encoder.h"

namespace tvra {

class StreamCompressor final : public ICompressor {
public:
    explicit StreamCompressor(int32_t scheme);

    // 19: the image's header (a width raised to a multiple of 8, the given
    // height, one stripe); false for a width or height of 0 or less, or an
    // output that cannot be had. 80 and 81: true. Others: false.
    bool Init(int32_t width, int32_t height, int32_t outputSize) override;
    // The next band's coded bytes; the configured scheme, or
    // kCompressFailed when the band cannot join the stream (19: other bytes
    // per line than the image's, or bytes lost; 81: no seed row).
    int32_t Compress(const uint8_t* source, int32_t width, int32_t lines, int32_t bytesPerLine) override;
    // 19: the missing lines as blank and the end of the image.
    bool Finish() override;
    uint8_t* GetOutputPart(int32_t index, int32_t count) override;
    uint8_t* GetOutput() override { return output_.data; }
    int32_t GetPlaneSize(int32_t plane) override;
    int32_t GetSize() override { return output_.length; }
    bool Reset() override;
    bool SetParam(int32_t id, int32_t value) override;
    int32_t GetMode() override { return 1; }

    int32_t outputCapacity() const { return output_.capacity; }
    // False once a JBIG write was lost: the rest of the image cannot be sent.
    bool intact() const { return !broken_; }

private:
    // Makes the output hold at least `need` bytes and empties it.
    bool EnsureStreamOutput(int64_t need);
    bool ReplaceOutput(int64_t size);

    int32_t scheme_;
    JbigEncoder jbig_;
    std::unique_ptr<uint8_t[]> outputStore_;
    ByteSink output_;
    std::unique_ptr<uint8_t[]> seedRow_;
    int32_t seedBytes_ = 0;
    int32_t jbigNoTypicalPrediction_ = 0;
    int32_t imageLineBytes_ = 0;
    bool broken_ = false;
};

}  // namespace tvra
