// How the halftoning kernels read the object byte of a pixel: its low six bits
// are the object type; the object code is the byte with its top two bits set.
#pragma once

#include <cstdint>

namespace tvra {

inline constexpr uint8_t kObjectClassDefault = 0;
inline constexpr uint8_t kObjectClassAlternate = 1;  // takes the alternate screens
inline constexpr uint8_t kObjectClassSecond = 2;
inline constexpr uint8_t kObjectClassBlank = 255;

inline constexpr uint8_t ObjectType(uint8_t objectByte) { return objectByte & 0x3F; }
inline constexpr uint8_t ObjectCode(uint8_t objectByte) { return objectByte | 0xC0; }

// The class of the edge-enhancement kernels: 255 for type 0x3F; 1 for 0x01,
// 0x37, 0x3D; 2 for 0x02, 0x1B, 0x2B, 0x3B; 0 otherwise.
inline constexpr uint8_t IemObjectClass(uint8_t objectByte) {
    switch (ObjectType(objectByte)) {
        case 0x3F:
            return kObjectClassBlank;
        case 0x01:
        case 0x37:
        case 0x3D:
            return kObjectClassAlternate;
        case 0x02:
        case 0x1B:
        case 0x2B:
        case 0x3B:
            return kObjectClassSecond;
        default:
            return kObjectClassDefault;
    }
}

// The class of the screening kernels: as above with class 2 folded into 0.
inline constexpr uint8_t ScreenObjectClass(uint8_t objectByte) {
    const uint8_t iemClass = IemObjectClass(objectByte);
    return iemClass == kObjectClassSecond ? kObjectClassDefault : iemClass;
}

// The class of the plain screening kernels that read the whole byte: 0xFF
// leaves the pixel, exactly 1 takes the alternate screens, any other byte
// (0x3F and 0x37 too) the default screens.
inline constexpr uint8_t WholeByteObjectClass(uint8_t objectByte) {
    return objectByte == 0xFF ? kObjectClassBlank
         : objectByte == 1    ? kObjectClassAlternate
                              : kObjectClassDefault;
}

// The class of the screening kernels that take the default screens for
// every class: 255 for type 0x3F, else 0.
inline constexpr uint8_t BlankOnlyObjectClass(uint8_t objectByte) {
    return ScreenObjectClass(objectByte) == kObjectClassBlank ? kObjectClassBlank : kObjectClassDefault;
}

// How a screening kernel reads the object byte.
using ObjectClassRule = uint8_t (*)(uint8_t objectByte);

}  // namespace tvra
