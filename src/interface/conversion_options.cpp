/*
 * Turns a decoded conversion string into a complete option block and tells whether two blocks ask
 * for the same conversion. ParseConversionOptions works in a fixed order: it clears the block,
 * reads the keys, settles the resolution code, and derives the resolution class, the dots per inch
 * and the output plane and bit counts from what it has read. SameConversion compares copies whose
 * run-time part is cleared, so values added during set-up do not count as a difference.
 */
#include "interface/conversion_options.h"

#include "interface/pixel_format.h"
#include "interface/string_decoder.h"

namespace tvra {
namespace {

constexpr int32_t kDefaultTone = 50;

bool IsTwoBitOutput(int32_t format) { return format == 4 || format == 44; }
bool IsFourBitOutput(int32_t format) { return format == 7 || format == 47; }

// Gives only a starting value, which an equal source resolution may replace later. Codes without a
// case get class 0.
int32_t ResolutionClassOf(int32_t resolution) {
    switch (resolution) {
        case 10: return 3;
        case 20: case 21: case 22: case 31: return 1;
        case 30: case 37: case 38: return 2;
        default: return 0;
    }
}

int32_t XDpiOf(int32_t resolution) {
    switch (resolution) {
        case 10: return 300;
        case 30: case 31: case 35: case 37: case 38: return 1200;
        default: return 600;
    }
}

// Codes 31, 35 and 37 are missing here but present in XDpiOf because they mean 1200 across by 600
// down.
int32_t YDpiOf(int32_t resolution) {
    switch (resolution) {
        case 10: return 300;
        case 30: case 38: return 1200;
        default: return 600;
    }
}

}  // namespace

// The pointers are compared as addresses: a table image changed in place, with the same address
// and size, still counts as the same conversion.
bool ConversionOptions::SameConversion(const ConversionOptions& other) const {
    ConversionOptions left = *this;
    ConversionOptions right = other;
    left.ClearRunTimePart();
    right.ClearRunTimePart();
    return left == right;
}

// A field that the services fill during set-up must be cleared here too, or SameConversion would
// see a difference after each set-up.
void ConversionOptions::ClearRunTimePart() {
    tableUsage = CtsUsageRecord{};
    jobInfo = {};
}

int32_t DeriveResolution(int32_t xRes, int32_t yRes, int32_t outputFormat, int32_t pseudoMode) {
    if (xRes == 600 && yRes == 600) {
        if (IsTwoBitOutput(outputFormat)) return 21;
        if (IsFourBitOutput(outputFormat)) return 22;
        return 20;
    }
    if (xRes == 1200 && yRes == 600) {
        if (!IsTwoBitOutput(outputFormat)) return 31;
        // The pseudo mode matters only for two-bit output at 1200 by 600; values other than 0 and
        // 1 have no code.
        if (pseudoMode == 0) return 35;
        if (pseudoMode == 1) return 37;
        return 0;
    }
    if (xRes == 1200 && yRes == 1200) return IsTwoBitOutput(outputFormat) ? 38 : 30;
    if (xRes == 300 && yRes == 300) return 10;
    return 0;
}

int32_t ParseConversionOptions(const CStringDecoder* decoder, ConversionOptions* options) {
    if (decoder == nullptr || options == nullptr) return 0;
    ConversionOptions& o = *options;
    // Keeps values of an earlier conversion from surviving. It also nulls the table and raw-source
    // pointers, so the caller has to set those after parsing.
    o = ConversionOptions{};
    o.brightness = o.contrast = o.saturation = kDefaultTone;
    o.rcBalance = o.gmBalance = o.byBalance = kDefaultTone;

    decoder->GetOption("ID_INPUTFORMAT", &o.inputFormat);
    decoder->GetOption("ID_OUTPUTFORMAT", &o.outputFormat);
    decoder->GetNumber("N_SOURCEHEIGHT", &o.sourceHeight);
    decoder->GetOption("ID_CONVERSIONMODE", &o.conversionMode);
    decoder->GetOption("ID_RGBCOLOR", &o.rgbColor);
    decoder->GetOption("ID_QUALITY", &o.quality);
    decoder->GetOption("ID_PAPERTYPE", &o.paperType);
    decoder->GetOption("ID_EPENV", &o.epEnv);
    decoder->GetOption("ID_DUPLEX", &o.duplex);
    decoder->GetOption("ID_CURLMODE", &o.curlMode);
    decoder->GetOption("ID_DARKENTEXT", &o.darkenText);
    decoder->GetOption("ID_HALFTONELPI", &o.halftoneLpi);
    decoder->GetOption("ID_SAVEMODE", &o.saveMode);
    decoder->GetOption("ID_DOCTYPE", &o.docType);
    decoder->GetNumber("N_RENDERLINE", &o.renderLine);
    decoder->GetNumber("N_BRIGHTNESS", &o.brightness);
    decoder->GetNumber("N_CONTRAST", &o.contrast);
    decoder->GetNumber("N_SATURATION", &o.saturation);
    decoder->GetNumber("N_RCBALANCE", &o.rcBalance);
    decoder->GetNumber("N_GMBALANCE", &o.gmBalance);
    decoder->GetNumber("N_BYBALANCE", &o.byBalance);
    decoder->GetNumber("N_TONERSAVE", &o.tonerSave);
    decoder->GetNumber("N_BLACKOPT", &o.blackOpt);
    decoder->GetOption("ID_RESOLUTION", &o.resolution);

    // A code given in the string wins, and the device resolution is then not read. Otherwise 1200
    // by 600 with output format 44 and pseudo mode 1 gives code 37, hence class 2 and 1200 by 600
    // dpi.
    if (o.resolution == 0) {
        int32_t xRes = 600;
        int32_t yRes = 600;
        int32_t pseudoMode = 0;
        decoder->GetNumber("N_XRES", &xRes);
        decoder->GetNumber("N_YRES", &yRes);
        decoder->GetOption("ID_PSEUDOMODE", &pseudoMode);
        o.resolution = DeriveResolution(xRes, yRes, o.outputFormat, pseudoMode);
    }

    o.resolutionClass = ResolutionClassOf(o.resolution);
    decoder->GetNumber("N_SRCXR", &o.srcXRes);
    decoder->GetNumber("N_SRCYR", &o.srcYRes);
    // The source resolution overrides the class but not the dpi: code 30 with a 600 by 600 source
    // ends as class 1 at 1200 dpi. Unequal or other values leave the class alone.
    if (o.srcXRes == o.srcYRes) {
        if (o.srcXRes == 600) o.resolutionClass = 1;
        else if (o.srcXRes == 1200) o.resolutionClass = 2;
        else if (o.srcXRes == 300) o.resolutionClass = 3;
    }
    o.xDpi = XDpiOf(o.resolution);
    o.yDpi = YDpiOf(o.resolution);

    o.outputPlanes = o.outputFormat <= kLastDirectFormat ? GetPlaneCount(o.outputFormat) : 0;
    o.outputBitsPerPixel = GetBitsPerPixel(o.outputFormat);
    // Reports only that both pointers were given; a resolution pair without a code still ends
    // here, with resolution 0.
    return 1;
}

}  // namespace tvra
