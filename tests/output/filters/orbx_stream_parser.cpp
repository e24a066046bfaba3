/*
 * Takes a finished job apart in one forward pass and rejects it at the first rule it breaks.
 * ParseJob checks the text wrapper, then reads tagged records up to the end tag and files them in
 * the page opened last. A page is open while its copies field is -1; the end-of-page record closes
 * it. The band geometry is worked out as soon as the page record is read, because the band checks
 * depend on it. Helpers report trouble by throwing Failure, which ParseJob turns into an empty
 * result and a message.
 */
#include "output/filters/orbx_stream_parser.h"

#include <algorithm>
#include <cstring>

namespace tvra::testing {

namespace {

// The same escape sequence must open and close the job. The hex escape ends at 1b because % is not
// a hex digit.
const std::string kExit = "\x1b%-12345X";
const std::string kLanguage = "@PJL ENTER LANGUAGE = ORBX\r\n";

// A forward cursor over the stream. Get and Take do not check bounds, so Need must come first with
// the full size about to be read. It keeps a reference, so the vector must outlive it.
class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, size_t at) : bytes_(bytes), at_(at) {}

    // Written as a subtraction so that a huge length from the stream cannot overflow the sum at_ +
    // n.
    bool Has(size_t n) const { return bytes_.size() - at_ >= n; }
    size_t at() const { return at_; }
    // Numbers are big-endian, at most 4 bytes wide: 0x01 0x2C reads as 300.
    uint32_t Get(int width) {
        uint32_t value = 0;
        for (int i = 0; i < width; ++i) value = value << 8 | bytes_[at_++];
        return value;
    }
    std::vector<uint8_t> Take(size_t n) {
        std::vector<uint8_t> out(bytes_.begin() + static_cast<long>(at_),
                                 bytes_.begin() + static_cast<long>(at_ + n));
        at_ += n;
        return out;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_;
};

// Carries the message from any depth up to the one handler in ParseJob. It is not a
// std::exception, so library exceptions are not caught with it.
struct Failure {
    std::string what;
};

void Need(Reader& in, size_t n, const char* what) {
    if (!in.Has(n)) throw Failure{std::string("truncated ") + what};
}

// Data of `length` (sum included when `withSum`), then the sum checked.
std::vector<uint8_t> ReadPayload(Reader& in, uint32_t length, bool withSum) {
    // A length below 4 wraps around here, but the next check throws before the value is used.
    const size_t dataSize = withSum ? length - 4 : length;
    if (withSum && length < 4) throw Failure{"length below the sum"};
    Need(in, length, "band data");
    std::vector<uint8_t> data = in.Take(dataSize);
    if (withSum) {
        uint32_t sum = 0;
        // The sum covers the data bytes alone, not the header. A length of 10 means 6 data bytes,
        // then 4 bytes of sum.
        for (const uint8_t byte : data) sum += byte;
        if (in.Get(4) != sum) throw Failure{"byte sum"};
    }
    return data;
}

// The band geometry the page record declares.
void DeclareBandArea(OrbxPageRead& page) {
    // Byte 0 stands for the tag and stays zero, so the indexes are offsets from the start of the
    // record. Resolutions are in hundreds: 6 means 600 dpi.
    const std::array<uint8_t, 17>& record = page.pageRecord;
    const int32_t xDpi = record[16] * 100;
    const int32_t yDpi = record[1] * 100;
    // A turned page's bands run along the paper's width.
    const int32_t dpi = page.turned ? xDpi : yDpi;
    const int32_t at300 = page.turned ? (record[5] << 8 | record[6]) : (record[7] << 8 | record[8]);
    const int32_t scale = dpi >= 300 ? dpi / 300 : 1;
    // Takes two margins of 50 dots at 300 dpi off the length. At 600 dpi, 3507 dots become 3507 *
    // 2 - 200 = 6814 lines. Multiplying before dividing keeps resolutions that are not multiples
    // of 300 from losing more than the last fraction.
    page.bandAreaLines = std::max(at300 * scale - 100 * dpi / 300, 0);
    page.bandHeight = yDpi == 300 ? 64 : 128;
    // Rounds up: (6814 + 127) / 128 = 54. An area of 0 gives 0 bands, so a band record on such a
    // page is rejected.
    page.bandCount = (page.bandAreaLines + page.bandHeight - 1) / page.bandHeight;
}

void CheckBandPlace(const OrbxPageRead& page, const OrbxBandRecordRead& band) {
    if (band.bandNumber >= page.bandCount) {
        throw Failure{"band " + std::to_string(band.bandNumber) + " past the page's " +
                      std::to_string(page.bandCount) + " bands"};
    }
    // The last band must be cut to the area: with 6814 lines, band 53 may hold 30 lines (53 * 128
    // + 30 = 6814), and 31 would throw.
    if (int64_t{band.bandNumber} * page.bandHeight + band.lines > page.bandAreaLines) {
        throw Failure{"band " + std::to_string(band.bandNumber) + " of " +
                      std::to_string(band.lines) + " lines past the band area of " +
                      std::to_string(page.bandAreaLines) + " lines"};
    }
    // A one-byte band number reaches 255, enough for 256 bands; a longer page needs the two-byte
    // form for its whole run of bands.
    if (band.longForm != (page.bandCount > 256)) throw Failure{"band record form"};
}

// A page holds each band once: in the plain layout, which has no colour
// ids, a band's records follow each other; in the others each plane or
// part of a band has one record.
void CheckBandOnce(const OrbxPageRead& page, const OrbxBandRecordRead& band, int32_t recordMode) {
    for (const OrbxBandRecordRead& earlier : page.bands) {
        if (earlier.bandNumber != band.bandNumber) continue;
        // In the plain layout a repeat is fine while the newest record has the same band number:
        // 3, 3, 3 passes, but 3, 4, 3 fails because the newest is 4. The caller must check before
        // it appends, or the band would match itself.
        const bool twice = recordMode == 0 ? page.bands.back().bandNumber != band.bandNumber
                                           : earlier.colourId == band.colourId;
        if (twice) {
            throw Failure{"band " + std::to_string(band.bandNumber) +
                          (recordMode == 0 ? "" : " colour " + std::to_string(band.colourId)) + " twice"};
        }
    }
}

// The reference points into pages and goes stale once another page is added, so callers use it
// within one record.
OrbxPageRead& OpenPage(std::vector<OrbxPageRead>& pages) {
    if (pages.empty() || pages.back().copies >= 0) throw Failure{"record outside a page"};
    return pages.back();
}

void ReadBand(Reader& in, bool longForm, int32_t recordMode, int32_t generation, OrbxPageRead& page) {
    OrbxBandRecordRead band;
    band.longForm = longForm;
    const size_t head = (longForm ? 2 : 1) + (recordMode == 0 ? 9 : 10);
    Need(in, head, "band header");
    band.bandNumber = static_cast<int32_t>(in.Get(longForm ? 2 : 1));
    band.extent = static_cast<int32_t>(in.Get(2));
    band.lines = static_cast<int32_t>(in.Get(2));
    if (recordMode != 0) band.colourId = static_cast<int32_t>(in.Get(1));
    band.code = static_cast<int32_t>(in.Get(1));
    const bool withSum = !(recordMode == 0 && generation == 0);
    band.data = ReadPayload(in, in.Get(4), withSum);
    CheckBandPlace(page, band);
    CheckBandOnce(page, band, recordMode);
    page.bands.push_back(band);
    if (recordMode != 1) return;
    // Segments of the further planes, then 0x00.
    for (;;) {
        Need(in, 1, "segment");
        const auto colourId = static_cast<int32_t>(in.Get(1));
        if (colourId == 0) return;
        Need(in, 5, "segment header");
        // Starts as a copy so that band number, extent and lines carry over; the segment itself
        // brings colour id, code and data. The place check need not be repeated for the same
        // lines.
        OrbxBandRecordRead segment = band;
        segment.segment = true;
        segment.colourId = colourId;
        segment.code = static_cast<int32_t>(in.Get(1));
        segment.data = ReadPayload(in, in.Get(4), true);
        CheckBandOnce(page, segment, recordMode);
        page.bands.push_back(segment);
    }
}

void ReadPacket(Reader& in, OrbxPageRead& page) {
    Need(in, 11, "packet header");
    OrbxPacketRead packet;
    packet.counter = static_cast<int32_t>(in.Get(1));
    packet.rowBytes = static_cast<int32_t>(in.Get(2));
    packet.lines = static_cast<int32_t>(in.Get(2));
    packet.colourId = static_cast<int32_t>(in.Get(1));
    packet.code = static_cast<int32_t>(in.Get(1));
    const uint32_t length = in.Get(4);
    // 32 bytes of sub-header and 4 of sum are the least a packet can hold. A length of 100 leaves
    // 64 bytes of payload.
    if (length < 36) throw Failure{"packet length"};
    Need(in, length, "packet");
    const std::vector<uint8_t> sub = in.Take(32);
    uint32_t sum = 0;
    for (const uint8_t byte : sub) sum += byte;
    const uint32_t padded = static_cast<uint32_t>(sub[4] << 24 | sub[5] << 16 | sub[6] << 8 | sub[7]);
    if (sub[0] != 0x39 || sub[1] != 0xAB || sub[2] != 0xCD || sub[3] != 0xEF) throw Failure{"packet magic"};
    if (padded != length - 36) throw Failure{"packet payload size"};
    packet.position = sub[8];
    if (packet.position > 2) throw Failure{"packet position"};
    for (size_t i = 9; i < 32; ++i) {
        if (sub[i] != 0) throw Failure{"packet sub-header fill"};
    }
    if (packet.position != 0 && padded % 32 != 0) throw Failure{"packet padding"};
    packet.payload = in.Take(padded);
    for (const uint8_t byte : packet.payload) sum += byte;
    if (in.Get(4) != sum) throw Failure{"packet byte sum"};
    // Within a plane: counters 0, 1, 2, ..., position 0 first, 2 last.
    int32_t previous = -1;
    int32_t previousPosition = -1;
    // Finds the newest packet of the same colour, since packets of different planes may be
    // interleaved. Both values stay -1 when this is the plane's first.
    for (const OrbxPacketRead& earlier : page.packets) {
        if (earlier.colourId == packet.colourId) {
            previous = earlier.counter;
            previousPosition = earlier.position;
        }
    }
    if (previousPosition == 2) throw Failure{"packet after the plane's last"};
    if (packet.counter != ((previous + 1) & 0xFF)) throw Failure{"packet counter"};
    // The counter is one byte and returns to 0 after 255, so a counter of 0 alone does not mark
    // the first packet; having no earlier one does.
    if ((packet.counter == 0 && previous < 0) != (packet.position == 0)) throw Failure{"first packet position"};
    page.packets.push_back(std::move(packet));
}

std::optional<OrbxJobRead> ParseJob(const std::vector<uint8_t>& stream, int32_t recordMode,
                                    int32_t generation, bool packets, std::string* error);

}  // namespace

std::optional<OrbxJobRead> ParseOrbxJob(const std::vector<uint8_t>& stream, int32_t recordMode,
                                        int32_t generation, std::string* error) {
    return ParseJob(stream, recordMode, generation, false, error);
}

std::optional<OrbxJobRead> ParseOrbxPacketJob(const std::vector<uint8_t>& stream, std::string* error) {
    // Mode 1 means no page extension is expected. The generation has no effect in this mode.
    return ParseJob(stream, 1, 2, true, error);
}

std::vector<uint8_t> JoinPacketPayloads(const OrbxPageRead& page, int32_t colourId) {
    std::vector<uint8_t> joined;
    for (const OrbxPacketRead& packet : page.packets) {
        if (packet.colourId != colourId) continue;
        std::vector<uint8_t> payload = packet.payload;
        // Trailing zeros are dropped from the last packet alone; in earlier ones they may be image
        // data. The closing marker ends in a non-zero byte, which stops the trimming: 64 bytes
        // with 5 zeros at the end keep 59.
        if (packet.position == 2) {
            // Up to 31 padding bytes after the image's final ESC SDNORM.
            size_t keep = payload.size();
            while (keep > 0 && payload.size() - keep < 31 && payload[keep - 1] == 0) --keep;
            payload.resize(keep);
        }
        joined.insert(joined.end(), payload.begin(), payload.end());
    }
    return joined;
}

namespace {

std::optional<OrbxJobRead> ParseJob(const std::vector<uint8_t>& stream, int32_t recordMode,
                                    int32_t generation, bool packets, std::string* error) {
    OrbxJobRead job;
    try {
        // A byte-for-byte copy, zeros included, so offsets found in the text are valid in the
        // stream and the other way round.
        const std::string text(stream.begin(), stream.end());
        if (text.compare(0, kExit.size(), kExit) != 0) throw Failure{"no universal exit first"};
        const size_t language = text.find(kLanguage);
        if (language == std::string::npos) throw Failure{"no language line"};
        job.pjl = text.substr(kExit.size(), language - kExit.size());
        Reader in(stream, language + kLanguage.size());
        // Holds an orientation record until the next page record takes it over and clears it; it
        // turns that one page.
        bool turned = false;
        for (;;) {
            Need(in, 1, "record");
            const uint32_t tag = in.Get(1);
            if (tag == 0x09) break;
            switch (tag) {
                case 0x05:
                    Need(in, 1, "orientation");
                    if (in.Get(1) != 0x01) throw Failure{"orientation record"};
                    turned = true;
                    break;
                case 0x00: {
                    if (!job.pages.empty() && job.pages.back().copies < 0) throw Failure{"page not ended"};
                    Need(in, 16, "page record");
                    OrbxPageRead page;
                    page.turned = turned;
                    turned = false;
                    const std::vector<uint8_t> rest = in.Take(16);
                    // The tag is already consumed, so the 16 bytes go in from index 1.
                    std::memcpy(page.pageRecord.data() + 1, rest.data(), 16);
                    DeclareBandArea(page);
                    // The extension has to be consumed here: its first byte, 0x15, would otherwise
                    // be taken for a long data record by the switch.
                    if (recordMode == 3) {
                        Need(in, 17, "page extension");
                        const std::vector<uint8_t> extension = in.Take(17);
                        std::copy(extension.begin(), extension.end(), page.extension.begin());
                        const bool zeros = std::all_of(extension.begin() + 10, extension.end(),
                                                       [](uint8_t b) { return b == 0; });
                        if (extension[0] != 0x15 || extension[1] != 0 || extension[2] != 0 || extension[3] != 0 ||
                            extension[4] != 17 || extension[5] != generation || extension[6] == 0 ||
                            extension[7] == 0 || extension[8] > 1 || extension[9] > 1 || !zeros) {
                            throw Failure{"page extension"};
                        }
                    }
                    job.pages.push_back(page);
                    break;
                }
                case 0x14:
                case 0x15: {
                    OrbxPageRead& page = OpenPage(job.pages);
                    const bool longForm = tag == 0x15;
                    Need(in, longForm ? 7 : 3, "data record header");
                    OrbxDataRecordRead record;
                    record.longForm = longForm;
                    record.id = static_cast<int32_t>(in.Get(longForm ? 2 : 1));
                    record.type = static_cast<int32_t>(in.Get(1));
                    const uint32_t length = in.Get(longForm ? 4 : 1);
                    Need(in, length, "data record");
                    record.data = in.Take(length);
                    page.dataRecords.push_back(record);
                    break;
                }
                case 0x13: {
                    OrbxPageRead& page = OpenPage(job.pages);
                    Need(in, 39, "JBIG header record");
                    // The reads run left to right and each moves the cursor, so their order is the
                    // field order. 35 is what follows the first field: 39 - 4.
                    if (in.Get(4) != 35 || in.Get(3) != 0x150000 || in.Get(4) != 0 || in.Get(4) != 20) {
                        throw Failure{"JBIG header record head"};
                    }
                    OrbxJbigHeaderRead header;
                    // Ties the header to the band records read after it.
                    header.bandsBefore = page.bands.size();
                    const std::vector<uint8_t> bih = in.Take(20);
                    std::copy(bih.begin(), bih.end(), header.bih.begin());
                    uint32_t sum = 0;
                    for (const uint8_t byte : bih) sum += byte;
                    if (in.Get(4) != sum) throw Failure{"JBIG header byte sum"};
                    page.jbigHeaders.push_back(header);
                    break;
                }
                case 0x0C:
                    if (packets) {
                        ReadPacket(in, OpenPage(job.pages));
                    } else {
                        ReadBand(in, false, recordMode, generation, OpenPage(job.pages));
                    }
                    break;
                case 0x16: {
                    Need(in, 1, "long band tag");
                    if (in.Get(1) != (recordMode == 0 ? 0x01u : 0x02u)) throw Failure{"long band tag"};
                    ReadBand(in, true, recordMode, generation, OpenPage(job.pages));
                    break;
                }
                case 0x01: {
                    OrbxPageRead& page = OpenPage(job.pages);
                    Need(in, 2, "end of page");
                    // Closes the page. The two-byte value cannot be negative, so even 0 copies
                    // counts as ended.
                    page.copies = static_cast<int32_t>(in.Get(2));
                    break;
                }
                default:
                    // An unknown record has no known length to skip, so reading cannot go on.
                    throw Failure{"unknown record tag " + std::to_string(tag)};
            }
        }
        if (!job.pages.empty() && job.pages.back().copies < 0) throw Failure{"last page not ended"};
        // Compares to the end of the text, so bytes after the closing sequence fail as well as a
        // missing one.
        if (text.compare(in.at(), std::string::npos, kExit) != 0) throw Failure{"no universal exit last"};
    } catch (const Failure& failure) {
        // The message is optional, and error is left untouched when the job parses.
        if (error != nullptr) *error = failure.what;
        return std::nullopt;
    }
    return job;
}

}  // namespace

}  // namespace tvra::testing
