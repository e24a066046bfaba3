// A small chunky C, M, Y, K picture with an object plane, built in code, and
// the neighbourhood of one of its pixels; and the built-in colour
// edge-enhancement tables.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "halftone/edge/colour_iem_records.h"
#include "halftone/tables/iem_tables.h"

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

// The built-in tables 1, 3 and 4 of the halftoning service, to be changed
// byte by byte.
class ColourTables {
public:
    ColourTables() {
        const auto built = std::make_unique<IemTables>();
        SetDefaultIemTables(built.get());
        t1_.assign(built->table1.begin(), built->table1.end());
        t3_.assign(built->table3.begin(), built->table3.end());
        t4_.assign(built->table4.begin(), built->table4.end());
    }
    uint8_t& t1(int offset) { return t1_[offset]; }
    uint8_t& t3(int offset) { return t3_[offset]; }
    uint8_t& t4(int offset) { return t4_[offset]; }
    ColourIemTables View() const { return {t1_.data(), t3_.data(), t4_.data()}; }

private:
    std::vector<uint8_t> t1_, t3_, t4_;
};

}  // namespace tvra::testing
