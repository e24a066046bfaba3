/*
 * Both key builders go through one helper that fills bytes 3 to 11 alike, so the two keys of one
 * set of options can differ only in the three head bytes.
 */
#include "colour/table_key.h"

#include "interface/conversion_options.h"

namespace tvra {
namespace {

// Values a multiple of 256 apart share a key byte: 256 gives 0 and -1 gives 255.
uint8_t Low(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

TableKey KeyWithHead(const ConversionOptions& o, uint8_t b0, uint8_t b1, uint8_t b2) {
    return {b0, b1, b2, 0, 0, Low(o.epEnv), Low(o.duplex), Low(o.curlMode),
            Low(o.halftoneLpi), Low(o.darkenText), 0, Low(o.saveMode)};
}

}  // namespace

uint8_t RgbColorKeyMap(int32_t rgbColor) {
    switch (rgbColor) {
        case 0: return 1;      // STANDARD
        case 1: return 2;      // VIVID
        case 2: return 3;      // DEVICE
        case 3: return 7;      // CORP
        case 17: return 4;
        case 18: return 5;
        case 19: return 6;
        case 126: return 126;  // DOTCODE
        case 127: return 127;  // USER
        default: return 0;
    }
}

uint8_t PaperTypeKeyMap(int32_t paperType) {
    // NORMAL 1 to PREPUNCHED 18; CHECK (16) and 3MDECAL (17) have no key.
    static constexpr uint8_t kNamed[19] = {0, 1, 4, 8, 6, 7, 13, 5, 9, 10,
                                           2, 3, 11, 12, 14, 17, 0, 0, 16};
    // The paper type is itself the index, so the bound must follow the array size: type 2 gives 4,
    // type 18 gives 16.
    if (paperType >= 0 && paperType <= 18) return kNamed[paperType];
    // 52 to 56 become 100 to 104, and 67 to 72 below become 115 to 120, clear of the named keys.
    if (paperType >= 52 && paperType <= 56) return static_cast<uint8_t>(paperType + 48);
    if (paperType >= 67 && paperType <= 72) return static_cast<uint8_t>(paperType + 48);
    switch (paperType) {
        // 57 and 59 share the keys of types 10 and 4; 60 has one of its own.
        case 57: return 2;
        case 59: return 6;
        case 60: return 15;
        default: return 0;
    }
}

TableKey BuildTableKey(const ConversionOptions& options) {
    return KeyWithHead(options, RgbColorKeyMap(options.rgbColor), Low(options.resolution),
                       PaperTypeKeyMap(options.paperType));
}

TableKey BuildFallbackTableKey(const ConversionOptions& options) {
    return KeyWithHead(options, Low(options.rgbColor), Low(options.quality), Low(options.paperType));
}

}  // namespace tvra
