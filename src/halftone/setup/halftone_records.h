// The records a band slot hands to a kernel: the settings of the set-up with
// the band's first page line, and the set of screens with their column
// indices and the band's object plane.
#pragma once

#include <array>
#include <cstdint>

#include "halftone/screens/prepared_screen.h"

namespace tvra {

// Edge-enhancement methods. Method 3 runs only in the doubled-size kernels.
enum IemMethod : int32_t {
    kIemScreenOnly = 0,
    kIemMethod1 = 1,
    kIemMethod2 = 2,
    kIemMethod3 = 3,
};

struct HalftoneSettings {
    int32_t firstLine = 0;        // page line of the band's first line
    int32_t resolutionClass = 0;  // 1 600 dpi, 2 1200, 3 300, 0 other
    int32_t iemMethod = 0;
    int32_t trapping = 0;         // 0 off, 1 minimum, 2 medium, 3 maximum
    int32_t edgeEnhance = 0;      // 0 off, 1 normal, 2 maximum
    int32_t patternOpt = 0;       // 0 off, 1 on
    int32_t remapEnable = 0;      // byte 0 of edge-enhancement table 4
    int32_t iemParam0 = 0;        // byte 0 of the edge-enhancement parameters
};

// Screen indices: 2c default and 2c + 1 alternate screen of colorant c.
enum ScreenColorant : int32_t { kScreenK = 0, kScreenC = 1, kScreenM = 2, kScreenY = 3 };
inline constexpr int kScreenCount = 8;
inline constexpr int DefaultScreenIndex(int colorant) { return 2 * colorant; }
inline constexpr int AlternateScreenIndex(int colorant) { return 2 * colorant + 1; }

struct ScreenSet {
    std::array<const PreparedScreen*, kScreenCount> screens{};
    std::array<const uint16_t*, kScreenCount> columns{};
    // Object byte of the first pixel of the band's first line; null for
    // formats without an object plane.
    const uint8_t* objectPlane = nullptr;
};

}  // namespace tvra
