#include "page_image.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace driver {
namespace {

constexpr int32_t kMaxSide = 1 << 16;

// Reads the next header number, skipping blanks and comments.
bool ReadHeaderNumber(const std::vector<uint8_t>& file, size_t& at, int32_t& value) {
    while (at < file.size()) {
        if (file[at] == '#') {
            while (at < file.size() && file[at] != '\n') ++at;
        } else if (std::isspace(file[at])) {
            ++at;
        } else {
            break;
        }
    }
    int64_t number = 0;
    const size_t start = at;
    while (at < file.size() && std::isdigit(file[at]) && number <= kMaxSide) {
        number = number * 10 + (file[at] - '0');
        ++at;
    }
    if (at == start || number > kMaxSide) return false;
    value = static_cast<int32_t>(number);
    return true;
}

}  // namespace

std::optional<PageImage> ReadPnm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (file.size() < 2 || file[0] != 'P' || (file[1] != '5' && file[1] != '6')) return std::nullopt;
    PageImage image;
    image.channels = file[1] == '5' ? 1 : 3;
    size_t at = 2;
    int32_t maxValue = 0;
    if (!ReadHeaderNumber(file, at, image.width) || !ReadHeaderNumber(file, at, image.height) ||
        !ReadHeaderNumber(file, at, maxValue)) {
        return std::nullopt;
    }
    if (image.width <= 0 || image.height <= 0 || maxValue <= 0 || maxValue > 255) return std::nullopt;
    if (at >= file.size() || !std::isspace(file[at])) return std::nullopt;
    ++at;  // the single blank before the pixels
    const size_t bytes = static_cast<size_t>(image.width) * image.height * image.channels;
    if (file.size() - at < bytes) return std::nullopt;
    image.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                        file.begin() + static_cast<std::ptrdiff_t>(at + bytes));
    return image;
}

bool WritePnm(const std::string& path, int32_t width, int32_t height, int32_t channels,
              const uint8_t* pixels) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fprintf(out, "P%c\n%d %d\n255\n", channels == 1 ? '5' : '6', width, height);
    const size_t bytes = static_cast<size_t>(width) * height * channels;
    const bool written = std::fwrite(pixels, 1, bytes, out) == bytes;
    return std::fclose(out) == 0 && written;
}

PageImage MakeSamplePage(int32_t width, int32_t height, int32_t channels) {
    PageImage image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.assign(static_cast<size_t>(width) * height * channels, 0xFF);
    static const uint8_t kPatches[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                           {0, 255, 255}, {255, 0, 255}, {0, 0, 0}};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t rgb[3] = {255, 255, 255};
            if (y < height / 4) {
                // Gradients: red to green across, darker downwards.
                rgb[0] = static_cast<uint8_t>(255 - 255 * x / width);
                rgb[1] = static_cast<uint8_t>(255 * x / width);
                rgb[2] = static_cast<uint8_t>(255 - 255 * y / (height / 4 + 1));
            } else if (y < height / 2) {
                const uint8_t level = static_cast<uint8_t>(255 * x / width);
                rgb[0] = rgb[1] = rgb[2] = level;
            } else if (y < 3 * height / 4) {
                const uint8_t* patch = kPatches[(6 * x / width) % 6];
                rgb[0] = patch[0];
                rgb[1] = patch[1];
                rgb[2] = patch[2];
            } else if (x % 32 == 0 || y % 32 == 0) {
                rgb[0] = rgb[1] = rgb[2] = 0;  // the grid
            }
            uint8_t* pixel = image.pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
            if (channels == 1) {
                pixel[0] = static_cast<uint8_t>((rgb[0] * 30 + rgb[1] * 59 + rgb[2] * 11) / 100);
            } else {
                pixel[0] = rgb[0];
                pixel[1] = rgb[1];
                pixel[2] = rgb[2];
            }
        }
    }
    return image;
}

}  // namespace driver
