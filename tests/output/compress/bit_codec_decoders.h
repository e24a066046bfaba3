// Decoders of the run-length band formats, written from their formats
// alone: bit-run tokens, extended PackBits lines, delta rows and PackBits
// with fill. Each returns the band the encoder was given, or nothing when
// the stream is malformed (tokens reaching outside the band, bad lengths,
// bytes left over other than the zero padding).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tvra::testing {

// Runs of 1 bits on a zero band; complemented at the end for scheme 13.
std::optional<std::vector<uint8_t>> DecodeBitRuns(const std::vector<uint8_t>& stream,
                                                  int32_t bytesPerLine, int32_t lines,
                                                  bool complemented);

std::optional<std::vector<uint8_t>> DecodePackBitsExtLines(const std::vector<uint8_t>& stream,
                                                           int32_t bytesPerLine, int32_t lines);

// Rows against `seed` (rowBytes bytes, zeros when empty).
std::optional<std::vector<uint8_t>> DecodeDeltaRows(const std::vector<uint8_t>& stream,
                                                    int32_t rowBytes, int32_t rows,
                                                    std::vector<uint8_t> seed = {});

// The whole decoded length, fill included (a multiple of 4).
std::optional<std::vector<uint8_t>> DecodePackBitsPadded(const std::vector<uint8_t>& stream);

// libtiff's PackBits decoder over the stream as the one strip of a 1-bit
// TIFF of `lines` lines of `bytesPerLine` bytes.
std::optional<std::vector<uint8_t>> DecodePackBitsWithTiff(const std::vector<uint8_t>& stream,
                                                           int32_t bytesPerLine, int32_t lines);

}  // namespace tvra::testing
