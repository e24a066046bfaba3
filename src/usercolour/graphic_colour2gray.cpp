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
void ConvertBand(const uint8_t* table, const BandDescriptor& in, BandDescriptor& out) {
    for (int32_t n = 0; n < in.lines; ++n) {
        const uint8_t* source = in.data + static_cast<int64_t>(n) * in.bytesPerLine;
        uint8_t* target = out.data + static_cast<int64_t>(n) * out.bytesPerLine;
        for (int32_t p = 0; p < in.width; ++p, source += Layout::bytes, target += Layout::bytes) {
            const uint8_t gray = CGraphicColor2Gray::Interpolate(table, source[Layout::red], source[Layout::green],
                                                                 source[Layout::blue]);
            target[0] = gray;
            target[1] = gray;
            target[2] = gray;
        }
    }
}

struct BandConverter {
    void (*convert)(const uint8_t*, const BandDescriptor&, BandDescriptor&) = nullptr;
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
    const int64_t touched = static_cast<int64_t>(lines - 1) * band.bytesPerLine + rowBytes;
    return band.bufferSize <= 0 || touched <= band.bufferSize;
}

}  // namespace

CGraphicColor2Gray::~CGraphicColor2Gray() { ReleaseTable(); }

void CGraphicColor2Gray::ReleaseTable() {
    TVRA_ReleaseCTSTable(tableBuffer_);
    tableBuffer_ = nullptr;
    table_ = nullptr;
}

int32_t CGraphicColor2Gray::LoadTable(const char* ctsPath, const char* ucsPath) {
    ReleaseTable();
    std::unique_ptr<CCTSDecoder> decoder(new (std::nothrow) CCTSDecoder);
    if (!decoder || decoder->Open(ctsPath, nullptr, 0, nullptr, ucsPath) == 0) {
        table_ = GrayConversionTable;
        return 0;
    }
    static constexpr uint8_t kKey[kGrayKeyLength] = {};
    size_t length = 0;
    uint8_t* payload = decoder->GetTable(CTS_GRAY_CONVERSION, kKey, kGrayKeyLength, nullptr, &length);
    decoder->ClosePrimary();
    decoder->CloseOverride();
    uint16_t version = 0;
    // A payload too short for its 27 nodes counts as absent.
    if (payload != nullptr && length >= kGrayPayloadHead + kGrayConversionNodes) {
        std::memcpy(&version, payload, sizeof version);
    }
    if (version != kGrayPayloadVersion) {
        TVRA_ReleaseCTSTable(payload);
        table_ = GrayConversionTable;
        return 0;
    }
    tableBuffer_ = payload;
    table_ = payload + kGrayPayloadHead;
    return 1;
}

int32_t CGraphicColor2Gray::ProcessBand(const BandDescriptor* in, BandDescriptor* out) const {
    if (in == nullptr || out == nullptr) return 0;
    const BandConverter converter = ConverterFor(in->format);
    if (converter.convert == nullptr || in->width < 0 || in->lines < 0) return 0;
    if (in->width == 0 || in->lines == 0) return 1;
    const int64_t rowBytes = static_cast<int64_t>(in->width) * converter.bytesPerPixel;
    if (!BandHolds(*in, in->lines, rowBytes) || !BandHolds(*out, in->lines, rowBytes)) return 0;
    converter.convert(Table(), *in, *out);
    return 1;
}

uint8_t CGraphicColor2Gray::Interpolate(const uint8_t table[kGrayConversionNodes], uint8_t r, uint8_t g,
                                        uint8_t b) {
    if (r == g && g == b) return r;
    const int32_t fR = r & 127;
    const int32_t fG = g & 127;
    const int32_t fB = b & 127;
    const uint8_t* v000 = table + 9 * (r >> 7) + 3 * (g >> 7) + (b >> 7);
    // The cell splits into two prisms by the plane fR = fG; P is the axis of
    // the larger fraction, Q the other, and both prisms take the same form.
    const bool redLeads = fR >= fG;
    const int32_t stepP = redLeads ? 9 : 3;
    const int32_t fP = redLeads ? fR : fG;
    const int32_t fQ = redLeads ? fG : fR;
    const int32_t v0 = v000[0];
    const int32_t v001 = v000[1];
    const int32_t vP = v000[stepP];
    const int32_t vP1 = v000[stepP + 1];
    const int32_t v110 = v000[12];
    const int32_t v111 = v000[13];
    const int32_t s = (((v111 - v110 - vP1 + vP) * fB * fQ) >> 7) + (((vP1 - vP - v001 + v0) * fB * fP) >> 7) +
                      (vP - v0) * fP + (v110 - vP) * fQ + (v001 - v0) * fB;
    const int32_t gray = (s + 128 * v0 + 64) >> 7;
    return static_cast<uint8_t>(gray < 0 ? 0 : gray > 255 ? 255 : gray);
}

}  // namespace tvra
