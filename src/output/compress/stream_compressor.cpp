/*
 * Codes a page band by band into one reusable output buffer, keeping coder state between the
 * calls. Init prepares that state, Compress replaces the output with the coded bytes of one band,
 * and Finish writes what the JBIG coder still holds and drops the seed row. The caller must
 * therefore collect the output after each of these calls, before the next one empties it. JBIG and
 * delta rows depend on earlier bands, so their bands must come in page order; the PackBits and
 * EncCore schemes take each band alone.
 */
#include "output/compress/stream_compressor.h"

#include <cstring>
#include <limits>
#include <new>

#include "output/compress/compression_scheme.h"
#include "output/compress/delta_row.h"
#include "output/compress/enccore/enccore_band.h"
#include "output/compress/packbits_padded.h"

namespace tvra {
namespace {

constexpr int32_t kDefaultJbigOutput = 524288;

}  // namespace

// The sink keeps this object's address for its grow callback, and the JBIG coder is later given
// the sink's address, so the object must stay where it was built.
StreamCompressor::StreamCompressor(int32_t scheme) : scheme_(scheme) {
    output_.owner = this;
    output_.grow = [](ByteSink& sink, int64_t need) {
        return GrowSinkStore(sink, static_cast<StreamCompressor*>(sink.owner)->outputStore_, need);
    };
}

// Frees the old block before asking for the new one, so its bytes are lost even when the request
// fails; the output then has no data and a capacity of 0. Sizes beyond the 32-bit capacity are
// refused.
bool StreamCompressor::ReplaceOutput(int64_t size) {
    outputStore_.reset();
    output_.data = nullptr;
    output_.capacity = 0;
    output_.length = 0;
    if (size <= 0 || size > std::numeric_limits<int32_t>::max()) return false;
    outputStore_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!outputStore_) return false;
    output_.data = outputStore_.get();
    output_.capacity = static_cast<int32_t>(size);
    return true;
}

bool StreamCompressor::EnsureStreamOutput(int64_t need) {
    output_.length = 0;
    output_.overflow = false;
    // A buffer that is large enough is kept, so bands of equal size allocate once.
    if (need <= output_.capacity) return output_.data != nullptr || need == 0;
    return ReplaceOutput(need);
}

bool StreamCompressor::Init(int32_t width, int32_t height, int32_t outputSize) {
    switch (scheme_) {
        case kSchemeJBIG: {
            // The upper limit keeps width + 7 below from overflowing.
            if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() - 7) return false;
            Reset();
            broken_ = false;
            const int32_t lineBytes = (width + 7) / 8;
            if (!ReplaceOutput(outputSize > 0 ? outputSize : kDefaultJbigOutput)) return false;
            imageLineBytes_ = lineBytes;
            // The parameter is read only here, so SetParam has to come before Init to affect a
            // page.
            const uint32_t options =
                kJbigTwoLineTemplate | (jbigNoTypicalPrediction_ == 0 ? kJbigTypicalPrediction : 0);
            // The width is rounded up to whole bytes: 1001 pixels give 126 bytes and an image
            // width of 1008. Passing the height twice makes the image a single stripe.
            if (!jbig_.Init(static_cast<uint32_t>(lineBytes) * 8, static_cast<uint32_t>(height),
                            static_cast<uint32_t>(height), options, &output_)) {
                output_.length = 0;
                return false;
            }
            return !output_.overflow;
        }
        case kSchemePackBitsPadded:
        case kSchemeEncCore:
            return true;
        case kSchemeDeltaRow: {
            // A seed row for the page's width; a band may grow it.
            seedBytes_ = width > 0 ? width / 8 : 0;
            // The closing parentheses zero the row, so the first line of the page is coded against
            // zeros.
            seedRow_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(seedBytes_) + 1]());
            // Init still succeeds without a seed row; Compress then reports the failure.
            if (!seedRow_) seedBytes_ = 0;
            return true;
        }
        default:
            return false;
    }
}

int32_t StreamCompressor::Compress(const uint8_t* source, int32_t width, int32_t lines,
                                   int32_t bytesPerLine) {
    if (scheme_ == kSchemeEncCore) {
        // A band the coder cannot take fails, with no planes left over.
        Reset();
        const auto layout = EncCoreLayoutOf(width, lines, bytesPerLine);
        if (!layout || !EnsureStreamOutput(layout->total()) ||
            !EncCoreCodeBand(source, width, lines, bytesPerLine, *layout, output_)) {
            return kCompressFailed;
        }
        return scheme_;
    }
    // An empty band is no error: the scheme is returned before the coder or the output is touched.
    if (source == nullptr || width <= 0 || lines <= 0 || bytesPerLine <= 0) return scheme_;
    const int64_t band = int64_t{bytesPerLine} * lines;
    switch (scheme_) {
        case kSchemeJBIG: {
            // The image's line length was fixed by Init, so a band with any other cannot be part
            // of it.
            if (broken_ || !jbig_.ready() || bytesPerLine != imageLineBytes_) {
                output_.length = 0;
                return kCompressFailed;
            }
            // Half as much again as the band is only a start, since the sink can ask for more
            // while coding: a band of 76800 bytes begins with 115200. The result is checked after
            // the coder has run.
            EnsureStreamOutput(3 * band / 2);
            jbig_.EncodeLines(source, static_cast<uint32_t>(lines));
            if (output_.overflow || output_.data == nullptr) {
                broken_ = true;  // the coder moved on without these bytes
                output_.length = 0;
                return kCompressFailed;
            }
            return scheme_;
        }
        case kSchemePackBitsPadded: {
            if (band > std::numeric_limits<int32_t>::max() || !EnsureStreamOutput(PackBitsPaddedBound(band))) {
                return kCompressFailed;
            }
            const int32_t size = CompressPackBitsPadded(source, static_cast<int32_t>(band), output_.data,
                                                        output_.capacity);
            // The length is still 0 from EnsureStreamOutput, so a failed band leaves no bytes to
            // send.
            if (size < 0) return kCompressFailed;
            output_.length = size;
            return scheme_;
        }
        case kSchemeDeltaRow: {
            if (!seedRow_) return kCompressFailed;
            // The seed row may be a byte short, as Init rounds the width down: 4967 pixels give
            // 620 bytes, while a band line may have 621.
            if (bytesPerLine > seedBytes_) {
                // The seed row grows, zero-filled, to the band's line.
                std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<size_t>(bytesPerLine)]());
                if (!grown) return kCompressFailed;
                // The old bytes are kept because the next line is coded as its difference from
                // them; a fresh row would break the link to the previous band.
                std::memcpy(grown.get(), seedRow_.get(), static_cast<size_t>(seedBytes_));
                seedRow_ = std::move(grown);
                seedBytes_ = bytesPerLine;
            }
            if (band > std::numeric_limits<int32_t>::max() ||
                !EnsureStreamOutput(DeltaRowBound(band, bytesPerLine))) {
                return kCompressFailed;
            }
            const int32_t size = CompressDeltaRow(output_.data, output_.capacity, static_cast<int32_t>(band),
                                                  source, bytesPerLine, seedRow_.get());
            if (size < 0) return kCompressFailed;
            output_.length = size;
            return scheme_;
        }
        default:
            return scheme_;
    }
}

bool StreamCompressor::Finish() {
    // Empties the output first, so that it holds the end of the image alone and not the last band
    // again.
    Reset();
    if (scheme_ == kSchemeJBIG && jbig_.ready()) {
        output_.overflow = false;
        jbig_.Finish();
        // The result is true even when the end was lost; intact() tells the difference.
        if (output_.overflow) {
            broken_ = true;
            output_.length = 0;
        }
    }
    // Delta rows need a new Init after this, since Compress fails without a seed row.
    seedRow_.reset();
    seedBytes_ = 0;
    return true;
}

// Clears the output alone. Coder, seed row and broken_ stay, so a call between two bands does not
// disturb the stream.
bool StreamCompressor::Reset() {
    output_.length = 0;
    output_.planeSizes.fill(0);
    output_.partBytes = 0;
    return true;
}

uint8_t* StreamCompressor::GetOutputPart(int32_t index, int32_t count) {
    return SinkOutputPart(output_, index, count);
}

int32_t StreamCompressor::GetPlaneSize(int32_t plane) {
    return SinkPlaneSize(output_, plane);
}

bool StreamCompressor::SetParam(int32_t id, int32_t value) {
    if (id == kParamJbigNoTypicalPrediction) {
        jbigNoTypicalPrediction_ = value;
        return true;
    }
    // Parameter 0 is accepted without effect; other unknown numbers are refused.
    return id == 0;
}

}  // namespace tvra
