// The scaling of a level difference into a correction amount, shared by the
// scalar and the SSE2 colour edge enhancement so that both scale alike.
#pragma once

#include <cstdint>

namespace tvra {

// Colorant sets of the edge corrections: one bit per colorant.
inline constexpr uint8_t kPlaneSetC = 1;
inline constexpr uint8_t kPlaneSetM = 2;
inline constexpr uint8_t kPlaneSetY = 4;
inline constexpr uint8_t kPlaneSetK = 8;

// The colorant being corrected (the "kind" of the scaling).
inline constexpr uint8_t kScaleKindC = 0;
inline constexpr uint8_t kScaleKindM = 1;
inline constexpr uint8_t kScaleKindY = 2;
inline constexpr uint8_t kScaleKindK = 3;

// (value - base) modulo 2^32, scaled by the factor that the set of colorants
// at the edge (`method`, 1 to 15) and the colorant (`kind`) select. Every
// product keeps its low 32 bits and every shift is logical, as the output
// depends on it; a method outside 1 to 15 gives 0, a kind above 3 takes the
// factor of the last column (that of kind 0, but of kinds 2 and 3 for
// methods 9 and 10).
uint32_t ScaleLevelDifference(uint32_t value, uint32_t base, uint8_t method, uint8_t kind);

}  // namespace tvra
