// Readers of the KEY=VALUE parameter strings that the image writers (JPEG,
// PDF) hand each other. Only items followed by a comma count: the text after
// the string's last comma is never read. Keys match exactly, case and
// length included.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

// Values of "ID_SOURCEFORMAT" (there is no 12).
enum SourceFormatId : int32_t {
    kSourceFormatNone = 0,
    kSourceFileBmp = 1,
    kSourceBuffJfif = 13,
    kSourceBuffGray8 = 21,
    kSourceBuffRgb24 = 22,
    kSourceBuffBgro32 = 26,
    kSourceBuffJpeg = 32,
};

// 0 when `name` is exactly `length` bytes and `text` starts with it; 1 when
// the lengths differ or a pointer is missing; else -1 or 1 by the first
// differing byte (unsigned).
int32_t MatchParamKey(size_t length, const char* name, const char* text);

// The value of the last "ID_SOURCEFORMAT" item whose value is a known
// format name; 0 when there is none.
int32_t ReadSourceFormatParam(const char* string);

// The last item of `key` whose value starts with a readable decimal number
// (white space and a sign allowed; out-of-range numbers saturate), else
// `fallback`.
int32_t ReadNumberParam(const char* string, const char* key, int32_t fallback);

// Copies the value of the first item of `key` into `out` (`outSize` bytes)
// and returns 1. `out` is empty and the result 0 when there is no such
// item, or when its value does not fit with its terminator; 0 when a
// pointer is missing or `outSize` is 0 (then `out` is untouched).
int32_t ReadTextParam(const char* string, const char* key, char* out, size_t outSize);

}  // namespace tvra
