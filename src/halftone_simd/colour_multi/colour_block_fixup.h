// The per-block C and M cap step of the 2-bit (1:1) and 4-bit SSE2 colour
// kernels, run after a block's four planes are written when the settings'
// iemParam0 is set. The rule is that of halftone/kernels/level_cap_rule.h.
#pragma once

#include <cstdint>

namespace tvra {

class CIEMService;

// levels: 16 K, C and M levels each (any alignment), those the block was
// screened with; cyan and magenta: the block's 4 (2-bit) or 8 (4-bit)
// output bytes of the C and M planes, capped in place. Reads the dither
// object's parameters. Always 1.
int32_t SSE2ColorBlockFixup2Bit(const CIEMService* dither, const uint8_t* k, const uint8_t* c,
                                const uint8_t* m, uint8_t* cyan, uint8_t* magenta);
int32_t SSE2ColorBlockFixup4Bit(const CIEMService* dither, const uint8_t* k, const uint8_t* c,
                                const uint8_t* m, uint8_t* cyan, uint8_t* magenta);

// The same on the parameter bytes themselves, for 2- or 4-bit fields.
void SSE2CapBlockLevels(int bits, const uint8_t* params, const uint8_t* k, const uint8_t* c, const uint8_t* m,
                        uint8_t* cyan, uint8_t* magenta);

}  // namespace tvra
