// The 12-byte keys with which the stages look their tables up in the
// colour-table file. `BuildTableKey` gives the key of the tables proper,
// `BuildFallbackTableKey` the one of the generic fallback tables; bytes 3
// (channel) and 4 (object type or screen) are set per lookup by the caller.
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

struct ConversionOptions;

inline constexpr int32_t kTableKeyLength = 12;
using TableKey = std::array<uint8_t, kTableKeyLength>;

enum TableKeyByte : int {
    kKeyRgbColor = 0,
    kKeyResolution = 1,
    kKeyPaperType = 2,
    kKeyChannel = 3,     // 0 for table records; curves: 1 C, 2 M, 3 Y, 4 K, 5 gray
    kKeyObjectType = 4,  // 0, 1 or 2; screens: 0 default, 1 alternate
    kKeyEnvironment = 5,
    kKeyDuplex = 6,
    kKeyCurlMode = 7,
    kKeyHalftoneLpi = 8,
    kKeyDarkenText = 9,
    kKeySaveMode = 11,
};

// Byte 0 of the key: the colour mode's key (0 for modes without one, and
// for values outside 0 to 255).
uint8_t RgbColorKeyMap(int32_t rgbColor);
// Byte 2 of the key: the paper type's key (0 for types without one, and for
// values outside 0 to 255).
uint8_t PaperTypeKeyMap(int32_t paperType);

// [0] mapped colour mode, [1] resolution, [2] mapped paper type, [3] [4] 0,
// [5] environment, [6] duplex, [7] curl mode, [8] screen choice, [9] darken
// text, [10] 0, [11] save mode; each the low byte of its option.
TableKey BuildTableKey(const ConversionOptions& options);
// The same with the colour mode, the quality and the paper type themselves
// in bytes 0 to 2.
TableKey BuildFallbackTableKey(const ConversionOptions& options);

}  // namespace tvra
