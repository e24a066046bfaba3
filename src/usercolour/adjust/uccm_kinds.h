// The adjustment kinds of a colour table, each from a copy of its parameter
// values, from `source` to a distinct `destination` (the colour balance may
// also run in place). None of them fails.
#pragma once

#include <cstdint>

namespace tvra::uccm {

// Kinds 0 and 1.
void AdjustSaturationAndTone(const int32_t values[9], const uint8_t* source, uint8_t* destination);
void AdjustColorBalance(const int32_t values[4], const uint8_t* input, uint8_t* output);
// Kinds 2 and 3.
void BuildMonotoneTable(const int32_t values[4], const uint8_t* source, uint8_t* destination);
void BuildMonotoneTableWithBlack(const int32_t values[5], const uint8_t* source, uint8_t* destination);
// Kind 4.
void BuildSpotColorTable(const int32_t values[13], const uint8_t* source, uint8_t* destination);
// Kinds 5 and 7.
void ReplaceSectorHues(const int32_t values[12], const uint8_t* source, uint8_t* destination);
void ShiftSectorHues(const int32_t values[18], const uint8_t* source, uint8_t* destination);
// Kind 6.
void DropOutHueSectors(const int32_t values[8], const uint8_t* source, uint8_t* destination);
// Kind 8.
void ApplyChromaPreset(int32_t preset, const uint8_t* source, uint8_t* destination);
// Kinds 9 and 10.
void ScaleBlackInk(int32_t value0, int32_t value1, const uint8_t* source, uint8_t* destination);
void AdjustInksByLightness(const int32_t values[8], const uint8_t* source, uint8_t* destination);

}  // namespace tvra::uccm
