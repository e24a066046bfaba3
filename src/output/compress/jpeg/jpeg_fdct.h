// The fixed-point forward DCT of an 8 x 8 sample block with quantisation by
// reciprocals. Every form of it gives the same coefficients bit for bit.
#pragma once

#include <cstdint>

namespace tvra {

// `coefficients` in natural order (8v + u) get round(round(F) / Q) of the
// level-shifted samples, F the DCT of T.81 A.3.3, through `reciprocals`
// ((65536 + Q / 2) / Q). 0 without effect when a pointer is missing, else 1.
int ForwardDctQuantize(int16_t* coefficients, const uint8_t* samples, const uint32_t* reciprocals);

using ForwardDctQuantizeFunction = void (*)(int16_t* coefficients, const uint8_t* samples,
                                            const uint32_t* reciprocals);

// The plain form, and the form the processor runs fastest (chosen once).
// The SSE2 form serves reciprocals up to 65536 (every Q of 1 or more).
void ForwardDctQuantizeScalar(int16_t* coefficients, const uint8_t* samples, const uint32_t* reciprocals);
void ForwardDctQuantizeSse2(int16_t* coefficients, const uint8_t* samples, const uint32_t* reciprocals);
ForwardDctQuantizeFunction ChooseForwardDctQuantize();

// The SSE2 form reads its reciprocals as 16-bit pairs (R >> 2, R & 3) in
// 32-bit words; an encoder that codes many blocks with one table prepares
// them once and calls the packed form.
void PackSse2Reciprocals(const uint32_t* reciprocals, uint32_t* packed);
void ForwardDctQuantizeSse2Packed(int16_t* coefficients, const uint8_t* samples, const uint32_t* packed);

}  // namespace tvra
