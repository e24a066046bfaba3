// EncCore, the lossless coder of compression scheme 23: a band of 8-bit
// samples, one to four components a pixel, becomes one stream per component
// plane. A plane's stream: a stream start code, a header segment, one data
// segment with the plane as one unit of blocks, and an end code; each
// segment starts with 00 00 01 xx and a 32-bit length.
//
// One encoding covers one band: a zero state, EncCoreSetFormat,
// EncCoreSetUnit, the source, EncCoreEncode (which allocates and frees what
// it needs), and the state is dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "output/compress/enccore/enccore_bit_writer.h"

namespace tvra {

inline constexpr int32_t kEncCoreMaxPlanes = 4;
inline constexpr uint32_t kEncCoreBlockSize = 128;

// The memory an encoding asks for; tests put failing ones in.
using EncCoreAllocator = void* (*)(size_t bytes);
using EncCoreDeallocator = void (*)(void* block);

struct EncCorePlaneCoder;

struct EncCoreState {
    uint32_t width = 0;
    uint32_t lines = 0;
    uint32_t unitSize = 0;   // samples a unit: the whole plane here
    uint32_t unitIndex = 0;
    // Coding parameters, set by EncCoreSetUnit.
    uint32_t sequenceNumber = 0;
    uint32_t checkFlag = 0;
    uint32_t profileValue = 0;
    uint32_t blockSize = 0;
    uint32_t repeatCodeVariant = 0;
    uint32_t predictionModes = 0;
    uint32_t codeTables = 0;
    uint32_t runPatternSet = 0;
    uint32_t runLengthCode = 0;
    uint32_t paletteFlag = 0;
    uint32_t reservedValue = 0;
    uint32_t rawBias = 0;
    uint32_t secondValue = 0;
    std::array<uint32_t, kEncCoreMaxPlanes> planeOutputSizes{};  // bytes: the result
    uint32_t formatCode = 0;
    uint32_t planeCount = 0;
    uint32_t residualMode = 0;
    uint32_t extensionCount = 0;
    uint32_t extensionWord = 0;
    uint32_t samplesPerPlane = 0;
    uint32_t unitCount = 0;
    EncCorePlaneCoder* coders = nullptr;
    BitstreamBuffer* streams = nullptr;
    uint16_t* writeBuffer = nullptr;  // the tokens of the block being coded (2 x 128)
    // Plane p of pixel k at byte (k / width) x source stride + (k mod width)
    // x planes + p; the stride is width x planes unless set otherwise.
    const uint8_t* source = nullptr;
    size_t sourceStride = 0;
    EncCoreAllocator allocate = nullptr;      // null: operator new
    EncCoreDeallocator deallocate = nullptr;  // must match allocate
};

// Per-plane coder state (the block coder's).
struct EncCorePlaneCoder {
    uint8_t* blockBuffer = nullptr;  // the previous block's samples
    uint8_t same = 0;
    uint64_t costLanes = 0;
    uint32_t runOverhead = 0;
    uint32_t blockKind = 0;  // 0 predictive, 2 raw
    uint32_t repeatOpen = 0;
    uint32_t repeatCount = 0;
    uint32_t mode = 0;
    uint32_t tableIndex = 0;
    uint32_t previousMode = 0;
    uint32_t previousTableIndex = 0;
    uint8_t lastSample = 0;
};

enum EncCoreResult : int32_t {
    kEncCoreOk = 0,
    kEncCoreNoCoderMemory = 1,
    kEncCoreNoBitstreamMemory = 2,
    kEncCoreNoWriteBufferMemory = 3,
    kEncCoreNoBlockMemory = 4,
    kEncCoreBadSetUp = 5,     // no samples, or a format without planes
    kEncCoreOutputFull = 6,   // a plane's stream would pass its buffer
};

// The format code of a band of `bytesPerPixel` bytes a pixel (1 to 4; 0 for
// lines holding fewer bytes than pixels), and the planes of a format code.
uint32_t EncCoreFormatCode(int32_t bytesPerPixel);
uint32_t EncCorePlanesOfFormat(uint32_t formatCode);
// The capacity a plane's buffer needs for `samples` samples.
uint64_t EncCorePlaneCapacity(uint64_t samples);
// log2 of the block size, minus 1: the header's block size code.
uint32_t EncCoreBlockSizeCode(uint32_t blockSize);

void EncCoreSetFormat(EncCoreState& state, uint32_t formatCode, uint32_t width, uint32_t lines);
void EncCoreSetUnit(EncCoreState& state, uint32_t unitSize);
// Codes every plane into its buffer (zero-filled, `capacity` bytes each, at
// least EncCorePlaneCapacity) and sets the plane output sizes.
int32_t EncCoreEncode(EncCoreState& state, uint8_t* const* planeOutputs, size_t capacity);

// The block coder: codes the unit of every plane after its data segment
// start. The four-plane entry is the same coder.
void EncCoreCodePlanes(EncCoreState& state);
void EncCoreCodePlanes4(EncCoreState& state);

}  // namespace tvra
