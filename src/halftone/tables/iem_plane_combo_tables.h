// The plane-combination tables of the colour edge enhancement: for the
// actions of the four colorants' pattern codes (low three bits each), what the
// trapping workers do with each colorant. Shared by the scalar and the SSE2
// colour edge enhancement.
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

inline constexpr int kIemPlaneComboEntries = 4096;

// Index of the actions of the codes of C, M, Y and K.
inline constexpr int IemPlaneComboIndex(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
    return (c & 7) * 512 + (m & 7) * 64 + (y & 7) * 8 + (k & 7);
}

// Action fields of an entry: 0 nothing, 1 trap, 2 correct or blend,
// 3 correct (IemPlaneComboTable1; in IemPlaneComboTable2 1 traps and 3 marks
// a reference, which the workers ignore).
inline constexpr uint8_t IemComboFieldC(uint16_t entry) { return (entry >> 6) & 3; }
inline constexpr uint8_t IemComboFieldM(uint16_t entry) { return (entry >> 4) & 3; }
inline constexpr uint8_t IemComboFieldY(uint16_t entry) { return (entry >> 2) & 3; }
inline constexpr uint8_t IemComboFieldK(uint16_t entry) { return entry & 3; }
// Bit 8. Table 1: the trap flags of C and M follow K's edge. Table 2: K is
// a light side that C or M complements (the K reference of the wide second
// correction).
inline constexpr bool IemComboTrapFlags(uint16_t entry) { return (entry & 0x100) != 0; }
// The trap set: C 1, M 2, Y 4 for the colorants whose field is 1.
inline constexpr uint8_t IemComboTrapSet(uint16_t entry) {
    return static_cast<uint8_t>((IemComboFieldC(entry) == 1 ? 1 : 0) |
                                (IemComboFieldM(entry) == 1 ? 2 : 0) |
                                (IemComboFieldY(entry) == 1 ? 4 : 0));
}

// Both tables are built at compile time from the rules in the source.
// Edge path, indexed by the distance-1 codes.
extern const std::array<uint16_t, kIemPlaneComboEntries> IemPlaneComboTable1;
// Trapping paths, indexed by the distance-2 or distance-3 codes.
extern const std::array<uint16_t, kIemPlaneComboEntries> IemPlaneComboTable2;

}  // namespace tvra
