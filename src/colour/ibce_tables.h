// The fixed tables of contrast enhancement: reciprocals (65536 / k) and the
// curves of the block tone mapping.
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

using IbceTable = std::array<int32_t, 256>;

const IbceTable& IbceReciprocalTable();
// 4096 x (t / 255)^1.4 and 4096 x (t / 255)^(1 / 1.4), rounded.
const IbceTable& IbceLowerCurve();
const IbceTable& IbceUpperCurve();
// Lifts the darkest levels a little; the identity from 63 on.
const IbceTable& IbceShadowCurve();
// Saturation gains (1024 = 1.0) by luma and by squared chroma.
const IbceTable& IbceLumaGainTable();
const IbceTable& IbceChromaGainTable();

// The hue of a colour in degrees x 1024 (0 to 368640); -1 for a neutral one.
int32_t IbceHue(int32_t r, int32_t g, int32_t b);

}  // namespace tvra
