/*
 * Turns a format id into byte positions through a fixed table with one case for each id.
 */
#include "colour/pixel_layout.h"

namespace tvra {

int32_t GetPixelLayout(int32_t format, PixelLayout& out) {
    switch (format) {
        case 20: out = {3, 0, 0, -1}; return 1;  // RGB24
        case 21: out = {3, 0, 1, -1}; return 1;  // BGR24
        case 22: out = {4, 0, 1, 3}; return 1;   // BGRO32
        // The fourth byte counts in the pixel step but is not reported, so extraIndex stays -1.
        case 23: out = {4, 0, 1, -1}; return 1;  // BGRA32
        case 24: out = {4, 0, 0, 3}; return 1;   // RGBO32
        case 25: out = {4, 0, 0, -1}; return 1;  // RGBA32
        case 26: out = {4, 1, 0, 0}; return 1;   // ORGB32
        case 27: out = {4, 1, 0, -1}; return 1;  // ARGB32
        // Here the extra byte leads: RuntimeLayout turns this entry into extra 0, blue 1, green 2,
        // red 3.
        case 28: out = {4, 1, 1, 0}; return 1;   // OBGR32
        case 29: out = {4, 1, 1, -1}; return 1;  // ABGR32
        case 85: out = {4, 0, 1, 3}; return 1;   // BGRE32
        case 86: out = {4, 0, 0, 3}; return 1;   // RGBE32
        case 87: out = {4, 1, 0, 0}; return 1;   // ERGB32
        case 88: out = {4, 1, 1, 0}; return 1;   // EBGR32
        default: return 0;
    }
}

}  // namespace tvra
