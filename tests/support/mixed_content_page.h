// An RGB page of mixed content as an office page holds it, made with integer
// arithmetic only so that every build draws the same bytes: white margins, a
// photo-like area (smooth colour gradients with fine grain), lines of
// glyph-like black text, and business graphics (solid colour bars, thin
// rules, a ring and colour text on a tint).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvra::testing {

class MixedContentPage {
public:
    MixedContentPage(int32_t width, int32_t height) : width_(width), height_(height) {
        // Smaller pages would leave the chart without bars.
        if (width < kMinimumSide || height < kMinimumSide) {
            width_ = height_ = 0;
            return;
        }
        pixels_.resize(static_cast<size_t>(width_) * height_ * 3);
        for (int32_t y = 0; y < height_; ++y) {
            uint8_t* row = pixels_.data() + static_cast<size_t>(y) * width_ * 3;
            for (int32_t x = 0; x < width_; ++x) Pixel(x, y, row + static_cast<size_t>(x) * 3);
        }
    }

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Rows top to bottom, 3 bytes (R, G, B) a pixel, no padding.
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    const uint8_t* Row(int32_t y) const { return pixels_.data() + static_cast<size_t>(y) * width_ * 3; }

    static constexpr int32_t kMinimumSide = 64;

private:
    static uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

    static void Set(uint8_t* rgb, int32_t r, int32_t g, int32_t b) {
        rgb[0] = Clamp(r);
        rgb[1] = Clamp(g);
        rgb[2] = Clamp(b);
    }

    // A few levels of grain that differ from pixel to pixel.
    static int32_t Grain(int32_t x, int32_t y) {
        const uint32_t h = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u + 0x9E37u);
        return static_cast<int32_t>((h >> 27) & 15u) - 8;
    }

    // Glyph-like strokes: cells of 0.6 by 1 em with vertical stems, a bar and
    // gaps between words.
    static bool Glyph(int32_t x, int32_t y, int32_t em) {
        const int32_t cellWidth = em * 6 / 10;
        const int32_t cell = x / cellWidth;
        const int32_t cx = x % cellWidth;
        if (cell % 7 == 6) return false;  // space between words
        const uint32_t shape = (static_cast<uint32_t>(cell) * 2246822519u) >> 28;
        const int32_t stroke = em / 10 + 1;
        const bool left = cx < stroke;
        const bool right = (shape & 1u) != 0 && cx >= cellWidth - 2 * stroke && cx < cellWidth - stroke;
        const bool top = (shape & 2u) != 0 && y < stroke;
        const bool middle = (shape & 4u) != 0 && y >= em / 2 - stroke / 2 && y < em / 2 + stroke / 2 + 1;
        const bool bottom = (shape & 8u) != 0 && y >= em - stroke;
        return cx < cellWidth - stroke && (left || right || top || middle || bottom);
    }

    void Pixel(int32_t x, int32_t y, uint8_t* rgb) const {
        const int32_t margin = std::min(width_, height_) / 25;
        if (x < margin || x >= width_ - margin || y < margin || y >= height_ - margin) {
            Set(rgb, 255, 255, 255);
            return;
        }
        const int32_t u = x - margin;
        const int32_t v = y - margin;
        const int32_t innerWidth = width_ - 2 * margin;
        const int32_t innerHeight = height_ - 2 * margin;
        const int32_t section = v * 10 / innerHeight;  // tenths of the printable height
        if (section >= 1 && section <= 4) {
            Photo(u, v, innerWidth, innerHeight, rgb);
        } else if (section >= 6 && section <= 7) {
            Graphics(u, v - innerHeight * 6 / 10, innerWidth, innerHeight / 5, rgb);
        } else {
            Text(u, v, innerWidth, rgb);
        }
    }

    static void Photo(int32_t u, int32_t v, int32_t w, int32_t h, uint8_t* rgb) {
        const int32_t g = Grain(u, v);
        const int32_t fx = u * 256 / w;
        const int32_t fy = v * 256 / h;
        // A sky-like blue over warm tones, a dark object and skin-like hues.
        const int32_t ring = ((fx - 170) * (fx - 170) + (fy - 150) * (fy - 150)) / 64;
        if (ring < 40) {
            Set(rgb, 40 + ring + g, 30 + ring / 2 + g, 25 + g);
            return;
        }
        Set(rgb, 60 + fx * 3 / 4 + g, 90 + (fy * 2 / 3) - fx / 5 + g, 230 - fy * 3 / 4 + g);
    }

    static void Text(int32_t u, int32_t v, int32_t w, uint8_t* rgb) {
        const int32_t em = 50;  // about 6 pt at 600 dpi
        const int32_t line = v / (em * 3 / 2);
        const int32_t inLine = v % (em * 3 / 2);
        const int32_t lineEnd = w - (line % 5 == 4 ? w / 3 : 0);  // short last lines of paragraphs
        const bool ink = inLine < em && u < lineEnd && Glyph(u, inLine, em);
        Set(rgb, ink ? 0 : 255, ink ? 0 : 255, ink ? 0 : 255);
    }

    static void Graphics(int32_t u, int32_t v, int32_t w, int32_t h, uint8_t* rgb) {
        // Bars of a chart on the left half, a ring and colour text on a tint on the right.
        if (u < w / 2) {
            const int32_t bar = u / (w / 16);
            const int32_t top = h - h * ((bar * 37) % 9 + 1) / 10;
            const bool rule = v % (h / 5) < 3;
            if (u % (w / 16) < w / 64 || v < top) {
                Set(rgb, rule ? 120 : 255, rule ? 120 : 255, rule ? 120 : 255);
                return;
            }
            static constexpr uint8_t kBars[4][3] = {{230, 30, 40}, {20, 120, 200}, {250, 200, 0}, {40, 160, 70}};
            const uint8_t* c = kBars[bar % 4];
            Set(rgb, c[0], c[1], c[2]);
            return;
        }
        const int32_t cx = u - w * 3 / 4;
        const int32_t cy = v - h / 2;
        const int64_t r2 = int64_t{cx} * cx + int64_t{cy} * cy;
        const int64_t outer = int64_t{h} * h * 16 / 100;
        const int64_t inner = int64_t{h} * h * 9 / 100;
        if (r2 < outer && r2 >= inner) {
            Set(rgb, 120, 40, 160);
        } else if (Glyph(u, v % 40, 40) && v % 80 < 40) {
            Set(rgb, 200, 20, 20);
        } else {
            Set(rgb, 235, 240, 250);
        }
    }

    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> pixels_;
};

}  // namespace tvra::testing
