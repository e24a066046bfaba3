/*
 * Picks a coding for one band by running two coders in measuring mode and comparing the sizes they
 * report. The switch turns the automatic scheme into a pair of candidates and the bit-run mode;
 * blank bands are then sorted out before either trial runs. No state is kept between calls, so
 * each band is judged by itself.
 */
#include "output/compress/scheme_choice.h"

#include "output/compress/bit_run_codec.h"
#include "output/compress/blank_band.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/packbits_lines.h"

namespace tvra {
int32_t ChooseScheme(int32_t scheme, const uint8_t* band, int32_t lines, int32_t bytesPerLine) {
    int32_t first;
    int32_t second;
    int32_t bitRunMode = kBitRunMeasure;
    bool extended = true;
    switch (scheme) {
        case kSchemeAutoExtOrInvRun:
            first = kSchemePackBitsExt;
            second = kSchemeBitRunInverted;
            // The trial must complement the bits as the inverted scheme does, or it would measure
            // another coding than the one returned. This flag also sets which byte counts as blank
            // below.
            bitRunMode |= kBitRunComplement;
            break;
        case kSchemeAutoExtOrRun:
            first = kSchemePackBitsExt;
            second = kSchemeBitRun;
            break;
        case kSchemeAutoLineOrRun:
            first = kSchemePackBitsLine;
            second = kSchemeBitRun;
            extended = false;
            break;
        default:
            return kSchemeUncompressed;
    }
    const int64_t bandSize = int64_t{lines} * bytesPerLine;
    if (band == nullptr || lines <= 0 || bytesPerLine <= 0) return kSchemeUncompressed;
    // Blank is a band the bit-run trial finds no run in: no 1 bits, or for
    // the complemented runs no 0 bits.
    const uint8_t paper = (bitRunMode & kBitRunComplement) != 0 ? 0xFF : 0x00;
    if (IsBlankBand({band, static_cast<size_t>(bandSize)}, paper)) return kSchemeBlank;
    // With no destination and a capacity of 0, the measuring mode only counts bytes.
    const int32_t packBits =
        extended ? CompressPackBitsExtLines(nullptr, 0, lines, band, bytesPerLine, kPackBitsMeasure)
                 : CompressPackBitsLines(nullptr, 0, lines, band, bytesPerLine, kPackBitsMeasure);
    const BitRunResult runs = EncodeBitRuns(band, nullptr, 0, bytesPerLine, lines, bitRunMode);
    // As unsigned numbers, so that a coder that gave up (-1) loses.
    const auto t1 = static_cast<uint32_t>(packBits);
    // A size of -1 becomes 4294967295, so a failed trial loses to a successful one.
    const auto t2 = static_cast<uint32_t>(runs.size < 0 ? -1 : BitRunBandSize(runs.size));
    // Sizes of 900 and 900 pick the bit-run scheme for a band of 1000 bytes, but uncompressed for
    // a band of 900, since a coding must be strictly smaller than the band.
    if (t1 >= t2) {
        return t2 < bandSize ? second : kSchemeUncompressed;
    }
    return t1 < bandSize ? first : kSchemeUncompressed;
}

}  // namespace tvra
