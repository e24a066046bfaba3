/*
 * Compresses one band per call: Compress turns the configured scheme into a concrete one, sizes
 * the buffers for it, runs that scheme's coder into output_ and returns the scheme that ran. The
 * bytes and their count then stay in output_ until the next Compress or Reset. outputStore_ owns
 * the memory that output_.data points into, so the two must change together. The parameters stored
 * by SetParam steer the scheme, the LZ level and the JBIG options, so they have to be set before
 * the band they describe. Init prepares the state that spans a page, such as the LZ tables or the
 * JBIG header.
 */
#include "output/compress/buffered_compressor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "output/compress/bit_run_codec.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/delta_row.h"
#include "output/compress/enccore/enccore_band.h"
#include "output/compress/lz_band_format.h"
#include "output/compress/lzw12_codec.h"
#include "output/compress/packbits_lines.h"
#include "output/compress/packbits_padded.h"
#include "output/compress/scheme_choice.h"

namespace tvra {

namespace {

// Replaces `buffer` by one of exactly `need` bytes when it is smaller; a
// failed allocation leaves capacity 0. True when the buffer holds `need`.
bool GrowBuffer(std::unique_ptr<uint8_t[]>& buffer, int32_t& capacity, int64_t need) {
    // A need of 0 is met even without a buffer, so a true result does not promise a non-null
    // pointer.
    if (need <= capacity) {
        return true;
    }
    // The old buffer is released before the new one is requested and its bytes are not copied, so
    // growing is only allowed before a band is coded. GrowSinkStore is the variant that keeps the
    // bytes written so far.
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

BufferedCompressor::BufferedCompressor(int32_t scheme, int32_t mode) : scheme_(scheme), mode_(mode) {
    // The JBIG coder may write past the buffer sized for a band (a tiny band
    // or one that codes badly); the sink then grows the buffer.
    output_.owner = this;
    // The lambda captures nothing, so that it converts to the plain function pointer of the sink;
    // it finds the compressor through owner. That pointer stays valid only while the object keeps
    // its address.
    output_.grow = [](ByteSink& sink, int64_t need) {
        return GrowSinkStore(sink, static_cast<BufferedCompressor*>(sink.owner)->outputStore_, need);
    };
}

bool BufferedCompressor::IsSchemeAvailable(int32_t scheme) {
    // Every scheme of the table has its codec in this build.
    (void)scheme;
    return true;
}

std::unique_ptr<BufferedCompressor> BufferedCompressor::Create(int32_t scheme, int32_t mode) {
    if (!IsSchemeAvailable(scheme)) {
        return nullptr;
    }
    // The constructor is private, which rules out make_unique; the nothrow form turns a failed
    // allocation into a null result.
    return std::unique_ptr<BufferedCompressor>(new (std::nothrow) BufferedCompressor(scheme, mode));
}

bool BufferedCompressor::Reset() {
    // Only the results of the last band are cleared. Buffers, parameters and LZ tables survive,
    // which is what lets later bands reuse them.
    output_.length = 0;
    output_.planeSizes.fill(0);
    output_.partBytes = 0;
    output_.overflow = false;
    return true;
}

uint8_t* BufferedCompressor::GetOutputPart(int32_t index, int32_t count) {
    return SinkOutputPart(output_, index, count);
}

int32_t BufferedCompressor::GetPlaneSize(int32_t plane) {
    return SinkPlaneSize(output_, plane);
}

bool BufferedCompressor::SetParam(int32_t id, int32_t value) {
    // Values stay in force across Reset and Compress, so whoever codes a page has to update the
    // band number for each band, or LzLevel goes on using the old one.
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
        // The preference for LZW counts only up to 600 dpi: at 1200 dpi the result is scheme 17
        // even with preferLzw_ set.
        return preferLzw_ != 0 && resolution_ <= 600 ? kSchemeLZW12 : kSchemeLZOffsets;
    }
    return scheme_;
}

int32_t BufferedCompressor::LzLevel() const {
    if (resolution_ >= 1200 || bandCount_ < 1) {
        return 100;
    }
    // This test comes before the one for every fourth band. With 8 bands, bands 0 and 7 give 10
    // although 7 % 4 is 3, band 3 gives 50 and the others give 0.
    if (bandNumber_ == 0 || bandNumber_ == bandCount_ - 1) {
        return 10;
    }
    return bandNumber_ % 4 == 3 ? 50 : 0;
}

bool BufferedCompressor::CodeJbigImage(const uint8_t* source, int32_t bytesPerLine, int32_t lines,
                                       uint32_t options, uint8_t atOffset) {
    output_.length = 0;
    output_.overflow = false;
    // The limit is 536870911 bytes, whose 4294967288 pixels still fit the 32-bit width computed
    // below.
    if (bytesPerLine <= 0 || bytesPerLine > static_cast<int32_t>(UINT32_MAX / 8)) {
        return false;  // a width the header cannot state
    }
    const auto width = static_cast<uint32_t>(bytesPerLine) * 8;
    const auto height = static_cast<uint32_t>(lines);
    if (!jbig_.Init(width, height, height, options, &output_, atOffset)) {
        return false;
    }
    // With a null source no line is fed to the coder. Init uses this to get the blank page header
    // without needing a blank bitmap.
    if (source != nullptr) {
        jbig_.EncodeLines(source, height);
    }
    jbig_.Finish();
    // The overflow flag stays set once a write has been dropped, so one test after Finish covers
    // the whole image. The data test is needed as well, because a sink without a buffer drops
    // writes without setting the flag.
    if (output_.overflow || output_.data == nullptr) {
        output_.length = 0;  // never an image cut short
        return false;
    }
    return true;
}

bool BufferedCompressor::Init(int32_t width, int32_t height, int32_t) {
    switch (scheme_) {
        case kSchemeJBIG: {
            // The page's JBIG header: the BIH of an image of 128 blank lines
            // as wide as the page's lines.
            Reset();
            // The upper limit keeps width + 7 from overflowing in the rounding to whole bytes; a
            // width of 10 gives 2 bytes.
            if (width <= 0 || width > std::numeric_limits<int32_t>::max() - 7) {
                return false;
            }
            const int32_t bytesPerLine = (width + 7) / 8;
            if (!SizeCompressorBuffers(bytesPerLine, 128, kSchemeJBIG)) {
                return false;
            }
            // The setting outlasts this call, so the JBIG bands that follow are coded without
            // typical prediction, like this header, unless SetParam changes it afterwards.
            jbigNoTypicalPrediction_ = 1;
            return CodeJbigImage(nullptr, bytesPerLine, 128, kJbigTwoLineTemplate, 0);
        }
        case kSchemeLZOffsets:
        case kSchemeLZW12:
        case kSchemeAutoLZ:
            // Bands at level 0 reuse these tables, so a new page starts without those of the page
            // before.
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

bool BufferedCompressor::SizeCompressorBuffers(int32_t bytesPerLine, int32_t lines, int32_t scheme,
                                               int32_t width) {
    // The product is taken in 64 bits, so a huge band is refused by GrowBuffer instead of wrapping
    // to a small size.
    const int64_t band = static_cast<int64_t>(bytesPerLine) * lines;
    // Twice the band serves the bit-run schemes and the raw copy, which have no case of their own
    // below.
    int64_t outputNeed = 2 * band;
    int64_t workNeed = 0;
    switch (scheme) {
        case kSchemeLZOffsets:
        case kSchemeLZW12:
            outputNeed = LzOutputSize(band);
            workNeed = LzWorkSize(band);
            break;
        // The byte coders get what they can write at most, which for bands
        // or lines of a byte or two is more than twice the band.
        case kSchemePackBitsExt:
        case kSchemePackBitsLine:
            outputNeed = PackBitsLinesBound(lines, bytesPerLine);
            break;
        case kSchemePackBitsPadded:
            outputNeed = PackBitsPaddedBound(band);
            break;
        case kSchemeDeltaRow:
            outputNeed = DeltaRowBound(band, bytesPerLine);
            break;
        case kSchemeJBIG:
        case kSchemeJBIGAT:
            // The minimum of 1 matters for an empty band: a sink with capacity 0 writes nothing
            // and never asks to grow.
            outputNeed = std::max<int64_t>(3 * band / 2, 1);  // grows past it when needed
            break;
        case kSchemeJPEG:
        case kSchemeJPEGDocument:
            outputNeed = 3 * band / 2;
            break;
        case kSchemeEncCore: {
            const auto layout = EncCoreLayoutOf(width, lines, bytesPerLine);
            // A missing layout asks for 0 bytes and so passes here; Compress finds the same layout
            // missing and fails there.
            outputNeed = layout ? layout->total() : 0;
            break;
        }
        default:
            break;
    }
    const bool outputOk = GrowBuffer(outputStore_, output_.capacity, outputNeed);
    // Growing may have moved or freed the store, so the pointer is taken anew even on failure,
    // when it becomes null to match capacity 0.
    output_.data = outputStore_.get();
    // A missing work area only costs the transpose: the LZ coders then store
    // the band raw in their own stream.
    GrowBuffer(work_, workCapacity_, workNeed);
    return outputOk;
}

int32_t BufferedCompressor::Compress(const uint8_t* source, int32_t width, int32_t lines,
                                     int32_t bytesPerLine) {
    // Clearing comes before every early return, so a blank or refused band does not leave the size
    // of the previous one behind.
    Reset();
    if (bytesPerLine == 0 && lines == 0) {
        return kSchemeBlank;
    }
    const int64_t band = static_cast<int64_t>(bytesPerLine) * lines;
    if (bytesPerLine < 0 || lines < 0 || (band > 0 && source == nullptr)) {
        return kCompressFailed;
    }
    int32_t scheme = ResolveScheme();
    // The choice reads the band itself and must come before the sizing, since the buffer need
    // depends on the scheme chosen. A blank band ends here with no output.
    if (scheme == kSchemeAutoExtOrInvRun || scheme == kSchemeAutoExtOrRun ||
        scheme == kSchemeAutoLineOrRun) {
        scheme = ChooseScheme(scheme, source, lines, bytesPerLine);
        if (scheme == kSchemeBlank) {
            return kSchemeBlank;
        }
    }
    if (!SizeCompressorBuffers(bytesPerLine, lines, scheme, width)) {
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
        case kSchemeBitRunInverted:
        case kSchemeBitRun:
            // A coder that gave up reports -1 as the size under its scheme.
            output_.length = CompressBitRun(output_.data, output_.capacity, source,
                                            scheme == kSchemeBitRunInverted ? kBitRunComplement : 0,
                                            lines, bytesPerLine);
            return scheme;
        case kSchemeJBIG:
        case kSchemeJBIGAT: {
            const uint32_t options =
                kJbigTwoLineTemplate | (jbigNoTypicalPrediction_ == 0 ? kJbigTypicalPrediction : 0);
            // The header can state an AT offset of at most 127.
            const uint8_t atOffset =
                scheme == kSchemeJBIGAT ? std::min(jbigAtOffset_, kJbigMaxAtOffset) : uint8_t{0};
            if (!CodeJbigImage(source, bytesPerLine, lines, options, atOffset)) {
                return kCompressFailed;
            }
            return scheme;
        }
        case kSchemePackBitsExt:
            size = CompressPackBitsExtLines(output_.data, output_.capacity, lines, source, bytesPerLine, 0);
            break;
        case kSchemePackBitsLine:
            size = CompressPackBitsLines(output_.data, output_.capacity, lines, source, bytesPerLine, 0);
            break;
        case kSchemePackBitsPadded:
            size = CompressPackBitsPadded(source, static_cast<int32_t>(band), output_.data, output_.capacity);
            break;
        case kSchemeDeltaRow: {
            // Every band is coded against a zero seed row.
            if (!GrowBuffer(seedRow_, seedRowCapacity_, int64_t{bytesPerLine} + 1)) {
                return kCompressFailed;
            }
            // CompressDeltaRow leaves the band's last row in the seed row, so the zeros have to be
            // restored for each band.
            std::memset(seedRow_.get(), 0, static_cast<size_t>(bytesPerLine) + 1);
            size = CompressDeltaRow(output_.data, output_.capacity, static_cast<int32_t>(band), source,
                                    bytesPerLine, seedRow_.get());
            break;
        }
        case kSchemeJPEG:
            return CompressJpegImage(source, width, lines, bytesPerLine);
        case kSchemeJPEGDocument:
            return CompressJpegPageBand(source, width, lines, bytesPerLine);
        case kSchemeEncCore: {
            // One stream per component plane, in the plane areas; a band
            // the coder cannot take fails rather than sending empty planes.
            const auto layout = EncCoreLayoutOf(width, lines, bytesPerLine);
            if (!layout || !EncCoreCodeBand(source, width, lines, bytesPerLine, *layout, output_)) {
                return kCompressFailed;
            }
            return kSchemeEncCore;
        }
        default:
            // An empty band may come with a null source, which must not reach memcpy.
            if (band > 0) {
                std::memcpy(output_.data, source, static_cast<size_t>(band));
            }
            // The cast loses nothing: the sizing has already refused any band whose double exceeds
            // the int32_t range.
            output_.length = static_cast<int32_t>(band);
            return kSchemeUncompressed;
    }
    // Coders that break out of the switch report failure as a negative size. The length is still 0
    // from Reset then, so the output counts as empty.
    if (size < 0) {
        return kCompressFailed;
    }
    output_.length = size;
    return scheme;
}

}  // namespace tvra
