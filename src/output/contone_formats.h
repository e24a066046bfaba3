// The 8-bit contone band formats of the PCL XL emulations: gray and RGB,
// each also with an object plane behind its pixels.
#pragma once

#include <cstdint>

#include "interface/pixel_format.h"

namespace tvra {

// Internal: RGB24 pixels, then the object plane.
inline constexpr int32_t kRgb24Pe8 = 98;

inline bool IsContoneGray(int32_t format) { return format == kGray8 || format == kGray8Pe8; }
inline bool IsContoneRgb(int32_t format) { return format == kRgb24 || format == kRgb24Pe8; }
inline bool IsContoneFormat(int32_t format) { return IsContoneGray(format) || IsContoneRgb(format); }
inline bool HasObjectPlane(int32_t format) { return format == kGray8Pe8 || format == kRgb24Pe8; }

}  // namespace tvra
