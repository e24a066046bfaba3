// libjpeg as judge of our JPEG images and as the reference encoder at the
// same tables, plus the PSNR that compares a decoded image with its source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvra::testing {

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int components = 0;
    int warnings = 0;
    std::vector<uint8_t> pixels;  // packed, gray or R G B
};

// Nullopt when libjpeg gives up on the stream.
std::optional<DecodedJpeg> DecodeWithLibjpeg(const std::vector<uint8_t>& jpeg);

// libjpeg-turbo's own encoder on packed gray or RGB pixels with our tables of
// `tableSet`, the luminance sampled 2x2 when `subsampled`, and a restart
// marker every `restartRows` MCU rows (0: none).
std::vector<uint8_t> EncodeWithLibjpeg(const std::vector<uint8_t>& pixels, int width, int height,
                                       int components, int tableSet, bool subsampled, int restartRows = 0);

// PSNR in dB of `decoded` against `source` (equal sizes).
double Psnr(const std::vector<uint8_t>& source, const std::vector<uint8_t>& decoded);

// The size djpeg reports for the image ("P5/P6 width height"), or empty when
// djpeg failed or wrote warnings.
std::string DjpegHeader(const std::vector<uint8_t>& jpeg, const std::string& name);

}  // namespace tvra::testing
