// Runs the two LZ band coders into vectors sized as the compressor sizes its
// buffers, for the codec tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/compress/band_fixtures.h"

#include "output/compress/lz_band_format.h"
#include "output/compress/lz_offsets_codec.h"
#include "output/compress/lzw12_codec.h"

namespace tvra::testing {

struct BandShape {
    int32_t bytesPerLine;
    int32_t lines;
    size_t size() const { return static_cast<size_t>(bytesPerLine) * static_cast<size_t>(lines); }
};

struct BandCase {
    std::string name;
    BandShape shape;
    std::vector<uint8_t> band;
    bool compresses;  // must come out well below a quarter of the band size
};

// The bands both LZ coders must carry: noise, blank, solid, text-like,
// photo-like and halftoned planes, one-dimensional and tiny bands.
inline std::vector<BandCase> LzBandCases() {
    return {
        {"noise", {600, 128}, NoiseBand(600 * 128, 1), false},
        {"blank", {620, 128}, SolidBand(620 * 128, 0xFF), true},
        {"solid", {620, 128}, SolidBand(620 * 128, 0x00), true},
        {"text", {1200, 128}, TextLikeBand(1200, 128, 2), true},
        {"photo", {800, 64}, PhotoLikeBand(800, 64, 3), false},
        {"halftoned", {620, 128}, HalftonedBand(620, 128, 4), true},
        {"one line", {5000, 1}, HalftonedBand(5000, 1, 5), false},
        {"one byte per line", {1, 5000}, HalftonedBand(1, 5000, 6), false},
        {"small", {40, 20}, HalftonedBand(40, 20, 7), false},
        {"just over the window", {20, 52}, HalftonedBand(20, 52, 8), false},
        {"one byte", {1, 1}, {0x5A}, false},
        {"two bytes", {2, 1}, {0x00, 0xFF}, false},
        {"two lines of one byte", {1, 2}, {0x12, 0x12}, false},
        {"empty", {0, 5}, {}, false},
    };
}

inline std::vector<uint8_t> RunLzOffsets(const std::vector<uint8_t>& band, BandShape shape,
                                         int32_t level, LzTables& tables, bool withWork = true) {
    std::vector<uint8_t> output(static_cast<size_t>(LzOutputSize(band.size())));
    std::vector<uint8_t> work(withWork ? static_cast<size_t>(LzWorkSize(band.size())) : 0);
    const int32_t size =
        CompressLzOffsets(output.data(), static_cast<int64_t>(output.size()), shape.bytesPerLine,
                          band.data(), shape.lines, withWork ? work.data() : nullptr,
                          static_cast<int64_t>(work.size()), level, tables);
    output.resize(size < 0 ? 0 : static_cast<size_t>(size));
    return output;
}

inline std::vector<uint8_t> RunLzw12(const std::vector<uint8_t>& band, BandShape shape,
                                     bool withWork = true) {
    std::vector<uint8_t> output(static_cast<size_t>(LzOutputSize(band.size())));
    // new[] gives the work area the alignment the compressor's buffer has.
    const size_t workSize = withWork ? static_cast<size_t>(LzWorkSize(band.size())) : 0;
    std::unique_ptr<uint8_t[]> work(withWork ? new uint8_t[workSize] : nullptr);
    const int32_t size = CompressLzw12(work.get(), static_cast<int64_t>(workSize), shape.bytesPerLine,
                                       output.data(), static_cast<int64_t>(output.size()),
                                       band.data(), shape.lines);
    output.resize(size < 0 ? 0 : static_cast<size_t>(size));
    return output;
}

}  // namespace tvra::testing
