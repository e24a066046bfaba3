/*
 * Codes an interleaved image into one separate stream per component plane. The caller sets the
 * format, then the unit, then the source, and EncCoreEncode checks these, allocates the working
 * memory, writes a header and one data segment into every plane, and releases the memory again.
 * The block coder fills the segments; the code here frames them with start codes, lengths and
 * padding. All of it shares the EncCoreState, whose streams keep each plane's bit position.
 */
#include "output/compress/enccore/enccore_encoder.h"

#include <new>

#include "platform/console_output.h"

namespace tvra {
namespace {

constexpr uint32_t kStreamStart = 0x00000100;
constexpr uint32_t kHeaderSegment = 0x00000101;
constexpr uint32_t kDataSegment = 0x00000102;
constexpr uint32_t kStreamEnd = 0x00000103;

// Component ids of the planes by format code.
uint32_t ComponentId(uint32_t formatCode, uint32_t plane) {
    switch (formatCode) {
        case 7: return 7;
        case 9: return plane == 0 ? 7 : 0;
        case 10:
        case 11:
        case 12:
        case 13: {
            static constexpr uint32_t kIds[] = {1, 2, 3, 0};
            return kIds[plane & 3];
        }
        default: return 0;
    }
}

void* Allocate(const EncCoreState& state, size_t bytes) {
    // The nothrow form makes a failed allocation return null like the null test in EncCoreAllocate
    // expects, instead of throwing. Free chooses by the deallocate hook alone, so the two hooks
    // must be set or left null together.
    return state.allocate != nullptr ? state.allocate(bytes) : ::operator new(bytes, std::nothrow);
}

void Free(const EncCoreState& state, void* block) {
    if (block == nullptr) return;
    if (state.deallocate != nullptr) {
        state.deallocate(block);
    } else {
        ::operator delete(block);
    }
}

void EncCoreRelease(EncCoreState& state) {
    if (state.coders != nullptr) {
        // The block buffers are reached through the coder array, so they go before it. Clearing
        // the pointers below lets a second release do nothing.
        for (uint32_t p = 0; p < state.planeCount; ++p) Free(state, state.coders[p].blockBuffer);
    }
    Free(state, state.coders);
    Free(state, state.streams);
    Free(state, state.writeBuffer);
    state.coders = nullptr;
    state.streams = nullptr;
    state.writeBuffer = nullptr;
}

int32_t ShortOfMemory(EncCoreState& state, int32_t result, const char* message) {
    // Whatever was allocated before the failure is released here, so EncCoreAllocate can return
    // the result directly and its caller has nothing to free.
    platform::WriteConsoleOutput(message);
    EncCoreRelease(state);
    return result;
}

int32_t EncCoreAllocate(EncCoreState& state) {
    const uint32_t planes = state.planeCount;
    void* coders = Allocate(state, sizeof(EncCorePlaneCoder) * planes);
    if (coders == nullptr) {
        return ShortOfMemory(state, kEncCoreNoCoderMemory,
                             "EncCore Structure memory not allocated. Short of memory!!!\n");
    }
    state.coders = static_cast<EncCorePlaneCoder*>(coders);
    // Allocate returns raw memory, so the coders and streams are constructed in place before use.
    for (uint32_t p = 0; p < planes; ++p) new (&state.coders[p]) EncCorePlaneCoder();
    void* streams = Allocate(state, sizeof(BitstreamBuffer) * planes);
    if (streams == nullptr) {
        return ShortOfMemory(state, kEncCoreNoBitstreamMemory,
                             "Bitstream Buffer memory not allocated. Short of memory!!!\n");
    }
    state.streams = static_cast<BitstreamBuffer*>(streams);
    for (uint32_t p = 0; p < planes; ++p) new (&state.streams[p]) BitstreamBuffer();
    // A residual and a run count at most for every sample of a block.
    void* tokens = Allocate(state, sizeof(uint16_t) * 2 * kEncCoreBlockSize);
    if (tokens == nullptr) {
        return ShortOfMemory(state, kEncCoreNoWriteBufferMemory,
                             "Bitstream write Buffer memory not allocated. Short of memory!!!\n");
    }
    state.writeBuffer = static_cast<uint16_t*>(tokens);
    for (uint32_t p = 0; p < planes; ++p) {
        state.coders[p].blockBuffer = static_cast<uint8_t*>(Allocate(state, kEncCoreBlockSize));
        if (state.coders[p].blockBuffer == nullptr) {
            return ShortOfMemory(state, kEncCoreNoBlockMemory,
                                 "EncCore Structure AU Buffer memory not allocated. Short of memory!!!\n");
        }
    }
    return kEncCoreOk;
}

void EncCoreWriteStreamHeader(EncCoreState& state) {
    for (uint32_t p = 0; p < state.planeCount; ++p) {
        BitstreamBuffer& b = state.streams[p];
        EncStoreWord(b, 0, kStreamStart);
        EncStoreWord(b, 4, kHeaderSegment);
        // The length at byte 8 is known only after the fields are written, so the position skips
        // it and the word is stored below.
        b.bitPosition = 96;  // after the start codes and the length field
        EncPutBitsDirect(b, state.sequenceNumber, 4);
        EncPutBitsDirect(b, state.profileValue, 2);
        EncPutBitsDirect(b, state.residualMode, 4);
        EncPutBitsDirect(b, b.componentId, 4);
        EncPutBitsDirect(b, state.repeatCodeVariant, 2);
        EncPutBitsDirect(b, EncCoreBlockSizeCode(state.blockSize), 3);
        EncPutBitsDirect(b, state.rawBias, 3);
        EncPutBitsDirect(b, state.secondValue, 2);
        EncPutBitsDirect(b, state.runPatternSet, 2);
        EncPutBitsDirect(b, state.runLengthCode, 1);
        EncPutBitsDirect(b, state.paletteFlag, 1);
        EncPutBitsDirect(b, state.extensionCount, 8);
        EncPutBitsDirect(b, state.width, 32);
        EncPutBitsDirect(b, state.lines, 32);
        for (uint32_t i = 0; i < state.extensionCount; ++i) EncPutBitsDirect(b, state.extensionWord, 32);
        EncPutBitsDirect(b, state.reservedValue, 4);
        EncAlign(b, 8);
        // The length leaves out the 12 bytes before the fields and the padding after them. With
        // one extension word the fields take 136 bits, so the position is 232 bits, or 29 bytes,
        // and the length is 17; the next segment then starts at byte 32.
        EncStoreWord(b, 8, static_cast<uint32_t>(b.bitPosition / 8 - 12));
        EncAlign(b, 32);
        b.segmentStart = b.bitPosition;
    }
}

void EncCoreEncodeUnit(EncCoreState& state) {
    for (uint32_t p = 0; p < state.planeCount; ++p) {
        BitstreamBuffer& b = state.streams[p];
        EncStoreWord(b, b.segmentStart / 8, kDataSegment | (state.unitIndex << 4));
        // Skips the start code and the length word, which is stored once the plane is coded.
        b.bitPosition = b.segmentStart + 64;
        // These 4 bits stay pending in the accumulator; the block coder appends to them and
        // flushes at its end.
        EncPutBits(b, state.sequenceNumber, 4);
    }
    if (state.planeCount == 4) {
        EncCoreCodePlanes4(state);
    } else {
        EncCoreCodePlanes(state);
    }
    for (uint32_t p = 0; p < state.planeCount; ++p) {
        BitstreamBuffer& b = state.streams[p];
        EncAlign(b, 8);
        // The 8 bytes of start code and length are not counted, nor is the padding that follows.
        // This must come before segmentStart moves on.
        EncStoreWord(b, b.segmentStart / 8 + 4, static_cast<uint32_t>((b.bitPosition - b.segmentStart) / 8 - 8));
        EncAlign(b, 32);
        b.segmentStart = b.bitPosition;
    }
    for (uint32_t p = 0; p < state.planeCount; ++p) {
        BitstreamBuffer& b = state.streams[p];
        EncStoreWord(b, b.bitPosition / 8, kStreamEnd);
        // EncStoreWord leaves the position alone, so it is moved by hand to count the end code in
        // the plane's size.
        b.bitPosition += 32;
    }
}

}  // namespace

// A block of 128 gives 6, which fits the header's 3-bit field; the size must be at least 2, or the
// subtraction wraps.
uint32_t EncCoreBlockSizeCode(uint32_t blockSize) { return 31u - static_cast<uint32_t>(__builtin_clz(blockSize | 1)) - 1; }

uint32_t EncCoreFormatCode(int32_t bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1: return 7;
        case 2: return 9;
        case 3: return 10;
        case 4: return 12;
        // EncCorePlanesOfFormat maps 0 to one plane, so a bad byte count must be caught earlier,
        // as EncCoreLayoutOf does.
        default: return 0;
    }
}

uint32_t EncCorePlanesOfFormat(uint32_t formatCode) {
    if (formatCode < 8) return 1;
    if (formatCode < 10) return 2;
    if (formatCode == 10) return 3;
    // EncCoreEncode rejects a plane count of 0, and with it format codes above 13.
    return formatCode <= 13 ? 4 : 0;
}

// A byte per sample, 6 bits per full block of 128 and 128 bytes on top: 12800 samples give 12800 +
// 75 + 128 = 13003.
uint64_t EncCorePlaneCapacity(uint64_t samples) { return samples + samples / 128 * 6 / 8 + 128; }

void EncCoreSetFormat(EncCoreState& state, uint32_t formatCode, uint32_t width, uint32_t lines) {
    state.formatCode = formatCode;
    state.planeCount = EncCorePlanesOfFormat(formatCode);
    state.residualMode = 7;
    state.width = width;
    state.lines = lines;
    state.extensionCount = 1;
    state.extensionWord = 0xAAAAAAAA;
    // This product is 32-bit and can wrap; EncCoreEncode repeats it in 64 bits and refuses such
    // sizes.
    state.samplesPerPlane = width * lines;
}

void EncCoreSetUnit(EncCoreState& state, uint32_t unitSize) {
    state.sequenceNumber = 1;
    state.checkFlag = 0;
    state.profileValue = 2;
    state.blockSize = kEncCoreBlockSize;
    state.repeatCodeVariant = 0;
    state.predictionModes = 2;
    state.codeTables = 4;
    state.runPatternSet = 1;
    state.runLengthCode = 0;
    state.paletteFlag = 0;
    state.reservedValue = 0;
    state.rawBias = 1;
    state.secondValue = 1;
    state.unitSize = unitSize;
    state.unitIndex = 0;
    // Rounds up, so 1000 samples in units of 300 make 4 units. It reads samplesPerPlane, so
    // EncCoreSetFormat has to run first.
    state.unitCount = unitSize > 0 ? (state.samplesPerPlane + unitSize - 1) / unitSize : 0;
}

int32_t EncCoreEncode(EncCoreState& state, uint8_t* const* planeOutputs, size_t capacity) {
    // One unit of at least one sample a plane, and room for its stream.
    if (state.planeCount == 0 || state.planeCount > kEncCoreMaxPlanes || state.width == 0 ||
        state.lines == 0 || uint64_t{state.width} * state.lines > UINT32_MAX ||
        state.samplesPerPlane == 0 || state.unitSize != state.samplesPerPlane || state.source == nullptr ||
        planeOutputs == nullptr || capacity < EncCorePlaneCapacity(state.samplesPerPlane)) {
        return kEncCoreBadSetUp;
    }
    // A stride of 0 means rows without padding; the block coder steps by this field, so the real
    // value is stored back.
    if (state.sourceStride == 0) state.sourceStride = size_t{state.width} * state.planeCount;
    if (state.sourceStride < size_t{state.width} * state.planeCount) return kEncCoreBadSetUp;
    const int32_t allocated = EncCoreAllocate(state);
    if (allocated != kEncCoreOk) return allocated;
    for (uint32_t p = 0; p < state.planeCount; ++p) {
        BitstreamBuffer& b = state.streams[p];
        b.componentId = ComponentId(state.formatCode, p);
        b.output = planeOutputs[p];
        // Each stream needs its buffer and capacity before the header, whose writes are the first
        // to test them.
        b.capacity = capacity;
    }
    EncCoreWriteStreamHeader(state);
    EncCoreEncodeUnit(state);
    int32_t result = kEncCoreOk;
    for (uint32_t p = 0; p < state.planeCount; ++p) {
        // An overflowed stream drops writes but its position keeps moving, so its size would be
        // false. One such plane sets the sizes of all planes to 0.
        if (state.streams[p].overflow) result = kEncCoreOutputFull;
        state.planeOutputSizes[p] = static_cast<uint32_t>(state.streams[p].bitPosition / 8);
    }
    if (result != kEncCoreOk) state.planeOutputSizes.fill(0);
    EncCoreRelease(state);
    return result;
}

}  // namespace tvra
