/*
 * Turns RGB bands into gray by interpolating in a 3x3x3 table. Whenever a table is chosen, its
 * eight cells are split into two prisms each and reduced to integer coefficients, so a pixel costs
 * a prism choice and a few multiplications. LoadTable picks the table from the colour-table files
 * or falls back to the built-in one, and ProcessBand checks both bands before a converter
 * specialised for the pixel layout runs over them. The prisms are the state that links loading and
 * conversion; they are valid from construction on.
 */
#include "usercolour/graphic_colour2gray.h"

#include <cstring>
#include <memory>
#include <new>

#include "colour/cts_decoder.h"
#include "colour/cts_table_id.h"
#include "colour/pixel_layout.h"
#include "interface/pixel_format.h"

namespace tvra {

// Node n = 9 iR + 3 iG + iB; node index 0, 1, 2 of a channel stands for 0, 128, 256.
const uint8_t GrayConversionTable[kGrayConversionNodes] = {
    0,   16,  31,  82,  98,  114, 164, 180, 196,  //
    29,  45,  60,  111, 128, 143, 193, 209, 225,  //
    57,  73,  89,  140, 156, 172, 222, 238, 255,  //
};

namespace {

constexpr uint16_t kGrayPayloadVersion = 1;
constexpr size_t kGrayPayloadHead = 2;
constexpr int32_t kGrayKeyLength = 8;

template <class Layout>
void ConvertBand(const GrayPrisms& prisms, const BandDescriptor& in, BandDescriptor& out) {
    for (int32_t n = 0; n < in.lines; ++n) {
        // The line offset is computed in 64 bits, because line number times stride can exceed 32
        // bits in a large band.
        const uint8_t* source = in.data + static_cast<int64_t>(n) * in.bytesPerLine;
        uint8_t* target = out.data + static_cast<int64_t>(n) * out.bytesPerLine;
        for (int32_t p = 0; p < in.width; ++p, source += Layout::bytes, target += Layout::bytes) {
            const uint8_t gray = prisms.Gray(source[Layout::red], source[Layout::green], source[Layout::blue]);
            // The gray is computed before the first write, so source and target may be the same
            // pixel. Byte 3 of a four-byte target pixel is not written.
            target[0] = gray;
            target[1] = gray;
            target[2] = gray;
        }
    }
}

struct BandConverter {
    void (*convert)(const GrayPrisms&, const BandDescriptor&, BandDescriptor&) = nullptr;
    int32_t bytesPerPixel = 0;
};

template <class Layout>
constexpr BandConverter ConverterOf() {
    return {&ConvertBand<Layout>, Layout::bytes};
}

// The converter of an input format; none for a format the conversion does not take.
BandConverter ConverterFor(int32_t format) {
    switch (format) {
        case kRgb24: return ConverterOf<Rgb24Layout>();
        case kBgr24: return ConverterOf<FixedLayout<3, 0, true, -1>>();
        case kBgro32:
        case kBgra32:
        case kBgre32: return ConverterOf<Bgrx32Layout>();
        case kRgbo32:
        case kRgba32:
        case kRgbe32: return ConverterOf<FixedLayout<4, 0, false, 3>>();
        default: return {};
    }
}

// Whether the band's lines and buffer hold `lines` lines of `rowBytes` bytes.
bool BandHolds(const BandDescriptor& band, int32_t lines, int64_t rowBytes) {
    if (band.data == nullptr || band.bytesPerLine < rowBytes) return false;
    // The last line needs only its pixels, not its padding: 3 lines of 90 bytes at a stride of 100
    // touch 290 bytes. A bufferSize of 0 or less skips the size test. `lines` must be at least 1.
    const int64_t touched = static_cast<int64_t>(lines - 1) * band.bytesPerLine + rowBytes;
    return band.bufferSize <= 0 || touched <= band.bufferSize;
}

}  // namespace

GrayPrism GrayPrism::Of(const uint8_t* table, int32_t cell, bool redLeads) {
    // The cell's bits are the node indices of its low corner: cell 5 is iR = 1, iG = 0, iB = 1, so
    // node 9 + 0 + 1 = 10.
    const uint8_t* v000 = table + 9 * (cell >> 2) + 3 * ((cell >> 1) & 1) + (cell & 1);
    const int32_t stepP = redLeads ? 9 : 3;
    const int32_t v0 = v000[0], v001 = v000[1], vP = v000[stepP], vP1 = v000[stepP + 1];
    // Offset 12 is one step in red plus one in green, the corner both prisms share.
    const int32_t v110 = v000[12], v111 = v000[13];
    GrayPrism prism;
    prism.fBfQ = v111 - v110 - vP1 + vP;
    prism.fBfP = vP1 - vP - v001 + v0;
    prism.fP = vP - v0;
    prism.fQ = v110 - vP;
    prism.fB = v001 - v0;
    // The base carries V000 at the scale of the 7-bit fractions, plus one half. With the built-in
    // table, (64, 32, 0) gives 64 x 82 + 32 x 29 + 64 = 6240, and 6240 >> 7 = 48.
    prism.base = 128 * v0 + 64;
    return prism;
}

void GrayPrisms::Build(const uint8_t* table) {
    for (int32_t cell = 0; cell < 8; ++cell) {
        prism[cell][0] = GrayPrism::Of(table, cell, true);
        prism[cell][1] = GrayPrism::Of(table, cell, false);
    }
}

uint8_t GrayPrisms::Gray(uint8_t r, uint8_t g, uint8_t b) const {
    // Neutral colours skip the table, so gray input keeps its exact level whichever table is
    // loaded.
    if (r == g && g == b) return r;
    // The top bit of a channel selects the cell and the low seven bits are the fraction inside it:
    // 200 is upper cell, fraction 72.
    const int32_t fR = r & 127, fG = g & 127, fB = b & 127;
    const bool redLeads = fR >= fG;
    const GrayPrism& p = prism[(r >> 7) * 4 + (g >> 7) * 2 + (b >> 7)][redLeads ? 0 : 1];
    return p.Gray(redLeads ? fR : fG, redLeads ? fG : fR, fB);
}

// Bands can be converted before LoadTable is called, with the built-in table.
CGraphicColor2Gray::CGraphicColor2Gray() { prisms_.Build(GrayConversionTable); }

CGraphicColor2Gray::~CGraphicColor2Gray() { ReleaseTable(); }

void CGraphicColor2Gray::UseTable(const uint8_t* table) {
    table_ = table;
    prisms_.Build(table);
}

// Besides freeing the payload, this returns the prisms to the built-in table, so the object stays
// usable after a release.
void CGraphicColor2Gray::ReleaseTable() {
    TVRA_ReleaseCTSTable(tableBuffer_);
    tableBuffer_ = nullptr;
    table_ = nullptr;
    prisms_.Build(GrayConversionTable);
}

int32_t CGraphicColor2Gray::LoadTable(const char* ctsPath, const char* ucsPath) {
    ReleaseTable();
    std::unique_ptr<CCTSDecoder> decoder(new (std::nothrow) CCTSDecoder);
    if (!decoder || decoder->Open(ctsPath, nullptr, 0, nullptr, ucsPath) == 0) {
        UseTable(GrayConversionTable);
        return 0;
    }
    static constexpr uint8_t kKey[kGrayKeyLength] = {};
    size_t length = 0;
    uint8_t* payload = decoder->GetTable(CTS_GRAY_CONVERSION, kKey, kGrayKeyLength, nullptr, &length);
    decoder->ClosePrimary();
    decoder->CloseOverride();
    // The version stays 0 for an absent or short payload, so the one comparison below rejects
    // those cases together with a foreign version.
    uint16_t version = 0;
    // A payload too short for its 27 nodes counts as absent.
    if (payload != nullptr && length >= kGrayPayloadHead + kGrayConversionNodes) {
        std::memcpy(&version, payload, sizeof version);
    }
    if (version != kGrayPayloadVersion) {
        TVRA_ReleaseCTSTable(payload);
        UseTable(GrayConversionTable);
        return 0;
    }
    // The payload is kept because `table_` points two bytes into it, past the version;
    // ReleaseTable gives it back.
    tableBuffer_ = payload;
    UseTable(payload + kGrayPayloadHead);
    return 1;
}

int32_t CGraphicColor2Gray::ProcessBand(const BandDescriptor* in, BandDescriptor* out) const {
    if (in == nullptr || out == nullptr) return 0;
    const BandConverter converter = ConverterFor(in->format);
    if (converter.convert == nullptr || in->width < 0 || in->lines < 0) return 0;
    // Empty bands finish before the buffer tests, so they may have null data and BandHolds never
    // sees zero lines.
    if (in->width == 0 || in->lines == 0) return 1;
    const int64_t rowBytes = static_cast<int64_t>(in->width) * converter.bytesPerPixel;
    // The output is measured by the input's line count and row size; its own format, width and
    // line count are not consulted.
    if (!BandHolds(*in, in->lines, rowBytes) || !BandHolds(*out, in->lines, rowBytes)) return 0;
    converter.convert(prisms_, *in, *out);
    return 1;
}

uint8_t CGraphicColor2Gray::Interpolate(const uint8_t table[kGrayConversionNodes], uint8_t r, uint8_t g,
                                        uint8_t b) {
    GrayPrisms prisms;
    prisms.Build(table);
    return prisms.Gray(r, g, b);
}

}  // namespace tvra
