// The ORBX reader of the stream oracle: the record parser (which also places
// every band in its page's band area), then the page record's other fields
// as a printer reads them, and every band payload decoded.
#include <algorithm>
#include <optional>
#include <string>

#include "output/compress/compression_scheme.h"
#include "output/compress/enccore/enccore_decoder.h"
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
    // An empty result means the record passes; otherwise the text is the first field found wrong,
    // and the callers put the page's number before it.
    const auto& record = page.pageRecord;
    if (record[1] == 0 || record[16] == 0) return "page record states a resolution of 0";
    if (record[14] != generation) {
        return "page record of generation " + std::to_string(record[14]) + " in a job of generation " +
               std::to_string(generation);
    }
    if (record[15] == 0) return "page record states 0 bits per pixel";
    // The byte is an index into the paper table, not a paper code, so an index equal to the count
    // is already outside.
    if (record[4] >= kPaperSizeCount) {
        return "page record names paper " + std::to_string(record[4]) + ", outside the paper table";
    }
    // The copies stand twice in the stream, in bytes 2 and 3 of the page record, high byte first,
    // and at the end of the page. The bytes 0 and 2 read as 2 and must meet a 2 there.
    if (page.copies != static_cast<int32_t>(LoadBe16(record.data() + 2))) {
        return "end-of-page copies differ from the page record's";
    }
    return {};
}

std::string BandName(size_t page, const OrbxBandRecordRead& band) {
    return "page " + std::to_string(page) + " band " + std::to_string(band.bandNumber);
}

// Record mode 3: the parts of the driver's bands, one record per byte
// channel with ink, each an EncCore stream of that channel.
class MultiPartBands {
public:
    // The expectation is kept by pointer and must outlive this object unchanged, as current_ later
    // points into its bands. With null, the parts are checked on their own and not against the
    // driver's bands.
    explicit MultiPartBands(const JobExpectation* expected) : expected_(expected) {}

    // Takes the records in stream order and returns an empty string when the part fits. The first
    // part of a band closes the band before it and opens its own; the later parts are held against
    // the band then open.
    std::string Take(size_t page, const OrbxBandRecordRead& part) {
        const std::string name = BandName(page, part) + " part " + std::to_string(part.colourId);
        if (part.code != kSchemeEncCore) return name + ": code " + std::to_string(part.code);
        // Code 4 is gray, 5 to 7 are the colours and 8 is the object byte. The bound also keeps
        // the shifts by this code within 32 bits.
        if (part.colourId < 4 || part.colourId > 8) return name + ": component code out of range";
        std::string why;
        const std::optional<EncCorePlaneRead> read = DecodeEncCorePlane(part.data, &why);
        if (!read) return name + ": " + why;
        // The EncCore stream carries its own size. It must agree with the record before samples
        // are compared, since Open takes the pixel width from the record.
        if (read->width != static_cast<uint32_t>(part.extent) || read->lines != static_cast<uint32_t>(part.lines)) {
            return name + ": stream of another size than its record";
        }
        if (expected_ == nullptr) return {};
        // A component code that comes again under the same band number starts a new band, because
        // a driver may send a band twice. Parts 5, 6, 7, 5 of band 0 are thus two bands: at the
        // second 5 its bit is already set in delivered_.
        const bool sameBand = current_ != nullptr && currentPage_ == page &&
                              current_->bandNumber == part.bandNumber && (delivered_ & (1u << part.colourId)) == 0;
        if (!sameBand) {
            // Close comes first, because it still needs the old band's width_, pixelBytes_ and
            // taken_, which Open overwrites.
            if (std::string left = Close(); !left.empty()) return left;
            if (std::string opened = Open(page, part); !opened.empty()) return name + opened;
        }
        delivered_ |= 1u << part.colourId;
        // Gray and the object byte have their places; red, green and blue
        // come in the band's byte order, which its first colour part tells.
        int32_t byte;
        if (part.colourId == 4) {
            byte = 0;
        } else if (part.colourId == 8) {
            byte = pixelBytes_ - 1;
        } else {
            // For code 5, samples equal to byte 0 set order 1 and give byte 0; otherwise order 2
            // gives byte 7 - 5 = 2. Code 7 then maps to byte 2 or byte 0, and code 6 to byte 1 in
            // both orders. The order holds until the next Open.
            if (order_ == 0) order_ = Channel(part.colourId - 5) == read->samples ? 1 : 2;
            byte = order_ == 1 ? part.colourId - 5 : 7 - part.colourId;
        }
        // The range is tested before Channel, which indexes the plane without a check of its own.
        // A row shorter than the width makes pixelBytes_ 0, and code 8 then gives byte -1, which
        // is refused here.
        if (byte < 0 || byte >= pixelBytes_ || Channel(byte) != read->samples) {
            return name + ": decodes to other samples than the driver's channel";
        }
        // Marked after the samples have matched, so that Close counts a channel as written just
        // when its content was right.
        taken_ |= 1u << byte;
        return {};
    }

    // After the last record: every band with ink had its parts.
    std::string Finish() {
        // No later record will close the last band, so it is closed here. Close empties current_,
        // which makes a further call harmless.
        if (std::string left = Close(); !left.empty()) return left;
        if (expected_ == nullptr) return {};
        // Open has dealt with the bands before next_. Of the rest, blank bands and those with ink
        // in the object byte alone may lack parts.
        for (; next_ < expected_->bands.size(); ++next_) {
            if (Inked(expected_->bands[next_]) == kMustWrite) {
                return "the driver's page " + std::to_string(expected_->bands[next_].page) + " band " +
                       std::to_string(expected_->bands[next_].bandNumber) + " has no parts";
            }
        }
        return {};
    }

private:
    // Open passes over a band of kNone, takes one of kMayWrite if it matches the part and passes
    // over it if not, and reports one of kMustWrite that does not match.
    enum Ink { kNone, kMayWrite, kMustWrite };

    // Ink in the colour channels must be written; ink only in the fourth
    // byte of 4-byte pixels may be (the object byte of one format).
    Ink Inked(const SentBand& band) const {
        if (band.planes.empty()) return kMustWrite;
        const int32_t width = width_;
        // The bytes per pixel follow from the row: 300 bytes for 100 pixels give 3. Before the
        // first part the width is 0, and the band is then judged as one whole plane, so a stream
        // without any parts still fails for an inked band.
        const int32_t bytes = width > 0 ? band.rowBytes / width : 0;
        if (bytes < 1) return IsBlankPlane(band.planes[0]) ? kNone : kMustWrite;
        Ink ink = kNone;
        for (int32_t c = 0; c < bytes; ++c) {
            // White is 0xFF in every byte, so one other value in the channel counts as ink.
            if (ChannelOf(band, c, bytes, width) != std::vector<uint8_t>(ChannelOf(band, c, bytes, width).size(), 0xFF)) {
                if (bytes == 4 && c == 3) {
                    if (ink == kNone) ink = kMayWrite;
                } else {
                    ink = kMustWrite;
                }
            }
        }
        return ink;
    }
    // Collects byte c of each pixel from the band's first plane, row by row, without the padding
    // at the row ends. With 3 bytes per pixel, channel 1 of pixel 2 lies at offset 2 x 3 + 1 = 7
    // of its row.
    static std::vector<uint8_t> ChannelOf(const SentBand& band, int32_t c, int32_t bytes, int32_t width) {
        std::vector<uint8_t> samples;
        for (int32_t y = 0; y < band.lines; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                samples.push_back(band.planes[0][static_cast<size_t>(y) * band.rowBytes + x * bytes + c]);
            }
        }
        return samples;
    }
    // Needs an open band, as it reads through current_.
    std::vector<uint8_t> Channel(int32_t c) const { return ChannelOf(*current_, c, pixelBytes_, width_); }

    // Finds the driver's band for this part by going forward from next_. The search does not go
    // back, so parts must come in the order in which the bands were accepted.
    std::string Open(size_t page, const OrbxBandRecordRead& part) {
        // Set before the search, because Inked splits the rows by this width.
        width_ = part.extent;
        for (; next_ < expected_->bands.size(); ++next_) {
            const SentBand& sent = expected_->bands[next_];
            const Ink ink = Inked(sent);
            const bool matches = sent.page == static_cast<int32_t>(page) && sent.bandNumber == part.bandNumber &&
                                 sent.lines == part.lines;
            if (ink != kNone && matches) break;
            if (ink == kMustWrite) {
                return ": not the band the driver sent (page " + std::to_string(sent.page) + " band " +
                       std::to_string(sent.bandNumber) + ")";
            }
        }
        if (next_ == expected_->bands.size()) return ": a band the driver did not send";
        // Moving next_ past the match lets one driver's band answer for one band of the stream; a
        // repeated band needs a second entry in the expectation.
        current_ = &expected_->bands[next_++];
        currentPage_ = page;
        pixelBytes_ = current_->rowBytes / width_;
        delivered_ = taken_ = 0;
        order_ = 0;
        return {};
    }
    // The band just read must have had a part for every colour channel
    // with ink.
    std::string Close() {
        if (current_ == nullptr) return {};
        const SentBand& band = *current_;
        current_ = nullptr;
        // Stops before the fourth byte, whose ink may go unwritten. A 1-byte pixel has just
        // channel 0 to check.
        for (int32_t c = 0; c < pixelBytes_ && c < 3; ++c) {
            const std::vector<uint8_t> channel = ChannelOf(band, c, pixelBytes_, width_);
            if ((taken_ & (1u << c)) == 0 && channel != std::vector<uint8_t>(channel.size(), 0xFF)) {
                return "page " + std::to_string(band.page) + " band " + std::to_string(band.bandNumber) +
                       ": channel " + std::to_string(c) + " has ink and no part";
            }
        }
        return {};
    }

    const JobExpectation* expected_;
    // First expected band that is neither matched nor passed over.
    size_t next_ = 0;
    const SentBand* current_ = nullptr;
    size_t currentPage_ = 0;
    // Pixels per row, from the part that opened the latest band; 0 until then.
    int32_t width_ = 0;
    int32_t pixelBytes_ = 1;
    uint32_t delivered_ = 0;  // component codes of the current band's parts
    uint32_t taken_ = 0;      // its byte channels
    int32_t order_ = 0;       // 1 red, green, blue; 2 blue, green, red
};

// Returns the first fault found. A null expectation leaves the checks of the stream against
// itself; otherwise the records must also match the accepted bands one for one and in order.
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
    // Blank planes get no record and are left out: a four-plane band with ink in planes 0 and 2
    // adds two entries. The entries point into the expectation.
    if (expected != nullptr) {
        for (const SentBand& band : expected->bands) {
            for (const auto& plane : band.planes) {
                if (!IsBlankPlane(plane)) planes.emplace_back(&band, &plane);
            }
        }
    }
    // Runs on over all pages, since the list of planes covers the whole job.
    size_t next = 0;
    MultiPartBands parts(expected);

    for (size_t p = 0; p < job->pages.size(); ++p) {
        const OrbxPageRead& page = job->pages[p];
        const std::string why = CheckPageRecord(page, config->generation);
        if (!why.empty()) return StreamVerdict::Malformed("page " + std::to_string(p) + ": " + why);
        const int32_t bitsPerPixel = page.pageRecord[15];
        // -1 means that no band of this page has been seen; the first band sets the width for the
        // others.
        int32_t extent = -1;
        for (size_t r = 0; r < page.bands.size(); ++r) {
            const OrbxBandRecordRead& band = page.bands[r];
            const std::string name = BandName(p, band);
            // The parser has checked the band's place in the page's band area.
            if (band.lines <= 0 || band.extent <= 0) {
                return StreamVerdict::Malformed(name + ": empty band record");
            }
            // Fewer lines are allowed, as the last band may be cut at the end of the band area.
            if (band.lines > page.bandHeight) {
                return StreamVerdict::Malformed(name + ": " + std::to_string(band.lines) +
                                                " lines in bands of " + std::to_string(page.bandHeight));
            }
            if (extent >= 0 && band.extent != extent) {
                return StreamVerdict::Malformed(name + ": width differs from the page's other bands");
            }
            extent = band.extent;
            // Multi-part records are matched by channel and not by plane, so they skip the plane
            // comparison below and leave next at 0.
            if (config->recordMode == kOrbxRecordMultiPart) {
                if (std::string why = parts.Take(p, band); !why.empty()) return StreamVerdict::Malformed(why);
                continue;
            }
            if (config->recordMode != kOrbxRecordPlain && (band.colourId < 1 || band.colourId > 4)) {
                return StreamVerdict::Malformed(name + ": colour id " + std::to_string(band.colourId));
            }
            // A plain record gives its width in pixels, the other modes here in bytes. At 1 bit
            // per pixel, 100 pixels take (100 + 7) / 8 = 13 bytes; the 64-bit product keeps wide
            // rows from overflowing.
            const int32_t rowBytes = config->recordMode == kOrbxRecordPlain
                                         ? static_cast<int32_t>((int64_t{band.extent} * bitsPerPixel + 7) / 8)
                                         : band.extent;
            const std::optional<std::vector<uint8_t>> decoded =
                DecodeOrbxPayload(band.code, band.data, rowBytes, band.lines, JbigHeaderFor(page, r));
            if (!decoded) {
                return StreamVerdict::Malformed(name + ": payload of code " + std::to_string(band.code) +
                                                " does not decode");
            }
            // A decoder may succeed and still yield the wrong amount: 13 bytes by 128 lines must
            // be exactly 1664.
            if (decoded->size() != static_cast<size_t>(rowBytes) * band.lines) {
                return StreamVerdict::Malformed(name + ": payload holds " + std::to_string(decoded->size()) +
                                                " bytes for " + std::to_string(band.lines) + " lines");
            }
            if (expected == nullptr) continue;
            if (next >= planes.size()) {
                return StreamVerdict::Malformed(name + ": a band record the driver did not send");
            }
            const SentBand& sent = *planes[next].first;
            // Sent pages are numbered by the pages that started, as in the stream. A band accepted
            // outside a started page is recorded with page -1 and so matches no record.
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
    if (config->recordMode == kOrbxRecordMultiPart) {
        const std::string why = parts.Finish();
        return why.empty() ? StreamVerdict::Fine() : StreamVerdict::Malformed(why);
    }
    // The loop refuses a record once next reaches the list's end, so next cannot exceed the size
    // and the subtraction cannot wrap.
    if (expected != nullptr && next != planes.size()) {
        return StreamVerdict::Malformed(std::to_string(planes.size() - next) +
                                        " planes the driver sent have no band record");
    }
    return StreamVerdict::Fine();
}

// A plane of the packet stream's page as the driver's bands make it: white,
// with each band's rows from its place (band number x band height) down;
// a line that two bands give stays the first one's.
std::vector<uint8_t> ExpectedPacketPlane(const JobExpectation& expected, int32_t page, size_t plane,
                                         int32_t bandHeight, int32_t rowBytes, int32_t lines) {
    // Starts all white, so lines that no band covers, such as those of a skipped band, are
    // expected as 0xFF.
    std::vector<uint8_t> image(static_cast<size_t>(rowBytes) * static_cast<size_t>(lines), 0xFF);
    int64_t next = 0;
    for (const SentBand& band : expected.bands) {
        if (band.page != page || plane >= band.planes.size() || band.rowBytes != rowBytes) continue;
        const int64_t first = int64_t{band.bandNumber} * bandHeight;
        const int64_t end = std::min<int64_t>(first + band.lines, lines);
        // Lines above next are left as they are. After band 0 of 128 lines, a second band 0 finds
        // next at 128 and adds nothing; a band 1 that follows band 2 would add nothing either.
        for (int64_t y = std::max(first, next); y < end; ++y) {
            const auto from = band.planes[plane].begin() + static_cast<long>((y - first) * rowBytes);
            std::copy(from, from + rowBytes, image.begin() + static_cast<long>(y * rowBytes));
        }
        next = std::max(next, end);
    }
    return image;
}

// The packet stream of emulation 201: a JBIG image per inked plane over the
// whole page, cut into packets; each plane's packets must join into an image
// that libjbig reads, no higher than the band area the page record
// declares, and, when the oracle knows what the driver sent, holding exactly
// the bands the library accepted; a plane without packets must have had no
// ink.
StreamVerdict CheckOrbxPacketJob(int32_t, std::span<const uint8_t> stream, const JobExpectation* expected) {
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
        // A colour's position in kOrbxColourIds is also the index of its plane in the driver's
        // bands.
        for (size_t plane = 0; plane < kOrbxColourIds.size(); ++plane) {
            const int32_t colourId = kOrbxColourIds[plane];
            const std::string planeName = name + " colour " + std::to_string(colourId);
            const std::vector<uint8_t> image = JoinPacketPayloads(page, colourId);
            // No packets is right for a plane without ink, which can be judged just when the
            // driver's bands are known.
            if (image.empty()) {
                if (expected == nullptr) continue;
                for (const SentBand& band : expected->bands) {
                    if (band.page == static_cast<int32_t>(p) && plane < band.planes.size() &&
                        !IsBlankPlane(band.planes[plane])) {
                        return StreamVerdict::Malformed(planeName + ": no packets, but band " +
                                                        std::to_string(band.bandNumber) + " has ink");
                    }
                }
                continue;
            }
            const std::optional<JbigPlane> decoded = DecodeJbigWithLibjbig(image);
            if (!decoded) {
                return StreamVerdict::Malformed(planeName + ": the packets do not join into an image libjbig reads");
            }
            const auto height = static_cast<int32_t>(decoded->height);
            // A lower image passes this test; the comparison below is then made over the image's
            // own height.
            if (height > page.bandAreaLines) {
                return StreamVerdict::Malformed(planeName + ": an image of " + std::to_string(height) +
                                                " lines on a page of " + std::to_string(page.bandAreaLines));
            }
            if (expected == nullptr) continue;
            // A band whose rows have another length than the image's is left out of the expected
            // plane, so an inked image of the wrong width meets white and fails.
            const auto rowBytes = static_cast<int32_t>(decoded->width / 8);
            if (decoded->bytes != ExpectedPacketPlane(*expected, static_cast<int32_t>(p), plane,
                                                      page.bandHeight, rowBytes, height)) {
                return StreamVerdict::Malformed(planeName + ": the image holds other lines than the bands accepted");
            }
        }
    }
    return StreamVerdict::Fine();
}

// The constant exists for its initialiser, which registers the readers at program start. Nothing
// outside can name it, so this object file must be linked in directly; a linker may drop it from a
// static library.
const bool kOrbxRegistered = [] {
    StreamOracle& oracle = StreamOracle::Instance();
    oracle.Register({130, 140, 141, 150, 151, 160, 161, 162, 163, 164, 165, 166, 200, 202, 203, 204,
                     205, 206, 300, 904},
                    &CheckOrbxJob);
    // Emulation 201 is absent from the list above because its packets need their own parser.
    oracle.Register({201}, &CheckOrbxPacketJob);
    // Every emulation without a language of its own writes ORBX.
    oracle.RegisterFallback(&CheckOrbxJob);
    return true;
}();

}  // namespace
}  // namespace tvra::testing
