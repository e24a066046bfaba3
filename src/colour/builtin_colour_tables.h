// The tables the colour stage falls back on when the colour-table file has
// none: a CMYK separation and five RGB-to-RGB preview renderings. They are
// computed from the rules in builtin_colour_tables.cpp the first time they
// are asked for.
#pragma once

#include <cstdint>
#include <span>

namespace tvra {

// 17 x 17 x 17 nodes of C, M, Y, K in the device sense (255 = no colorant),
// 19652 bytes.
std::span<const uint8_t> DefaultCmykTable();

enum class PreviewRendering { kVivid, kDevice, k17, k18, k19 };

// A three-channel table block {17, 3, 2}: three little-endian 16-bit header
// words, then 14739 little-endian 16-bit samples.
std::span<const uint8_t> PreviewTable(PreviewRendering rendering);

}  // namespace tvra
