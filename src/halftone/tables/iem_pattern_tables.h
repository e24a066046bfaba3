// Constant tables of the edge enhancement, shared by the gray and the colour
// steps: the neighbour-difference classes that make a pattern index, the
// verification class of each pattern, the diagonal tables and the pattern
// code of each index.
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

// Patterns of the four direct neighbours: 27 x class(left) + 9 x class(right)
// + 3 x class(below) + class(above), each class 0 (lighter by 16 or more),
// 1 (similar) or 2 (darker by 24 or more).
inline constexpr int kIemPatternCount = 81;
inline constexpr int kIemFlatPattern = 40;  // all four neighbours similar
inline constexpr int kIemDiagonalPattern = 4;

// Weights of a neighbour direction in the pattern index.
enum IemDirection : int { kIemLeft = 0, kIemRight = 1, kIemBelow = 2, kIemAbove = 3 };

// The four weights (left, right, below, above) of each signed difference
// neighbour - centre, -255 to 255, at index difference + 255.
extern const std::array<std::array<uint8_t, 4>, 511> IemDifferenceClasses;

// The weights of a difference of two levels (-255 to 255).
inline const std::array<uint8_t, 4>& IemDifferenceClassTable(int difference) {
    return IemDifferenceClasses[static_cast<unsigned>(difference + 255)];
}

// The verification class 0 to 5 of a pattern index.
extern const std::array<uint8_t, kIemPatternCount> IemPatternClassTable;

// Tables 1 to 5, indexed by the diagonal number 8a + 4b + 2f + g.
extern const std::array<std::array<uint8_t, 16>, 5> IemDiagonalTables;

// The pattern code of each index: class in the high nibble, action in the
// low three bits.
extern const std::array<uint8_t, kIemPatternCount> IemPatternCodeTable;

// Pattern code classes.
inline constexpr uint8_t kIemClassDot = 0x10;
inline constexpr uint8_t kIemClassLeft = 0x20;
inline constexpr uint8_t kIemClassRight = 0x30;
inline constexpr uint8_t kIemClassAbove = 0x40;
inline constexpr uint8_t kIemClassBelow = 0x50;
inline constexpr uint8_t kIemClassRightBelow = 0x60;
inline constexpr uint8_t kIemClassLeftBelow = 0x70;
inline constexpr uint8_t kIemClassLeftAbove = 0x80;
inline constexpr uint8_t kIemClassRightAbove = 0x90;
inline constexpr uint8_t kIemClassLine = 0xA0;

inline constexpr uint8_t IemCodeClass(uint8_t code) { return code & 0xF0; }
inline constexpr uint8_t IemCodeAction(uint8_t code) { return code & 0x07; }
// Actions 0, 4 and 6 need no edge work.
inline constexpr bool IemActionIsEdge(uint8_t code) {
    const uint8_t action = IemCodeAction(code);
    return action != 0 && action != 4 && action != 6;
}

}  // namespace tvra
