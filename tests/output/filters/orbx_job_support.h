// Runs ORBX filters through whole jobs the way the print-format stage
// drives them, and decodes band payloads by their compression code.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output/compress/bit_codec_decoders.h"
#include "output/compress/jbig_judges.h"
#include "output/compress/lz_stream_decoders.h"
#include "output/filters/orbx_stream_parser.h"
#include "output/filter_output.h"
#include "output/filters/filter_orbx.h"
#include "output/page_record.h"

namespace tvra::testing {

// One band as the stage hands it: its planes one after another.
struct OrbxTestBand {
    std::vector<std::vector<uint8_t>> planes;
    int32_t width = 0;
    int32_t lines = 0;
    int32_t rowBytes = 0;
    int32_t bitsPerPixel = 1;
    int32_t bandNumber = 0;
    int32_t firstLine = 0;
    uint8_t planeMask = 7;
    std::array<uint8_t, 4> bandBytes{};  // AT offsets of C, M, Y, K for emulation 206
};

// Collects every command's output into one stream.
class OrbxJobRecorder {
public:
    explicit OrbxJobRecorder(FilterAbstract& filter) : filter_(filter), output_(filter) {}

    template <typename Command>
    bool Run(Command command) {
        output_.Begin();
        const bool result = command();
        const auto bytes = output_.Bytes();
        stream_.insert(stream_.end(), bytes.begin(), bytes.end());
        failed_ = failed_ || filter_.Failed();
        return result;
    }

    bool WriteBand(PageRecord& page, const OrbxTestBand& band) {
        std::vector<uint8_t> data;
        for (const auto& plane : band.planes) data.insert(data.end(), plane.begin(), plane.end());
        BandBlock block = MakeBandBlock(data, band.width, band.lines, band.rowBytes, band.bitsPerPixel,
                                        static_cast<int32_t>(band.planes.size()));
        block.bandNumber = band.bandNumber;
        block.firstDeviceLine = band.firstLine;
        block.planeMask = band.planeMask;
        std::copy(band.bandBytes.begin(), band.bandBytes.end(), block.bandBytes);
        return Run([&] { return filter_.WriteBand(&page, &block); });
    }

    const std::vector<uint8_t>& stream() const { return stream_; }
    bool anyFailed() const { return failed_; }

private:
    FilterAbstract& filter_;
    FilterOutput output_;
    std::vector<uint8_t> stream_;
    bool failed_ = false;
};

// The page commands' output framed as a whole job, for the parser.
inline std::vector<uint8_t> WrapAsJob(const std::vector<uint8_t>& pages) {
    const std::string start = "\x1b%-12345X@PJL ENTER LANGUAGE = ORBX\r\n";
    const std::string end = "\x09\x1b%-12345X";
    std::vector<uint8_t> job(start.begin(), start.end());
    job.insert(job.end(), pages.begin(), pages.end());
    job.insert(job.end(), end.begin(), end.end());
    return job;
}

// The JBIG header that stands for band record `index` of the page: the
// last header record before it; null when there is none.
inline const std::array<uint8_t, 20>* JbigHeaderFor(const OrbxPageRead& page, size_t index) {
    const std::array<uint8_t, 20>* header = nullptr;
    for (const OrbxJbigHeaderRead& read : page.jbigHeaders) {
        if (read.bandsBefore <= index) header = &read.bih;
    }
    return header;
}

// A whole JBIG image of the band, read by libjbig.
inline std::optional<std::vector<uint8_t>> DecodeJbigBand(const std::vector<uint8_t>& stream,
                                                           int32_t rowBytes, int32_t lines) {
    const auto plane = DecodeJbigWithLibjbig(stream);
    if (!plane || plane->width != static_cast<uint32_t>(rowBytes) * 8 ||
        plane->height != static_cast<uint32_t>(lines)) {
        return std::nullopt;
    }
    return plane->bytes;
}

// Band data of code 0x15 behind the header that stands for it, with the
// header's height and stripe length set to the band's lines.
inline std::vector<uint8_t> RebuildJbigBand(const std::array<uint8_t, 20>& header,
                                            const std::vector<uint8_t>& data, int32_t lines) {
    std::vector<uint8_t> stream(header.begin(), header.end());
    for (const int at : {8, 12}) {
        for (int i = 0; i < 4; ++i) stream[static_cast<size_t>(at + i)] = static_cast<uint8_t>(lines >> (24 - 8 * i));
    }
    stream.insert(stream.end(), data.begin(), data.end());
    return stream;
}

inline std::optional<std::vector<uint8_t>> DecodeOrbxPayload(int32_t code,
                                                              const std::vector<uint8_t>& data,
                                                              int32_t rowBytes, int32_t lines,
                                                              const std::array<uint8_t, 20>* jbigHeader = nullptr) {
    switch (code) {
        case 19:
        case 24: return DecodeJbigBand(data, rowBytes, lines);
        case 0x15:
            if (jbigHeader == nullptr) return std::nullopt;
            return DecodeJbigBand(RebuildJbigBand(*jbigHeader, data, lines), rowBytes, lines);
        case 17: return DecodeLzOffsetsStream(data, rowBytes, lines);
        case 18: return DecodeLzw12Stream(data, rowBytes, lines);
        case 10: return data;
        case 0: return data.empty() ? std::optional(std::vector<uint8_t>(size_t(rowBytes) * lines, 0xFF))
                                    : std::nullopt;
        case 13: return DecodeBitRuns(data, rowBytes, lines, true);
        case 70: return DecodeBitRuns(data, rowBytes, lines, false);
        case 14: return DecodePackBitsExtLines(data, rowBytes, lines);
        case 71: return DecodePackBitsWithTiff(data, rowBytes, lines);
        case 81: return DecodeDeltaRows(data, rowBytes, lines);
        default: return std::nullopt;
    }
}

}  // namespace tvra::testing
