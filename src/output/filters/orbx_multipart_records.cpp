// ORBX record mode 3: pixel-interleaved 8-bit bands, coded by EncCore into
// one stream per byte component, each sent as a band record of its own with
// the component's code, unless the component is blank.
#include <array>
#include <span>

#include "output/compress/blank_band.h"
#include "output/compress/compression_scheme.h"
#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_blank_channels.h"
#include "output/filters/orbx_record_head.h"

namespace tvra {
namespace {

// Component codes of the parts.
constexpr uint8_t kPartGray = 4;
constexpr uint8_t kPartRed = 5;
constexpr uint8_t kPartGreen = 6;
constexpr uint8_t kPartBlue = 7;
constexpr uint8_t kPartObject = 8;

struct Part {
    uint8_t byte;  // index of the byte within the pixel
    uint8_t code;
};

struct PartLayout {
    int32_t bytesPerPixel = 0;
    int32_t count = 0;  // parts written, in order
    Part parts[4] = {};
};

// The parts of a pixel format; none for the formats the language has no
// parts for.
PartLayout PartsOf(int32_t format) {
    switch (format) {
        case 93: return {1, 1, {{0, kPartGray}}};
        case 81: return {2, 2, {{0, kPartGray}, {1, kPartObject}}};
        case 94: return {3, 3, {{0, kPartRed}, {1, kPartGreen}, {2, kPartBlue}}};
        case 95: return {3, 3, {{2, kPartRed}, {1, kPartGreen}, {0, kPartBlue}}};
        case 96: return {4, 3, {{2, kPartRed}, {1, kPartGreen}, {0, kPartBlue}}};
        case 97: return {4, 3, {{0, kPartRed}, {1, kPartGreen}, {2, kPartBlue}}};
        case 85: return {4, 4, {{2, kPartRed}, {1, kPartGreen}, {0, kPartBlue}, {3, kPartObject}}};
        default: return {};
    }
}

// Bit c set when byte channel c of every pixel of the band is 0xFF.
uint32_t BlankChannels(const BandBlock& block, int32_t bytesPerPixel, std::span<const uint8_t> plane) {
    if (bytesPerPixel <= 1) return IsBlankBand(plane) ? 1u : 0u;
    uint32_t blank = (1u << bytesPerPixel) - 1;
    const size_t lineBytes = static_cast<size_t>(block.width) * static_cast<size_t>(bytesPerPixel);
    for (int32_t y = 0; y < block.lines && blank != 0; ++y) {
        const uint8_t* line = plane.data() + static_cast<size_t>(y) * static_cast<size_t>(block.rowBytes);
        uint32_t flags = 0;
        switch (bytesPerPixel) {
            case 2: IsBlankChannels2(line, lineBytes, &flags); break;
            case 3: IsBlankChannels3(line, lineBytes, &flags); break;
            default: IsBlankChannels4(line, lineBytes, &flags); break;
        }
        blank &= flags;
    }
    return blank;
}

}  // namespace

void FilterORBX::WriteOrbxPageExtension(const PageRecord& page) {
    orbx::RecordHead head;
    head.Put8(0x15);
    head.Put32(17);
    head.Put8(static_cast<uint32_t>(config_.generation));
    head.Put8(static_cast<uint32_t>(page.rasterXDpi / 100));
    head.Put8(static_cast<uint32_t>(page.rasterYDpi / 100));
    head.Put8(static_cast<uint32_t>(page.objectPlane));
    head.Put8(static_cast<uint32_t>(page.colour));
    for (int i = 0; i < 7; ++i) head.Put8(0);
    Write(head.bytes());
}

bool FilterORBX::WriteMultiPartBand(const PageRecord& page, const BandBlock& block, int32_t bandCount) {
    const PartLayout layout = PartsOf(block.format);
    const int32_t bytesPerPixel = layout.bytesPerPixel > 0 ? layout.bytesPerPixel : 1;
    if (block.width <= 0 || block.width > 0xFFFF || int64_t{block.width} * bytesPerPixel > block.rowBytes) {
        ReportFailure();  // no pixels, more than the record can state, or lines shorter than the pixels
        return true;
    }
    // Which channels of each plane are blank, before anything is written:
    // a band with ink in a format without parts, or one the coder cannot
    // take, fails unwritten rather than vanishing.
    const uint32_t allBlank = (1u << bytesPerPixel) - 1;
    std::array<uint32_t, kOrbxCoveragePlanes> blank{};
    for (int32_t p = 0; p < block.planes; ++p) {
        blank[static_cast<size_t>(p)] = BlankChannels(block, bytesPerPixel, block.Plane(p));
        if (blank[static_cast<size_t>(p)] != allBlank &&
            (layout.count == 0 || compressor_ == nullptr || block.rowBytes / block.width != bytesPerPixel)) {
            ReportFailure();
            return true;
        }
    }
    for (int32_t p = 0; p < block.planes; ++p) {
        const uint32_t planeBlank = blank[static_cast<size_t>(p)];
        if (planeBlank == allBlank) continue;
        const std::span<const uint8_t> plane = block.Plane(p);
        compressor_->SetParam(kParamBandNumber, block.bandNumber);
        compressor_->SetParam(kParamBandCount, bandCount);
        compressor_->SetParam(kParamResolution, page.xDpi);
        compressor_->SetParam(kParamPreferLzw, block.planeMask == 1 ? 1 : 0);
        compressor_->SetParam(kParamJbigNoTypicalPrediction, 1);
        const int32_t scheme = compressor_->Compress(plane.data(), block.width, block.lines, block.rowBytes);
        if (scheme == kCompressFailed) {
            ReportFailure();
            continue;
        }
        for (int32_t i = 0; i < layout.count; ++i) {
            const Part part = layout.parts[i];
            if (bytesPerPixel > 1 && (planeBlank & (1u << part.byte)) != 0) continue;
            const uint8_t* data = compressor_->GetOutputPart(part.byte, bytesPerPixel);
            const int32_t size = compressor_->GetPlaneSize(part.byte);
            if (data == nullptr || size <= 0) {
                ReportFailure();
                continue;
            }
            WritePlaneRecord(block, bandCount, part.code, MapCompressionCode(scheme),
                             {data, static_cast<size_t>(size)}, false);
        }
    }
    // A band whose records were lost is not the page's.
    if (Failed()) return true;
    for (int32_t p = 0; p < block.planes; ++p) {
        CountCoverage(page, block, p, block.Plane(p), blank[static_cast<size_t>(p)] == allBlank);
    }
    TakeBand(page, block);
    return true;
}

}  // namespace tvra
