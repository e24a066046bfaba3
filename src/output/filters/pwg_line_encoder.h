// The compressed line form of PWG Raster: per line record a repeat byte
// (the line occurs that value + 1 times), then groups of at most 128 pixels:
// a control byte 0-127 and one pixel repeated control + 1 times, or a
// control byte 129-255 and 257 - control literal pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

// Most lines of one line record: its repeat byte is at most 255.
inline constexpr int64_t kPwgMaxRecordLines = 256;

// Most bytes that encoding `lines` lines of `pixels` pixels can take.
size_t PwgEncodedBound(int64_t pixels, int32_t pixelBytes, int64_t lines);

// Bytes of `lines` equal lines of one pixel value (white margins and the
// lines of bands not sent): a record per 256 lines.
size_t PwgBlankLinesBytes(int64_t pixels, int32_t pixelBytes, int64_t lines);

// Encode `lines` lines of `pixels` pixels each, `stride` bytes apart, and
// append them at output + *length (capacity bytes in all). Equal lines that
// follow each other share one record. False, with *length where it was,
// when the output would not fit.
using PwgLineEncoderProc = bool (*)(uint8_t* output, size_t capacity, const uint8_t* source,
                                   int32_t pixels, size_t stride, int32_t lines, size_t* length);

bool EncodePwgGray(uint8_t* output, size_t capacity, const uint8_t* source, int32_t pixels,
                   size_t stride, int32_t lines, size_t* length);
bool EncodePwgRgb(uint8_t* output, size_t capacity, const uint8_t* source, int32_t pixels,
                  size_t stride, int32_t lines, size_t* length);

}  // namespace tvra
