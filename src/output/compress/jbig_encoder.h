// A bi-level JBIG encoder: the lowest resolution layer of one bit plane,
// sequential, two-line template, optional typical prediction and an
// adaptive-template pixel fixed for the whole image. Source lines are the
// library's 1-bit data (1 = no colorant); the encoder codes their
// complement, so blank pixels are JBIG background.
//
// Stream: the 20-byte header (BIH), an ATMOVE segment when the AT pixel is
// used, then per stripe the coded data closed by ESC SDNORM (FF 02).
#pragma once

#include <cstdint>
#include <memory>

#include "output/compress/byte_sink.h"
#include "output/compress/jbig_arith_coder.h"

namespace tvra {

inline constexpr uint32_t kJbigTypicalPrediction = 0x08;  // TPBON
inline constexpr uint32_t kJbigTwoLineTemplate = 0x40;    // LRLTWO
inline constexpr int kJbigHeaderSize = 20;
// The largest AT offset the header can state for a decoder.
inline constexpr uint8_t kJbigMaxAtOffset = 127;

class JbigEncoder {
public:
    // Starts an image of `width` x `height` pixels in stripes of
    // `linesPerStripe` lines and writes its header through `sink`; `mx` (0
    // for none) is the AT pixel's distance to the left on the current line.
    // False, with nothing written and later calls harmless, for a size of 0
    // or a line store that cannot be had.
    bool Init(uint32_t width, uint32_t height, uint32_t linesPerStripe, uint32_t options,
              ByteSink* sink, uint8_t mx = 0);
    // Codes up to `count` lines of (width + 7) / 8 bytes each; lines past the
    // image height are ignored.
    void EncodeLines(const uint8_t* lines, uint32_t count);
    // Codes the missing lines as blank, so that the image is complete.
    void Finish();

    uint32_t linesCoded() const { return y_; }
    bool ready() const { return ready_; }

private:
    void WriteHeader();
    void WriteAtMove();
    // Codes the line held in current_ (JBIG sense, 1 = black).
    void CodeLine();
    void CodePixels();
    void CodePixelsWithAt();
    void Put(uint32_t value) { PutByte(static_cast<uint8_t>(value), sink_); }
    void Put32(uint32_t value) {
        Put(value >> 24);
        Put(value >> 16);
        Put(value >> 8);
        Put(value);
    }

    static constexpr uint32_t kPad = 2;  // zero bytes before and after each held line

    uint32_t xd_ = 0;
    uint32_t yd_ = 0;
    uint32_t l0_ = 0;
    uint8_t mx_ = 0;
    uint32_t options_ = 0;
    uint32_t lineBytes_ = 0;
    uint8_t lastByteMask_ = 0xFF;
    std::unique_ptr<uint8_t[]> store_;
    size_t storeSize_ = 0;
    uint8_t* above_ = nullptr;    // the line above, kPad bytes in
    uint8_t* current_ = nullptr;  // the line being coded, kPad bytes in
    uint32_t lntpPrevious_ = 1;
    uint32_t y_ = 0;
    bool ready_ = false;
    JbigArithCoder coder_;
    ByteSink* sink_ = nullptr;
};

}  // namespace tvra
