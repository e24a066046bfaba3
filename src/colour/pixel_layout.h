// Where the three colour bytes and the object or E byte of a pixel sit in
// the 24- and 32-bit RGB formats. The kernels are written once over a layout
// type: `PixelLayout` read at run time, or `FixedLayout` with the same
// positions as constants for the formats that have fast kernels.
#pragma once

#include <cstdint>

namespace tvra {

struct PixelLayout {
    int32_t bytesPerPixel = 0;
    int32_t colourOffset = 0;
    int32_t bgrOrder = 0;     // 0: R, G, B from colourOffset; 1: B, G, R
    int32_t extraIndex = -1;  // object or E byte; -1 when the format has none
};

// 1 and the layout for the ids 20 to 29 and 85 to 88; 0 for any other id,
// `out` untouched.
int32_t GetPixelLayout(int32_t format, PixelLayout& out);

// Byte positions within a pixel, as the kernels use them.
struct RuntimeLayout {
    int bytes, red, green, blue, extra;

    explicit RuntimeLayout(const PixelLayout& l)
        : bytes(l.bytesPerPixel),
          red(l.colourOffset + (l.bgrOrder ? 2 : 0)),
          green(l.colourOffset + 1),
          blue(l.colourOffset + (l.bgrOrder ? 0 : 2)),
          extra(l.extraIndex) {}
};

// The layout of a format, or ok = false for a format without one.
struct RuntimeInput {
    RuntimeLayout layout{PixelLayout{}};
    bool ok = false;
    explicit RuntimeInput(int32_t format) {
        PixelLayout l;
        ok = GetPixelLayout(format, l) != 0;
        if (ok) layout = RuntimeLayout(l);
    }
};

template <int Bytes, int ColourOffset, bool Bgr, int Extra>
struct FixedLayout {
    static constexpr int bytes = Bytes;
    static constexpr int red = ColourOffset + (Bgr ? 2 : 0);
    static constexpr int green = ColourOffset + 1;
    static constexpr int blue = ColourOffset + (Bgr ? 0 : 2);
    static constexpr int extra = Extra;
};

using Rgb24Layout = FixedLayout<3, 0, false, -1>;
using Bgrx32Layout = FixedLayout<4, 0, true, 3>;  // BGRO32, BGRA32, BGRE32

}  // namespace tvra
