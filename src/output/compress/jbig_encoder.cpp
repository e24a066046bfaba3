#include "output/compress/jbig_encoder.h"

#include <cstring>
#include <new>
#include <utility>

namespace tvra {
namespace {

// The context in which the typical-prediction pseudo-pixel is coded.
constexpr uint32_t kTypicalPredictionContext = 0x195;

// The held line's bytes b-1, b and b+1, from a pointer to byte b.
uint32_t Window(const uint8_t* at) { return uint32_t{at[-1]} << 16 | uint32_t{at[0]} << 8 | at[1]; }

}  // namespace

bool JbigEncoder::Init(uint32_t width, uint32_t height, uint32_t linesPerStripe, uint32_t options,
                       ByteSink* sink, uint8_t mx) {
    ready_ = false;
    sink_ = sink;
    y_ = 0;
    if (width == 0 || height == 0 || linesPerStripe == 0) return false;
    xd_ = width;
    yd_ = height;
    l0_ = linesPerStripe;
    mx_ = mx;
    options_ = options;
    lineBytes_ = (width + 7) / 8;
    lastByteMask_ = static_cast<uint8_t>(width % 8 == 0 ? 0xFF : 0xFF << (8 - width % 8));
    const size_t need = 2 * (size_t{lineBytes_} + 2 * kPad);
    if (need > storeSize_) {
        store_.reset(new (std::nothrow) uint8_t[need]);
        storeSize_ = store_ ? need : 0;
        if (!store_) return false;
    }
    std::memset(store_.get(), 0, need);  // the line above the first is blank
    above_ = store_.get() + kPad;
    current_ = above_ + lineBytes_ + 2 * kPad;
    lntpPrevious_ = 1;
    coder_.ClearContexts();
    coder_.ResetRegisters();
    coder_.SetSink(sink);
    ready_ = true;
    WriteHeader();
    if (mx_ != 0) WriteAtMove();
    return true;
}

void JbigEncoder::WriteHeader() {
    Put(0);  // DL
    Put(0);  // D
    Put(1);  // P
    Put(0);
    Put32(xd_);
    Put32(yd_);
    Put32(l0_);
    Put(mx_);
    Put(0);  // MY
    Put(0);  // order
    Put(options_ & 0x7F);
}

void JbigEncoder::WriteAtMove() {
    Put(0xFF);
    Put(0x06);
    Put32(0);  // YAT: from the first line on
    Put(mx_);  // TX
    Put(0);    // TY
}

void JbigEncoder::EncodeLines(const uint8_t* lines, uint32_t count) {
    if (!ready_ || lines == nullptr || y_ >= yd_) return;
    if (count > yd_ - y_) count = yd_ - y_;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* line = lines + size_t{i} * lineBytes_;
        for (uint32_t b = 0; b < lineBytes_; ++b) current_[b] = static_cast<uint8_t>(~line[b]);
        current_[lineBytes_ - 1] &= lastByteMask_;
        CodeLine();
    }
}

void JbigEncoder::Finish() {
    if (!ready_) return;
    while (y_ < yd_) {
        std::memset(current_, 0, lineBytes_);
        CodeLine();
    }
    ready_ = false;
}

void JbigEncoder::CodeLine() {
    if (y_ % l0_ == 0) coder_.ResetRegisters();
    uint32_t lntp = 1;
    if (options_ & kJbigTypicalPrediction) {
        lntp = std::memcmp(current_, above_, lineBytes_) == 0 ? 0 : 1;
        coder_.Encode(kTypicalPredictionContext, lntp == lntpPrevious_ ? 1 : 0);
    }
    if (lntp != 0) {
        if (mx_ == 0) {
            CodePixels();
        } else {
            CodePixelsWithAt();
        }
    }
    lntpPrevious_ = lntp;
    std::swap(above_, current_);
    if (y_ % l0_ == l0_ - 1 || y_ == yd_ - 1) {
        coder_.Flush();
        Put(0xFF);
        Put(0x02);  // SDNORM
    }
    ++y_;
}

// Context bits 9-5: the line above at x-3 .. x+1; bit 4: the line above at
// x+2; bits 3-0: the current line at x-4 .. x-1. `window` holds the line
// above's bytes b-1, b and b+1, so pixel x+d of it is bit 15 - j - d.
//
// A byte whose eight codings would repeat those of the byte before (same
// contexts and pixels, all MPS without renormalisation, so no state moved)
// is coded by taking the same amount off the interval, while the interval
// stays at 0x8000 or more.
void JbigEncoder::CodePixels() {
    const uint32_t fullBytes = xd_ / 8;
    uint32_t history = 0;  // the current line's pixels, x-1 in bit 0
    bool repeatable = false;
    uint32_t lastWindow = 0;
    uint32_t lastByte = 0;
    uint32_t lastNibble = 0;
    uint32_t lastDrop = 0;
    for (uint32_t b = 0; b < lineBytes_; ++b) {
        const uint32_t window = Window(above_ + b);
        const uint32_t byte = current_[b];
        const uint32_t nibble = history & 0xF;
        if (repeatable && window == lastWindow && byte == lastByte && nibble == lastNibble &&
            coder_.interval() >= lastDrop + 0x8000) {
            coder_.ShrinkInterval(lastDrop);
            history = history << 8 | byte;
            continue;
        }
        const uint32_t pixels = b < fullBytes ? 8 : xd_ % 8;
        const uint32_t before = coder_.interval();
        bool allQuiet = true;
        for (uint32_t j = 0; j < pixels; ++j) {
            const uint32_t context = ((window >> (13 - j)) & 0x3F) << 4 | (history & 0xF);
            const uint32_t pixel = byte >> (7 - j) & 1;
            allQuiet = coder_.Encode(context, pixel) && allQuiet;
            history = history << 1 | pixel;
        }
        repeatable = allQuiet && pixels == 8;
        lastDrop = before - coder_.interval();
        lastWindow = window;
        lastByte = byte;
        lastNibble = nibble;
    }
}

// As CodePixels, with bit 4 taken from the current line at x - mx.
void JbigEncoder::CodePixelsWithAt() {
    uint32_t history = 0;
    for (uint32_t x = 0; x < xd_; ++x) {
        const uint32_t b = x / 8;
        const uint32_t j = x % 8;
        const uint32_t window = Window(above_ + b);
        uint32_t at = 0;
        if (x >= mx_) {
            const uint32_t ax = x - mx_;
            at = current_[ax / 8] >> (7 - ax % 8) & 1;
        }
        const uint32_t context = ((window >> (14 - j)) & 0x1F) << 5 | at << 4 | (history & 0xF);
        const uint32_t pixel = current_[b] >> (7 - j) & 1;
        coder_.Encode(context, pixel);
        history = history << 1 | pixel;
    }
}

}  // namespace tvra
