// The description of one conversion: formats, page height, colour and
// halftoning choices and resolution read from the conversion string, the
// values derived from them, a part that the services fill while they set
// themselves up, and the two pointers handed on from the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tvra {

class CStringDecoder;
struct RawSourceInfo;

// Directory indices (index + 1) of the colour-table entries that the
// services read during set-up.
struct CtsUsageRecord {
    static constexpr int kCapacity = 48;
    std::array<uint16_t, kCapacity> entries{};
    int32_t count = 0;

    bool operator==(const CtsUsageRecord&) const = default;
};

struct ConversionOptions {
    // Read from the conversion string or derived from it.
    int32_t inputFormat = 0;
    int32_t outputFormat = 0;
    int32_t sourceHeight = 0;
    int32_t conversionMode = 0;
    int32_t rgbColor = 0;
    int32_t quality = 0;
    int32_t paperType = 0;
    int32_t epEnv = 0;
    int32_t duplex = 0;
    int32_t curlMode = 0;
    int32_t darkenText = 0;
    int32_t halftoneLpi = 0;
    int32_t renderLine = 0;
    int32_t brightness = 0;
    int32_t contrast = 0;
    int32_t saturation = 0;
    int32_t rcBalance = 0;
    int32_t gmBalance = 0;
    int32_t byBalance = 0;
    int32_t resolution = 0;
    int32_t blackOpt = 0;
    int32_t tonerSave = 0;
    int32_t saveMode = 0;
    int32_t docType = 0;
    int32_t srcXRes = 0;
    int32_t srcYRes = 0;
    int32_t resolutionClass = 0;
    int32_t xDpi = 0;
    int32_t yDpi = 0;
    int32_t outputPlanes = 0;
    int32_t outputBitsPerPixel = 0;

    // Filled by the services during set-up (in the service manager's copy).
    CtsUsageRecord tableUsage;
    // Halftoning's trapping, edge-enhancement and pattern options for the job
    // comment; byte 3 stays 0.
    std::array<uint8_t, 4> jobInfo{};

    // The caller's colour-table memory image (used only within its size) and
    // the handle's raw-source description.
    const uint8_t* externalTable = nullptr;
    size_t externalTableSize = 0;
    const RawSourceInfo* rawSource = nullptr;

    bool operator==(const ConversionOptions&) const = default;

    // The options without their run-time part (table usage and job info).
    bool SameConversion(const ConversionOptions& other) const;
    void ClearRunTimePart();
};

// Rebuilds the block from zero out of the decoder's string. 0 when either
// argument is null (then nothing is written).
int32_t ParseConversionOptions(const CStringDecoder* decoder, ConversionOptions* options);

// The resolution code derived from the device resolution, the output format
// and the pseudo mode when the string gives none; 0 for pairs without code.
int32_t DeriveResolution(int32_t xRes, int32_t yRes, int32_t outputFormat, int32_t pseudoMode);

}  // namespace tvra
