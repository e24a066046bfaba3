// The page the driver stand-in sends: read from a binary PGM or PPM file,
// or generated, and written back the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace driver {

struct PageImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;  // 1 gray, 3 RGB
    // Rows top to bottom, channels interleaved: of a page made in memory,
    std::vector<uint8_t> pixels;
    // or of a page file mapped read-only (null for a page made in memory).
    std::shared_ptr<const uint8_t> mappedPixels;

    const uint8_t* Pixels() const { return mappedPixels ? mappedPixels.get() : pixels.data(); }
    const uint8_t* Row(int32_t y) const {
        return Pixels() + static_cast<size_t>(y) * width * channels;
    }
};

// A binary PGM (P5) or PPM (P6) of at most 255 levels, its pixels mapped
// from the file; empty when the file cannot be read or is not one.
std::optional<PageImage> ReadPnm(const std::string& path);

// Writes rows of 1 (P5) or 3 (P6) bytes per pixel; false on failure.
bool WritePnm(const std::string& path, int32_t width, int32_t height, int32_t channels,
              const uint8_t* pixels);

// The `width` x `height` part of the page from pixel (`left`, `top`) at one
// pixel per `step` x `step` block, each pixel the mean of its block (of the
// part inside the area at the right and bottom edges); empty when the area
// is empty or not inside the page.
PageImage ReducePage(const PageImage& page, int32_t step, int32_t left, int32_t top, int32_t width,
                     int32_t height);

// A test page: gradients, a grid and solid patches on white.
PageImage MakeSamplePage(int32_t width, int32_t height, int32_t channels);

}  // namespace driver
