// The records that the scalar colour edge-enhancement kernels fill per line
// and per pixel and hand to every per-pixel step, and the reads of levels,
// object codes and darkness around the pixel in work.
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

// Colorants in the order of a chunky pixel.
inline constexpr int kC = 0;
inline constexpr int kM = 1;
inline constexpr int kY = 2;
inline constexpr int kK = 3;

// How dark a pixel is, 0 to 476, larger is darker; each term truncated by
// itself.
inline int IemDarkness(int c, int m, int y, int k) {
    return ((255 - k) * 3 >> 2) + ((255 - y) >> 3) + ((255 - c) >> 1) + ((255 - m) >> 1);
}

// The neighbourhood reach of the steps: three pixels and three lines.
inline constexpr int kIemReach = 3;
inline constexpr int kIemWindowLines = 2 * kIemReach + 1;

// Lines y - 3 .. y + 3 around the line in work, read through the bordered
// view of the band (bordered_view.h): every line holds three pixels beyond
// both of its ends, so that every read the steps make stays inside a buffer.
struct IemNeighbourhood {
    int32_t x = 0;           // the pixel in work
    int32_t byteOffset = 0;  // 4 x x
    std::array<const uint8_t*, kIemWindowLines> lines{};        // chunky C, M, Y, K
    std::array<const uint8_t*, kIemWindowLines> objectLines{};  // object plane, or null

    // The level of colorant p at (x + dx, y + dy), as read from the input.
    uint8_t Level(int dx, int dy, int p) const {
        return lines[kIemReach + dy][byteOffset + 4 * dx + p];
    }
    const uint8_t* Pixel(int dx, int dy) const {
        return lines[kIemReach + dy] + byteOffset + 4 * dx;
    }
    // The object code (object byte OR 0xC0) at (x + dx, y + dy).
    uint8_t ObjectCode(int dx, int dy) const {
        return objectLines[kIemReach + dy][x + dx] | 0xC0;
    }
    // 0 to 476, larger is darker.
    int Darkness(int dx, int dy) const {
        const uint8_t* pixel = Pixel(dx, dy);
        return IemDarkness(pixel[kC], pixel[kM], pixel[kY], pixel[kK]);
    }
};

// The object code of a pixel as the steps of a family see it: read from the
// object plane with one, or the code of an object type without special
// treatment without one, which leaves out every test by object type.
inline constexpr uint8_t kPlainObjectCode = 0xC0;
template <bool kObject, typename Neighbourhood>
inline uint8_t ObjectCodeAt(const Neighbourhood& n, int dx, int dy) {
    if constexpr (kObject) {
        return n.ObjectCode(dx, dy);
    } else {
        return kPlainObjectCode;
    }
}

// Object codes with rules of their own.
inline constexpr uint8_t kObjectCodeSpecialNeighbour = 0xF7;  // corrected with its own factors
inline constexpr uint8_t kObjectCodeSecondNeighbour = 0xDB;   // likewise
inline constexpr uint8_t kObjectCodeNeverCorrected = 0xFD;
inline constexpr uint8_t kObjectCodeNeverCorrected2 = 0xEB;
inline constexpr uint8_t kObjectCodeOptional = 0xFE;  // not corrected when t1[kT1KeepOptional] is 1
inline constexpr uint8_t kObjectCodeAlternate = 0xFB;

// Per-pixel state, each array indexed by colorant C, M, Y, K (the trap
// fields by C and M).
struct IemPixelState {
    uint8_t flags[4];     // non-zero: the kernel's own smoothing leaves the colorant alone
    uint8_t codes[4];     // distance-1 pattern codes
    uint8_t codes2[4];    // distance-2 pattern codes
    uint8_t codes3[4];    // distance-3 pattern codes
    uint8_t active[4];    // 1 where the code asks for edge work
    uint8_t centre[4];    // the pixel's input levels
    uint8_t out[4];       // the levels that are screened
    uint8_t marks[4];     // 0 untouched, 1 trapped, 2 blended, 3 corrected
    uint8_t screen[4];    // 1: the alternate screen
    uint8_t trapValue[2];
    uint8_t trapFlag[2];  // 1: trapValue holds an edge difference
};

// The planes set of the active colorants: C 1, M 2, Y 4, K 8.
inline uint8_t ActiveSet(const IemPixelState& s) {
    return static_cast<uint8_t>(s.active[kC] | s.active[kM] << 1 | s.active[kY] << 2 |
                                s.active[kK] << 3);
}

// The service's edge-enhancement tables the colour steps read: table 1
// (9,340 bytes), table 3 (65,536) and table 4 (1,565).
struct ColourIemTables {
    const uint8_t* t1 = nullptr;
    const uint8_t* t3 = nullptr;
    const uint8_t* t4 = nullptr;
};

// The edge-enhancement level as the tables are indexed by it: 127 counts as 1.
inline int IemLevel(int e) { return e == 127 ? 1 : e; }

// Mean rounded up.
inline int Avg(int a, int b) { return (a + b + 1) >> 1; }

// The bit of a pattern class 0x20 .. 0x90 in the class-bit bytes of table 1.
inline uint8_t IemClassBit(uint8_t codeClass) {
    return static_cast<uint8_t>(1u << ((codeClass >> 4) - 2));
}

}  // namespace tvra
