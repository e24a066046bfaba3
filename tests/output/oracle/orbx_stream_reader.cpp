// The ORBX reader of the stream oracle: the record parser, then what a
// printer derives from each page record (the band area of the paper at the
// stated resolution, the band height), and every band payload decoded.
#include <algorithm>
#include <string>

#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_job_support.h"
#include "output/filters/orbx_stream_parser.h"
#include "output/oracle/stream_oracle.h"
#include "output/paper_sizes.h"

namespace tvra::testing {
namespace {

// What a printer reads off a page record (and the orientation record before
// it) about the page's band area.
struct OrbxPageArea {
    int32_t xDpi = 0;
    int32_t yDpi = 0;
    int32_t bitsPerPixel = 0;
    int32_t copies = 0;
    int32_t bandHeight = 0;
    int64_t bandAreaHeight = 0;
    int64_t bandCount = 0;
};

uint32_t Big16(const std::array<uint8_t, 17>& record, size_t at) {
    return uint32_t{record[at]} << 8 | record[at + 1];
}

std::optional<OrbxPageArea> ReadPageArea(const OrbxPageRead& page, int32_t generation,
                                         std::string& why) {
    const auto& record = page.pageRecord;
    OrbxPageArea area;
    area.yDpi = record[1] * 100;
    area.xDpi = record[16] * 100;
    area.copies = static_cast<int32_t>(Big16(record, 2));
    area.bitsPerPixel = record[15];
    if (area.xDpi == 0 || area.yDpi == 0) {
        why = "page record states a resolution of 0";
        return std::nullopt;
    }
    if (record[14] != generation) {
        why = "page record of generation " + std::to_string(record[14]) + " in a job of generation " +
              std::to_string(generation);
        return std::nullopt;
    }
    if (area.bitsPerPixel == 0) {
        why = "page record states 0 bits per pixel";
        return std::nullopt;
    }
    const int32_t index = record[4];
    if (index >= kPaperSizeCount) {
        why = "page record names paper " + std::to_string(index) + ", outside the paper table";
        return std::nullopt;
    }
    // The band area is the printable area of the paper; a custom paper's is
    // its size less the margins, from the record's 300-dpi size (rounded up,
    // so at most one dot more than the page had).
    const int32_t resolution = page.turned ? area.xDpi : area.yDpi;
    const int64_t scale = std::max(resolution / 300, 1);
    if (index == kCustomPaperIndex) {
        const int64_t size = int64_t{Big16(record, page.turned ? 5 : 7)} * scale;
        area.bandAreaHeight = std::max<int64_t>(size - ScalePaperUnits(2 * 50, resolution), 0);
    } else {
        const PaperSize& paper = PaperSizeAt(index);
        const int32_t units = page.turned ? paper.width : paper.height;
        area.bandAreaHeight = ScalePaperUnits(units - 2 * paper.margin, resolution);
    }
    area.bandHeight = area.yDpi == 300 ? 64 : 128;
    area.bandCount = (area.bandAreaHeight + area.bandHeight - 1) / area.bandHeight;
    return area;
}

std::string BandName(size_t page, const OrbxBandRecordRead& band) {
    return "page " + std::to_string(page) + " band " + std::to_string(band.bandNumber);
}

StreamVerdict CheckOrbxJob(int32_t emulation, std::span<const uint8_t> stream,
                           const JobExpectation* expected) {
    const std::optional<OrbxConfig> config = OrbxConfigFor(emulation);
    if (!config) return StreamVerdict::Malformed("emulation has no ORBX configuration");
    std::string error;
    const std::optional<OrbxJobRead> job =
        ParseOrbxJob(std::vector<uint8_t>(stream.begin(), stream.end()), config->recordMode,
                     config->generation, &error);
    if (!job) return StreamVerdict::Malformed(error);

    // The non-blank planes the driver sent, in order: one band record (or
    // segment) each.
    std::vector<std::pair<const SentBand*, const std::vector<uint8_t>*>> planes;
    if (expected != nullptr) {
        for (const SentBand& band : expected->bands) {
            for (const auto& plane : band.planes) {
                if (!IsBlankPlane(plane)) planes.emplace_back(&band, &plane);
            }
        }
    }
    size_t next = 0;

    for (size_t p = 0; p < job->pages.size(); ++p) {
        const OrbxPageRead& page = job->pages[p];
        std::string why;
        const std::optional<OrbxPageArea> area = ReadPageArea(page, config->generation, why);
        if (!area) return StreamVerdict::Malformed("page " + std::to_string(p) + ": " + why);
        if (page.copies != area->copies) {
            return StreamVerdict::Malformed("page " + std::to_string(p) +
                                            ": end-of-page copies differ from the page record's");
        }
        const bool longForm = area->bandCount > 256;
        int32_t extent = -1;
        for (const OrbxBandRecordRead& band : page.bands) {
            const std::string name = BandName(p, band);
            if (band.longForm != longForm && !band.segment) {
                return StreamVerdict::Malformed(name + ": " + (band.longForm ? "long" : "short") +
                                                " record for a page of " +
                                                std::to_string(area->bandCount) + " bands");
            }
            if (band.bandNumber >= area->bandCount) {
                return StreamVerdict::Malformed(name + " past the page's band count " +
                                                std::to_string(area->bandCount));
            }
            if (band.lines <= 0 || band.extent <= 0) {
                return StreamVerdict::Malformed(name + ": empty band record");
            }
            const int64_t end = int64_t{band.bandNumber} * area->bandHeight + band.lines;
            if (band.lines > area->bandHeight || end > area->bandAreaHeight) {
                return StreamVerdict::Malformed(name + ": " + std::to_string(band.lines) +
                                                " lines reach past the band area of " +
                                                std::to_string(area->bandAreaHeight) + " lines");
            }
            if (extent >= 0 && band.extent != extent) {
                return StreamVerdict::Malformed(name + ": width differs from the page's other bands");
            }
            extent = band.extent;
            if (config->recordMode != kOrbxRecordPlain && (band.colourId < 1 || band.colourId > 4)) {
                return StreamVerdict::Malformed(name + ": colour id " + std::to_string(band.colourId));
            }
            const int32_t rowBytes = config->recordMode == kOrbxRecordPlain
                                         ? static_cast<int32_t>((int64_t{band.extent} * area->bitsPerPixel + 7) / 8)
                                         : band.extent;
            const std::optional<std::vector<uint8_t>> decoded =
                DecodeOrbxPayload(band.code, band.data, rowBytes, band.lines);
            if (!decoded) {
                return StreamVerdict::Malformed(name + ": payload of code " + std::to_string(band.code) +
                                                " does not decode");
            }
            if (decoded->size() != static_cast<size_t>(rowBytes) * band.lines) {
                return StreamVerdict::Malformed(name + ": payload holds " + std::to_string(decoded->size()) +
                                                " bytes for " + std::to_string(band.lines) + " lines");
            }
            if (expected == nullptr) continue;
            if (next >= planes.size()) {
                return StreamVerdict::Malformed(name + ": a band record the driver did not send");
            }
            const SentBand& sent = *planes[next].first;
            if (sent.page != static_cast<int32_t>(p) || sent.bandNumber != band.bandNumber ||
                sent.lines < band.lines || sent.rowBytes != rowBytes) {
                return StreamVerdict::Malformed(name + ": record " + std::to_string(next) +
                                                " is not the band the driver sent (page " +
                                                std::to_string(sent.page) + " band " +
                                                std::to_string(sent.bandNumber) + ")");
            }
            // A band cut at the end of the band area keeps its first lines.
            const std::vector<uint8_t>& plane = *planes[next].second;
            if (!std::equal(decoded->begin(), decoded->end(), plane.begin())) {
                return StreamVerdict::Malformed(name + ": decodes to other bytes than the driver sent");
            }
            ++next;
        }
    }
    if (expected != nullptr && next != planes.size()) {
        return StreamVerdict::Malformed(std::to_string(planes.size() - next) +
                                        " planes the driver sent have no band record");
    }
    return StreamVerdict::Fine();
}

const bool kOrbxRegistered = [] {
    StreamOracle& oracle = StreamOracle::Instance();
    oracle.Register({130, 140, 141, 150, 151, 160, 161, 162, 163, 164, 165, 166, 200, 202, 203, 204,
                     205, 206, 300, 904},
                    &CheckOrbxJob);
    // Every emulation without a language of its own writes ORBX.
    oracle.RegisterFallback(&CheckOrbxJob);
    return true;
}();

}  // namespace
}  // namespace tvra::testing
