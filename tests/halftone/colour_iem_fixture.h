// A small chunky C, M, Y, K picture with an object plane, built in code, and
// the neighbourhood of one of its pixels; and edge-enhancement tables with
// the values of the built-in colour table.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "halftone/colour_iem_records.h"

namespace tvra::testing {

class ColourPicture {
public:
    static constexpr int kWidth = 9;
    static constexpr int kHeight = 9;
    static constexpr int kCx = 4;  // the pixel in work
    static constexpr int kCy = 4;

    ColourPicture() : levels_(kWidth * kHeight * 4, 255), objects_(kWidth * kHeight, 0) {}

    // Fills every pixel.
    void Fill(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
        for (int yy = 0; yy < kHeight; ++yy)
            for (int xx = 0; xx < kWidth; ++xx) Set(xx - kCx, yy - kCy, c, m, y, k);
    }
    // Sets the pixel at (dx, dy) from the pixel in work.
    void Set(int dx, int dy, uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
        uint8_t* pixel = &levels_[((kCy + dy) * kWidth + kCx + dx) * 4];
        pixel[0] = c;
        pixel[1] = m;
        pixel[2] = y;
        pixel[3] = k;
    }
    void SetLevel(int dx, int dy, int p, uint8_t level) {
        levels_[((kCy + dy) * kWidth + kCx + dx) * 4 + p] = level;
    }
    // A column (dx) of one colorant, every line.
    void SetColumn(int dx, int p, uint8_t level) {
        for (int dy = -kCy; dy < kHeight - kCy; ++dy) SetLevel(dx, dy, p, level);
    }
    void SetObject(int dx, int dy, uint8_t object) { objects_[(kCy + dy) * kWidth + kCx + dx] = object; }

    IemNeighbourhood Neighbourhood() const {
        IemNeighbourhood n;
        n.x = kCx;
        n.byteOffset = 4 * kCx;
        for (int i = 0; i < kIemWindowLines; ++i) {
            const int line = kCy - kIemReach + i;
            n.lines[i] = &levels_[line * kWidth * 4];
            n.objectLines[i] = &objects_[line * kWidth];
        }
        return n;
    }
    // A state as the kernels start it for the pixel in work.
    IemPixelState State() const {
        IemPixelState s;
        std::memset(&s, 0, sizeof s);
        std::memcpy(s.centre, &levels_[(kCy * kWidth + kCx) * 4], 4);
        std::memcpy(s.out, s.centre, 4);
        return s;
    }

private:
    std::vector<uint8_t> levels_;
    std::vector<uint8_t> objects_;
};

// Table 1 with the bytes of the built-in colour table, identity curves;
// table 3 and 4 zero.
class ColourTables {
public:
    ColourTables() : t1_(9340, 0), t3_(65536, 0), t4_(1565, 0) {
        const std::pair<int, uint8_t> bytes[] = {
            {0, 16},    {1, 16},   {2, 1},    {3, 0},    {5, 20},   {6, 30},   {7, 40},
            {8, 0},     {9, 100},  {10, 100}, {12, 0},   {13, 150}, {14, 150}, {17, 100},
            {18, 100},  {19, 100}, {21, 50},  {22, 50},  {23, 50},  {25, 80},  {26, 80},
            {27, 80},   {29, 150}, {30, 150}, {31, 150}, {32, 2},   {33, 2},   {34, 1},
            {36, 50},   {37, 50},  {38, 20},  {40, 20},  {41, 20},  {42, 20},  {48, 1},
            {52, 1},    {53, 170}, {54, 96},  {55, 5},   {56, 40},  {57, 50},  {58, 32},
            {59, 32},   {60, 0xFF}, {61, 0x3A}, {62, 0x3A}, {63, 0x3A}, {64, 100}, {65, 150},
            {66, 200},  {67, 200}, {68, 100}, {69, 100}, {70, 200}, {71, 200}, {72, 200},
            {73, 200},  {74, 200}, {75, 200}, {76, 100}, {77, 100}, {78, 200}, {79, 200},
        };
        for (const auto& [offset, value] : bytes) t1_[offset] = value;
        for (int curve = 0; curve < 36; ++curve)
            for (int i = 0; i < 256; ++i) t1_[124 + 256 * curve + i] = static_cast<uint8_t>(i);
        for (int map = 0; map < 6; ++map)
            for (int i = 0; i < 256; ++i) t4_[29 + 256 * map + i] = static_cast<uint8_t>(i);
    }
    uint8_t& t1(int offset) { return t1_[offset]; }
    uint8_t& t3(int offset) { return t3_[offset]; }
    uint8_t& t4(int offset) { return t4_[offset]; }
    ColourIemTables View() const { return {t1_.data(), t3_.data(), t4_.data()}; }

private:
    std::vector<uint8_t> t1_, t3_, t4_;
};

}  // namespace tvra::testing
