// The colour correction of contrast enhancement, chosen once per page from
// the page's colour content: a 3 x 3 matrix per hue sector (white point and
// colourfulness per band of hues) and a saturation gain by hue, luma and
// chroma. It is kept as an RGB colour map (slot 0) for RGB output and
// composed into copies of the CMYK tables (slots 5 to 7 into 1 to 3).
#pragma once

#include <array>
#include <cstdint>

#include "colour/colour_conversion_state.h"
#include "colour/ibce_page_analysis.h"

namespace tvra {

// Gains in sixteenths at the hues 0, 16 to 44, 60, 120, 180, 240 and 300
// degrees; the eighth word non-zero leaves colours unchanged.
using IbceHueGains = std::array<int32_t, 8>;
inline constexpr IbceHueGains kIbceStartHueGains = {16, 16, 16, 22, 19, 16, 19, 0};

// Row 3 o + i, sector s: the weight of input channel i in output channel o.
using IbceSectorMatrix = std::array<std::array<int32_t, 6>, 9>;

// The page's gains from its chroma maxima and luma maximum: the hue gains
// rewritten and the sector matrix.
IbceSectorMatrix DecideIbceColorGains(IbceHueGains& gains, const IbcePageMeasures& measures);

void ApplyIbceSectorMatrix(const IbceSectorMatrix& matrix, int32_t (&rgb)[3]);
// 0 and the colour unchanged when the gains are off or the colour neutral.
int32_t ApplyIbceHueGain(const IbceHueGains& gains, int32_t (&rgb)[3]);

// Rebuilds slots 0 to 3 from slots 5 to 7; either correction may be left
// out (null).
int32_t BuildIbceColorMap(ColorConversionState& state, const IbceSectorMatrix* matrix,
                          const IbceHueGains* gains);

// The analysis for colour output: block statistics and the colour map;
// 1 in every case.
int32_t AnalyzeIbcePageColor(ColorConversionState& state, const IbcePageImage* image, int32_t lineStep);

}  // namespace tvra
