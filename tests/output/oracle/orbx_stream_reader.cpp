// The ORBX reader of the stream oracle: the record parser (which also places
// every band in its page's band area), then the page record's other fields
// as a printer reads them, and every band payload decoded.
#include <algorithm>
#include <optional>
#include <string>

#include "output/compress/jbig_judges.h"
#include "output/filters/filter_orbx.h"
#include "output/filters/orbx_job_support.h"
#include "output/filters/orbx_stream_parser.h"
#include "output/oracle/stream_oracle.h"
#include "output/paper_sizes.h"
#include "platform/byte_order.h"

namespace tvra::testing {
namespace {

// What the parser leaves to a printer's reading of the page record.
std::string CheckPageRecord(const OrbxPageRead& page, int32_t generation) {
    const auto& record = page.pageRecord;
    if (record[1] == 0 || record[16] == 0) return "page record states a resolution of 0";
    if (record[14] != generation) {
        return "page record of generation " + std::to_string(record[14]) + " in a job of generation " +
               std::to_string(generation);
    }
    if (record[15] == 0) return "page record states 0 bits per pixel";
    if (record[4] >= kPaperSizeCount) {
        return "page record names paper " + std::to_string(record[4]) + ", outside the paper table";
    }
    if (page.copies != static_cast<int32_t>(LoadBe16(record.data() + 2))) {
        return "end-of-page copies differ from the page record's";
    }
    return {};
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
        const std::string why = CheckPageRecord(page, config->generation);
        if (!why.empty()) return StreamVerdict::Malformed("page " + std::to_string(p) + ": " + why);
        const int32_t bitsPerPixel = page.pageRecord[15];
        int32_t extent = -1;
        for (size_t r = 0; r < page.bands.size(); ++r) {
            const OrbxBandRecordRead& band = page.bands[r];
            const std::string name = BandName(p, band);
            // The parser has checked the band's place in the page's band area.
            if (band.lines <= 0 || band.extent <= 0) {
                return StreamVerdict::Malformed(name + ": empty band record");
            }
            if (band.lines > page.bandHeight) {
                return StreamVerdict::Malformed(name + ": " + std::to_string(band.lines) +
                                                " lines in bands of " + std::to_string(page.bandHeight));
            }
            if (extent >= 0 && band.extent != extent) {
                return StreamVerdict::Malformed(name + ": width differs from the page's other bands");
            }
            extent = band.extent;
            if (config->recordMode != kOrbxRecordPlain && (band.colourId < 1 || band.colourId > 4)) {
                return StreamVerdict::Malformed(name + ": colour id " + std::to_string(band.colourId));
            }
            const int32_t rowBytes = config->recordMode == kOrbxRecordPlain
                                         ? static_cast<int32_t>((int64_t{band.extent} * bitsPerPixel + 7) / 8)
                                         : band.extent;
            const std::optional<std::vector<uint8_t>> decoded =
                DecodeOrbxPayload(band.code, band.data, rowBytes, band.lines, JbigHeaderFor(page, r));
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
                sent.lines != band.lines || sent.rowBytes != rowBytes) {
                return StreamVerdict::Malformed(name + ": record " + std::to_string(next) +
                                                " is not the band the driver sent (page " +
                                                std::to_string(sent.page) + " band " +
                                                std::to_string(sent.bandNumber) + ")");
            }
            if (*decoded != *planes[next].second) {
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

// The packet stream of emulation 201: a JBIG image per inked plane over the
// whole page, cut into packets; each plane's packets must join into an image
// that libjbig reads.
StreamVerdict CheckOrbxPacketJob(int32_t, std::span<const uint8_t> stream, const JobExpectation*) {
    std::string error;
    const std::optional<OrbxJobRead> job =
        ParseOrbxPacketJob(std::vector<uint8_t>(stream.begin(), stream.end()), &error);
    if (!job) return StreamVerdict::Malformed(error);
    // The packet filter's generation, from the emulation table.
    constexpr int32_t kPacketGeneration = 2;
    for (size_t p = 0; p < job->pages.size(); ++p) {
        const OrbxPageRead& page = job->pages[p];
        const std::string name = "page " + std::to_string(p);
        const std::string why = CheckPageRecord(page, kPacketGeneration);
        if (!why.empty()) return StreamVerdict::Malformed(name + ": " + why);
        for (int32_t colourId = 1; colourId <= 4; ++colourId) {
            const std::vector<uint8_t> image = JoinPacketPayloads(page, colourId);
            if (!image.empty() && !DecodeJbigWithLibjbig(image)) {
                return StreamVerdict::Malformed(name + ": the packets of colour " + std::to_string(colourId) +
                                                " do not join into an image libjbig reads");
            }
        }
    }
    return StreamVerdict::Fine();
}

const bool kOrbxRegistered = [] {
    StreamOracle& oracle = StreamOracle::Instance();
    oracle.Register({130, 140, 141, 150, 151, 160, 161, 162, 163, 164, 165, 166, 200, 202, 203, 204,
                     205, 206, 300, 904},
                    &CheckOrbxJob);
    oracle.Register({201}, &CheckOrbxPacketJob);
    // Every emulation without a language of its own writes ORBX.
    oracle.RegisterFallback(&CheckOrbxJob);
    return true;
}();

}  // namespace
}  // namespace tvra::testing
