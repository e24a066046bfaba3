// The TOLVA reader of the stream oracle: the PJL job header and trailer line
// by line, per page its four command lines, band records whose lengths and
// fields agree with the page's paper and resolution, payloads decoded by
// their compression code, and the page's print command.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/compress/bit_codec_decoders.h"
#include "output/oracle/stream_oracle.h"
#include "platform/byte_order.h"

namespace tvra::testing {
namespace {

constexpr std::string_view kExit = "\x1B%-12345X";

// A cursor over the stream. A read that fails leaves the position where it was, so a caller can
// try an optional line and go on with the next. The position never passes the end, which keeps the
// subtractions from the size from wrapping.
class TolvaWalk {
public:
    explicit TolvaWalk(std::span<const uint8_t> stream) : stream_(stream) {}

    bool AtEnd() const { return at_ == stream_.size(); }
    size_t at() const { return at_; }

    // Takes `text` when the stream continues with it.
    bool Take(std::string_view text) {
        if (stream_.size() - at_ < text.size()) return false;
        if (std::string_view(reinterpret_cast<const char*>(stream_.data() + at_), text.size()) != text) {
            return false;
        }
        at_ += text.size();
        return true;
    }
    // A line starting with `prefix`, up to its CR LF: the rest of the line.
    std::optional<std::string> Line(std::string_view prefix) {
        // The text after the prefix may be empty: a line that is only the prefix gives an empty
        // string, which still counts as found. Callers that test the result alone accept any text
        // there.
        const size_t start = at_;
        if (!Take(prefix)) return std::nullopt;
        std::string rest;
        // Looks one byte ahead, so the loop stops while both bytes of a CR LF can still be read. A
        // lone CR or LF belongs to the text.
        while (at_ + 1 < stream_.size() && !(stream_[at_] == '\r' && stream_[at_ + 1] == '\n')) {
            rest.push_back(static_cast<char>(stream_[at_++]));
        }
        if (at_ + 1 >= stream_.size()) {
            // No CR LF before the end of the stream: the prefix is given back too, as if the line
            // had not been there.
            at_ = start;
            return std::nullopt;
        }
        at_ += 2;
        return rest;
    }
    // Empty both when too few bytes are left and when `count` is 0. A caller that may ask for 0
    // has to compare sizes, as the payload check does, and not test for empty.
    std::span<const uint8_t> Bytes(size_t count) {
        if (stream_.size() - at_ < count) return {};
        const std::span<const uint8_t> bytes = stream_.subspan(at_, count);
        at_ += count;
        return bytes;
    }
    bool StartsWith(uint8_t byte) const { return at_ < stream_.size() && stream_[at_] == byte; }

private:
    std::span<const uint8_t> stream_;
    size_t at_ = 0;
};

// Bytes of a line by the paper of the page line; every other name is letter.
int32_t LineBytesOf(const std::string& paper) {
    static const std::map<std::string, int32_t> kBytes = {
        {"EXECUTIVE", 520}, {"A4", 596}, {"A5", 420}, {"JISB5", 516}, {"COM10", 288}, {"A6", 288},
        {"DL", 300},        {"C5", 456}, {"C6", 320}, {"B5", 496},    {"MONARCH", 268},
    };
    const auto found = kBytes.find(paper);
    // A name not in the table is not a fault: it gets the 616 bytes of letter, and the width check
    // of each band then decides.
    return found != kBytes.end() ? found->second : 616;
}

std::optional<std::vector<uint8_t>> DecodeTolvaPayload(int32_t code, const std::vector<uint8_t>& data,
                                                       int32_t rowBytes, int32_t lines) {
    // An unknown code and data that does not fit its size both give no value, and the caller
    // reports either as a payload that does not decode.
    switch (code) {
        case 0:
            // Code 0 is stored as it is, so only the size can be checked. Widening before the
            // product keeps it from overflowing 32 bits.
            if (data.size() != static_cast<size_t>(rowBytes) * lines) return std::nullopt;
            return data;
        case 3: return DecodePackBitsWithTiff(data, rowBytes, lines);
        case 4: return DecodeBitRuns(data, rowBytes, lines, false);
        case 6: return DecodePackBitsExtLines(data, rowBytes, lines);
        default: return std::nullopt;
    }
}

// Stops at the first fault, so the reason names the earliest one. The structure is checked in
// every case; bands are compared only when an expectation is given.
StreamVerdict CheckTolvaJob(int32_t emulation, std::span<const uint8_t> stream, const JobExpectation* expected) {
    TolvaWalk walk(stream);
    if (!walk.Take(kExit)) return StreamVerdict::Malformed("job does not start with the universal exit");
    if (!walk.Line("@PJL SET PAPERTYPE = ")) return StreamVerdict::Malformed("no paper type line");
    // These two lines may be missing, so their results are ignored. When present they have to come
    // in this order, between the paper type and the language line.
    walk.Line("@PJL SET TONERSAVE = ");
    walk.Line("@PJL SET DENSITY = ");
    if (!walk.Line("@PJL ENTER LANGUAGE = TOLVA") || !walk.Line("$PJL JOB START")) {
        return StreamVerdict::Malformed("job header does not enter the language and start the job");
    }
    // The bands the driver sent with ink, in order: one record each.
    std::vector<const SentBand*> inked;
    if (expected != nullptr) {
        for (const SentBand& band : expected->bands) {
            if (band.planes.size() != 1) return StreamVerdict::Malformed("a band of other than one plane sent");
            // Blank bands have no record in the stream and are left out here, so the list matches
            // the records one to one. It points into the expectation, which outlives the walk.
            if (!IsBlankPlane(band.planes[0])) inked.push_back(&band);
        }
    }
    size_t next = 0;
    int32_t page = 0;
    // Each page opens with a resolution line; the first line that is none ends the loop, and the
    // trailer has to follow there. A job without pages gets through to the trailer check.
    for (std::optional<std::string> resolution; (resolution = walk.Line("$PJL RESOLUTION = ")); ++page) {
        const std::string name = "page " + std::to_string(page);
        int32_t dpi = 0;
        // stoi throws on text without a number and on a number out of range; both become a verdict
        // instead of ending the caller.
        try {
            dpi = std::stoi(*resolution);
        } catch (...) {
            return StreamVerdict::Malformed(name + ": resolution " + *resolution);
        }
        if (dpi <= 0) return StreamVerdict::Malformed(name + ": resolution " + *resolution);
        if (!walk.Line("$PJL COPIES = ")) return StreamVerdict::Malformed(name + ": no copies line");
        const std::optional<std::string> media = walk.Line("$PJL PAGE ");
        // A missing line and a line without a space both end as npos, so behind the next check
        // `media` holds a value.
        const size_t space = media ? media->find(' ') : std::string::npos;
        if (space == std::string::npos) return StreamVerdict::Malformed(name + ": no paper and source line");
        const std::string source = media->substr(space + 1);
        if (source != "FIRST" && source != "SECOND" && source != "MANUAL" && source != "MPENV" &&
            source != "AUTO") {
            return StreamVerdict::Malformed(name + ": paper source " + source);
        }
        const int32_t lineBytes = LineBytesOf(media->substr(0, space));
        // At 300 dpi half the line's bytes are rounded up to whole groups of four, 32 pixels each.
        // A4 has 596: 298 + 3 = 301, / 4 = 75, * 32 = 2400 pixels. At other resolutions it is 8 *
        // 596 = 4768.
        const int32_t width = dpi == 300 ? 32 * ((lineBytes / 2 + 3) / 4) : 8 * lineBytes;
        if (!walk.Line("$PJL BITMAP START")) return StreamVerdict::Malformed(name + ": no bitmap start");
        // A record starts with the high byte of its length, and '$' is 0x24, so a record would
        // need over 600 million bytes to be taken for a command. At the end of the stream the loop
        // is entered once more and the empty head reports it.
        while (!walk.StartsWith('$')) {
            const std::span<const uint8_t> head = walk.Bytes(12);
            if (head.empty()) return StreamVerdict::Malformed(name + ": stream ends inside the page");
            const uint32_t length = LoadBe32(head.data());
            const int32_t number = LoadBe16(head.data() + 4);
            const int32_t code = head[6];
            const int32_t lines = LoadBe16(head.data() + 8);
            const int32_t bandWidth = LoadBe16(head.data() + 10);
            const std::string band = name + " band " + std::to_string(number);
            // The length counts the 8 bytes of the head that follow it. Below 8, the unsigned
            // subtraction for the payload would wrap to a huge count.
            if (length < 8 || head[7] != 0) return StreamVerdict::Malformed(band + ": bad record head");
            if (bandWidth != width) {
                return StreamVerdict::Malformed(band + ": " + std::to_string(bandWidth) + " pixels wide on paper " +
                                                std::to_string(width) + " wide");
            }
            if (lines <= 0 || lines > 256) return StreamVerdict::Malformed(band + ": " + std::to_string(lines) + " lines");
            const std::span<const uint8_t> payload = walk.Bytes(length - 8);
            // A length of exactly 8 passes with an empty payload; it is left to the decoder to
            // accept or refuse it.
            if (payload.size() != length - 8) return StreamVerdict::Malformed(band + ": record runs past the stream");
            const int32_t rowBytes = (bandWidth + 7) / 8;
            const std::optional<std::vector<uint8_t>> decoded =
                DecodeTolvaPayload(code, {payload.begin(), payload.end()}, rowBytes, lines);
            if (!decoded) {
                return StreamVerdict::Malformed(band + ": payload of code " + std::to_string(code) + " does not decode");
            }
            if (expected == nullptr) continue;
            // `next` runs on across the pages, so the records of the whole job have to come in the
            // order in which the bands were sent.
            if (next >= inked.size()) return StreamVerdict::Malformed(band + ": a band the driver did not send");
            const SentBand& sent = *inked[next++];
            if (sent.page != page || sent.bandNumber != number || sent.lines != lines || sent.rowBytes != rowBytes) {
                return StreamVerdict::Malformed(band + ": not the band the driver sent (page " +
                                                std::to_string(sent.page) + " band " +
                                                std::to_string(sent.bandNumber) + ")");
            }
            // Dots go out as 1 bits.
            std::vector<uint8_t> inverted = sent.planes[0];
            for (uint8_t& byte : inverted) byte = static_cast<uint8_t>(~byte);
            if (*decoded != inverted) {
                // Finds the first byte that differs. When one side is only the start of the other,
                // this is the length of the shorter.
                size_t at = 0;
                while (at < decoded->size() && at < inverted.size() && (*decoded)[at] == inverted[at]) ++at;
                return StreamVerdict::Malformed(band + ": decodes to other bytes than the inverted band sent, from byte " +
                                                std::to_string(at) + " of " + std::to_string(inverted.size()) +
                                                " (code " + std::to_string(code) + ")");
            }
        }
        // A '$' ended the band loop, but it may begin any command; only this one closes the page.
        if (!walk.Take("$PJL PRINT 4\r\n")) return StreamVerdict::Malformed(name + ": not closed by its print command");
    }
    // The parts are taken in order up to the first that fails, so the reported byte is where that
    // part should have begun. AtEnd comes last and refuses anything behind the closing exit.
    if (!walk.Take("$PJL EOJ\r\n$PJL SYNC\r\n$PJL RELEASE 0 2047\r\n") ||
        !walk.Take("$PJL GARBAGE\r\n") || !walk.Take(kExit) || !walk.Take("\r\n") || !walk.AtEnd()) {
        return StreamVerdict::Malformed("job not closed by its trailer at byte " + std::to_string(walk.at()));
    }
    // Can be told only after the last page: with three inked bands and two records, one is left
    // over here.
    if (expected != nullptr && next != inked.size()) {
        return StreamVerdict::Malformed(std::to_string(inked.size() - next) + " inked bands have no record");
    }
    (void)emulation;
    return StreamVerdict::Fine();
}

// Nothing refers to this object by name; linking this translation unit into the program is what
// makes the reader known.
const StreamReaderRegistration kTolva({100, 105, 110}, &CheckTolvaJob);

}  // namespace
}  // namespace tvra::testing
