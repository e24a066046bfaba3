#include "output/compress/buffered_compressor.h"

#include <cstring>
#include <limits>
#include <new>

#include "output/compress/compression_scheme.h"
#include "output/compress/lz_band_format.h"
#include "output/compress/lzw12_codec.h"

namespace tvra {

namespace {

// Replaces `buffer` by one of exactly `need` bytes when it is smaller; a
// failed allocation leaves capacity 0. True when the buffer holds `need`.
bool GrowBuffer(std::unique_ptr<uint8_t[]>& buffer, int32_t& capacity, int64_t need) {
    if (need <= capacity) {
        return true;
    }
    buffer.reset();
    capacity = 0;
    if (need > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(need)]);
    if (!buffer) {
        return false;
    }
    capacity = static_cast<int32_t>(need);
    return true;
}

}  // namespace

bool BufferedCompressor::IsSchemeAvailable(int32_t scheme) {
    switch (scheme) {
        // Schemes of the table whose codecs are not part of this build.
        case kSchemeBitRunInverted:
        case kSchemePackBitsExt:
        case kSchemeJBIG:
        case kSchemeEncCore:
        case kSchemeJBIGAT:
        case kSchemeBitRun:
        case kSchemePackBitsLine:
        case kSchemePackBitsPadded:
        case kSchemeDeltaRow:
        case kSchemeAutoExtOrInvRun:
        case kSchemeAutoExtOrRun:
        case kSchemeAutoLineOrRun:
            return false;
        default:
            return true;
    }
}

std::unique_ptr<BufferedCompressor> BufferedCompressor::Create(int32_t scheme, int32_t mode) {
    if (!IsSchemeAvailable(scheme)) {
        return nullptr;
    }
    return std::unique_ptr<BufferedCompressor>(new (std::nothrow) BufferedCompressor(scheme, mode));
}

bool BufferedCompressor::Reset() {
    output_.length = 0;
    output_.planeSizes.fill(0);
    output_.overflow = false;
    return true;
}

uint8_t* BufferedCompressor::GetOutputPart(int32_t index, int32_t count) {
    if (count == 0) {
        return output_.data;
    }
    if (output_.data == nullptr || count < 0 || index < 0 || index >= count) {
        return nullptr;
    }
    return output_.data + static_cast<size_t>(output_.capacity / count) * static_cast<size_t>(index);
}

int32_t BufferedCompressor::GetPlaneSize(int32_t plane) {
    if (plane < 0 || plane >= static_cast<int32_t>(output_.planeSizes.size())) {
        return 0;
    }
    return output_.planeSizes[static_cast<size_t>(plane)];
}

bool BufferedCompressor::SetParam(int32_t id, int32_t value) {
    switch (id) {
        case kParamBandHeight: bandHeight_ = value; return true;
        case kParamBandNumber: bandNumber_ = value; return true;
        case kParamBandCount: bandCount_ = value; return true;
        case kParamResolution: resolution_ = value; return true;
        case kParamPreferLzw: preferLzw_ = value; return true;
        case kParamJbigNoTypicalPrediction: jbigNoTypicalPrediction_ = value; return true;
        case kParamJbigAtOffset: jbigAtOffset_ = static_cast<uint8_t>(value); return true;
        case kParamJpegQuality: jpegQuality_ = value; return true;
        default: return false;
    }
}

int32_t BufferedCompressor::ResolveScheme() const {
    if (scheme_ == kSchemeAutoLZ) {
        return preferLzw_ != 0 && resolution_ <= 600 ? kSchemeLZW12 : kSchemeLZOffsets;
    }
    return scheme_;
}

int32_t BufferedCompressor::LzLevel() const {
    if (resolution_ >= 1200 || bandCount_ < 1) {
        return 100;
    }
    if (bandNumber_ == 0 || bandNumber_ == bandCount_ - 1) {
        return 10;
    }
    return bandNumber_ % 4 == 3 ? 50 : 0;
}

bool BufferedCompressor::Init(int32_t width, int32_t height, int32_t) {
    switch (scheme_) {
        case kSchemeLZOffsets:
        case kSchemeLZW12:
        case kSchemeAutoLZ:
            lzTables_.Clear();
            return true;
        case kSchemeJPEGDocument:
            InitJpegPage(width, height);
            return false;
        default:
            return false;
    }
}

bool BufferedCompressor::Finish() {
    if (scheme_ == kSchemeJPEGDocument) {
        FinishJpegPage();
    }
    return true;
}

bool BufferedCompressor::SizeCompressorBuffers(int32_t bytesPerLine, int32_t lines, int32_t scheme) {
    const int64_t band = static_cast<int64_t>(bytesPerLine) * lines;
    int64_t outputNeed = 2 * band;
    int64_t workNeed = 0;
    if (scheme == kSchemeLZOffsets || scheme == kSchemeLZW12) {
        outputNeed = LzOutputSize(band);
        workNeed = LzWorkSize(band);
    } else if (scheme == kSchemeJPEG || scheme == kSchemeJPEGDocument) {
        outputNeed = 3 * band / 2;
    }
    const bool outputOk = GrowBuffer(outputStore_, output_.capacity, outputNeed);
    output_.data = outputStore_.get();
    // A missing work area only costs the transpose: the LZ coders then store
    // the band raw in their own stream.
    GrowBuffer(work_, workCapacity_, workNeed);
    return outputOk;
}

int32_t BufferedCompressor::Compress(const uint8_t* source, int32_t width, int32_t lines,
                                     int32_t bytesPerLine) {
    Reset();
    if (bytesPerLine == 0 && lines == 0) {
        return kSchemeBlank;
    }
    const int64_t band = static_cast<int64_t>(bytesPerLine) * lines;
    if (bytesPerLine < 0 || lines < 0 || (band > 0 && source == nullptr)) {
        return kCompressFailed;
    }
    const int32_t scheme = ResolveScheme();
    if (!SizeCompressorBuffers(bytesPerLine, lines, scheme)) {
        return kCompressFailed;
    }
    int32_t size = 0;
    switch (scheme) {
        case kSchemeLZOffsets:
            size = CompressLzOffsets(output_.data, output_.capacity, bytesPerLine, source, lines,
                                     work_.get(), workCapacity_, LzLevel(), lzTables_);
            break;
        case kSchemeLZW12:
            size = CompressLzw12(work_.get(), workCapacity_, bytesPerLine, output_.data,
                                 output_.capacity, source, lines);
            break;
        case kSchemeJPEG:
            return CompressJpegImage(source, width, lines, bytesPerLine);
        case kSchemeJPEGDocument:
            return CompressJpegPageBand(source, width, lines, bytesPerLine);
        default:
            if (band > 0) {
                std::memcpy(output_.data, source, static_cast<size_t>(band));
            }
            output_.length = static_cast<int32_t>(band);
            return kSchemeUncompressed;
    }
    if (size < 0) {
        return kCompressFailed;
    }
    output_.length = size;
    return scheme;
}

}  // namespace tvra
