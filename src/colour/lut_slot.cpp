/*
 * Sets and tests the byte geometry of a table slot and supplies the tone curve that changes
 * nothing; after Reset a slot counts as valid but holds no data until it is filled.
 */
#include "colour/lut_slot.h"

namespace tvra {

void LutSlot::Reset(int32_t channelCount) {
    data.reset();
    valid = 1;
    channels = channelCount;
    gridPoints = kLutGridPoints;
    gridStep = 16;
    fractionBits = 4;
    nodeBytes = channelCount;
    // Strides are in bytes: with four channels 17 * 4 = 68 and 17 * 68 = 1156, the numbers
    // IsStandardCmyk tests for.
    middleStride = kLutGridPoints * channelCount;
    outerStride = kLutGridPoints * kLutGridPoints * channelCount;
    totalBytes = kLutNodes * channelCount;
}

void LutSlot::Clear() { *this = LutSlot{}; }

bool LutSlot::IsStandardCmyk() const {
    return data != nullptr && channels == 4 && nodeBytes == 4 && fractionBits == 4 &&
           middleStride == 68 && outerStride == 1156 && totalBytes == kCmykLutBytes;
}

bool IsIdentityCurve(const ToneCurve& curve) {
    for (int i = 0; i < 256; ++i) {
        if (curve[i] != i) return false;
    }
    return true;
}

const ToneCurve& IdentityCurve() {
    static const ToneCurve identity = [] {
        ToneCurve c{};
        for (int i = 0; i < 256; ++i) c[i] = static_cast<uint8_t>(i);
        return c;
    }();
    return identity;
}

}  // namespace tvra
