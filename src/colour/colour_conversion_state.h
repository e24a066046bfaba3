// What the colour stage keeps between set-up and the bands: its tables,
// curves, the conversion kind chosen for the current conversion and the
// band kernel that serves it.
#pragma once

#include <array>
#include <cstdint>

#include "colour/colour_kernel.h"
#include "colour/ibce_statistics.h"
#include "colour/lut_slot.h"

namespace tvra {

enum LutIndex : int {
    kLutRgbPreview = 4,
    kLutCmykObject0 = 5,  // also the table of conversions without object types
    kLutCmykObject1 = 6,
    kLutCmykObject2 = 7,
};

enum CurveIndex : int {
    kCurveCyan = 0,
    kCurveMagenta = 1,
    kCurveYellow = 2,
    kCurveBlack = 3,
    kCurveGray = 4,  // also the gray curve of object type 0
    kCurveGrayObject1 = 5,
    kCurveGrayObject2 = 6,
};

enum RgbipMode : int32_t { kRgbipOff = 0, kRgbipSharpen = 1, kRgbipSmoothing = 2, kRgbipIbce = 3 };

struct ColorConversionState {
    // 0-3: intermediate tables of contrast enhancement; 4: RGB preview;
    // 5-7: CMYK tables of object types 0, 1, 2.
    std::array<LutSlot, 8> luts;
    std::array<ToneCurvePtr, 7> curves;
    // The last page analysis of contrast enhancement, or none.
    std::unique_ptr<IbceStatistics> ibceStatistics;
    int32_t conversionKind = 0;
    int32_t rgbipMode = 0;
    ChosenColourKernel kernel;  // chosen with the kind

    // The curve, or the identity where none is loaded.
    const ToneCurve& Curve(int index) const {
        return curves[index] ? *curves[index] : IdentityCurve();
    }
    void Release();
};

}  // namespace tvra
