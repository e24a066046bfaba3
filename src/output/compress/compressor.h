// The interface through which printer-language filters compress bands: set
// parameters, initialise for a page, compress band after band, and take the
// coded bytes from the compressor's own output buffer before the next call.
#pragma once

#include <cstdint>

namespace tvra {

class ICompressor {
public:
    virtual ~ICompressor() = default;

    // Sets the object up for a page; false for a scheme that has no set-up.
    virtual bool Init(int32_t width, int32_t height, int32_t outputSizeHint) = 0;
    virtual bool Finish() = 0;
    // Codes `lines` lines of `bytesPerLine` bytes that follow one another
    // without gaps; returns the scheme that ran (the band record's code), or
    // kCompressFailed.
    virtual int32_t Compress(const uint8_t* source, int32_t width, int32_t lines,
                             int32_t bytesPerLine) = 0;
    // Start of part `index` when the output capacity is divided into `count`
    // equal parts; the output buffer itself for a count of 0.
    virtual uint8_t* GetOutputPart(int32_t index, int32_t count) = 0;
    virtual uint8_t* GetOutput() = 0;
    virtual int32_t GetPlaneSize(int32_t plane) = 0;
    virtual int32_t GetSize() = 0;
    virtual bool Reset() = 0;
    // False, with nothing stored, for an id the compressor does not know.
    virtual bool SetParam(int32_t id, int32_t value) = 0;
    virtual int32_t GetMode() = 0;
};

}  // namespace tvra
