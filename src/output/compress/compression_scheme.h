// The band compression schemes that filters configure and that a compressor
// reports as the one it ran, and the numbered compressor parameters.
#pragma once

#include <cstdint>

namespace tvra {

enum CompressionScheme : int32_t {
    kSchemeBlank = 0,              // an empty band: nothing written
    kSchemeUncompressed = 10,      // the band's bytes as they are
    kSchemeBitRunInverted = 13,
    kSchemePackBitsExt = 14,
    kSchemeLZOffsets = 17,         // LZ with 64 copy distances per band
    kSchemeLZW12 = 18,             // LZW, fixed 12-bit codes
    kSchemeJBIG = 19,
    kSchemeJPEG = 22,
    kSchemeEncCore = 23,
    kSchemeJBIGAT = 24,
    kSchemeBitRun = 70,
    kSchemePackBitsLine = 71,
    kSchemePackBitsPadded = 80,
    kSchemeDeltaRow = 81,
    kSchemeAutoLZ = 100,           // 18 or 17, by resolution and preference
    kSchemeAutoExtOrInvRun = 101,
    kSchemeAutoExtOrRun = 102,
    kSchemeAutoLineOrRun = 103,
    kSchemeJPEGDocument = 200,
};

// Returned by ICompressor::Compress in place of a scheme when the band could
// not be coded at all (bad geometry, or buffers that could not be allocated);
// the output is then empty and the caller must not write a record from it.
inline constexpr int32_t kCompressFailed = -1;

enum CompressorParam : int32_t {
    kParamBandHeight = 1,
    kParamBandNumber = 2,
    kParamBandCount = 3,
    kParamResolution = 4,
    kParamPreferLzw = 5,
    kParamJbigNoTypicalPrediction = 6,
    kParamJbigAtOffset = 7,
    kParamJpegQuality = 8,
};

}  // namespace tvra
