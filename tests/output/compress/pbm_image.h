// Reads a binary PBM (P4): width, height and the raster, 1 = black. Shared
// by the JBIG judges and the compression benchmark.
#pragma once

#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

namespace tvra::testing {

struct PbmImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> raster;  // (width + 7) / 8 bytes a line
};

inline std::optional<PbmImage> ParsePbm(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] != '4') return std::nullopt;
    size_t at = 2;
    uint32_t numbers[2] = {0, 0};
    for (uint32_t& number : numbers) {
        while (at < bytes.size() && std::isspace(bytes[at])) ++at;
        while (at < bytes.size() && std::isdigit(bytes[at])) number = number * 10 + static_cast<uint32_t>(bytes[at++] - '0');
    }
    ++at;  // the one whitespace byte before the raster
    PbmImage image{numbers[0], numbers[1], {}};
    const size_t size = size_t{(image.width + 7) / 8} * image.height;
    if (at > bytes.size() || bytes.size() - at != size) return std::nullopt;
    image.raster.assign(bytes.begin() + static_cast<long>(at), bytes.end());
    return image;
}

}  // namespace tvra::testing
