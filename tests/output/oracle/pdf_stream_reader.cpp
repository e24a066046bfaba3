// The reader of the PDF (10) and PCLm (20) documents: the header line, a
// cross-reference table whose every entry points at its own object, a
// trailer whose /Size counts the table, startxref pointing at the table, a
// page tree whose /Count is the number of page objects (at least one), every
// object referred to in the table, streams whose /Length (direct or through
// an object) ends exactly before "endstream", and JPEG images that are whole:
// SOI to EOI, and one restart marker per restart interval the frame holds,
// in their order.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/oracle/stream_oracle.h"

namespace tvra::testing {
namespace {

using Text = std::string_view;

// Skips spaces and line ends, then reads a decimal number up to the first character that is no
// digit: at 0 in " 12 0 R" it returns 12 and sets end to 3. Without digits, or beyond int64_t, it
// returns nullopt and leaves end untouched. The start must not lie beyond the text's end.
std::optional<int64_t> NumberAt(Text text, size_t at, size_t* end = nullptr) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r')) ++at;
    int64_t value = 0;
    const auto [next, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc{}) return std::nullopt;
    if (end != nullptr) *end = static_cast<size_t>(next - text.data());
    return value;
}

// Counts matches that do not overlap. The searched text must not be empty, or the search would
// never move on.
size_t Count(Text text, Text what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != Text::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The offset of object `number` from the cross-reference table, checked.
struct CrossReference {
    // The index is the object number, so numbers that no subsection lists need a place as well;
    // they hold -1 like free entries.
    std::vector<int64_t> offsets;  // -1 for free entries
};

// Fills the table in ascending object order, so the size of offsets is at any time the lowest
// number the next subsection may start with. The later checks index and follow these offsets, so
// this must succeed before they run.
StreamVerdict ReadCrossReference(Text text, CrossReference* table) {
    const size_t startxref = text.rfind("startxref");
    if (startxref == Text::npos) return StreamVerdict::Malformed("no startxref");
    const std::optional<int64_t> xref = NumberAt(text, startxref + 9);
    if (!xref || *xref < 0 || static_cast<uint64_t>(*xref) >= text.size() ||
        text.substr(static_cast<size_t>(*xref), 4) != "xref") {
        return StreamVerdict::Malformed("startxref does not point at the cross-reference table");
    }
    size_t at = static_cast<size_t>(*xref) + 4;
    constexpr size_t kEntryBytes = 20;
    // Subsections of "first count" heads and their entries, up to the trailer.
    for (;;) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
        if (text.substr(at, 7) == "trailer") break;
        const std::optional<int64_t> first = NumberAt(text, at, &at);
        const std::optional<int64_t> count = NumberAt(text, at, &at);
        // Subsections run upwards; the numbers between them are objects that
        // were never placed.
        if (!first || !count || *first < static_cast<int64_t>(table->offsets.size()) || *count < 1 ||
            *first > 1'000'000 || *count > 1'000'000) {
            return StreamVerdict::Malformed("bad cross-reference subsection head");
        }
        // Fills the gap before this subsection: after "0 3", a head of "5 2" puts -1 at 3 and 4,
        // and the entries pushed below land at 5 and 6. The limit of a million on both numbers
        // bounds this allocation.
        table->offsets.resize(static_cast<size_t>(*first), -1);
        while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
        // Checked for the whole subsection at once, so that each entry cut below has its full 20
        // bytes and the fixed indexes into it stay in range.
        if (text.size() - at < static_cast<size_t>(*count) * kEntryBytes) {
            return StreamVerdict::Malformed("cross-reference table runs past the stream");
        }
        for (int64_t i = *first; i < *first + *count; ++i, at += kEntryBytes) {
            const Text entry = text.substr(at, kEntryBytes);
            // An entry looks like "0000000017 00000 n" and two line-end bytes: the offset in bytes
            // 0 to 9, the generation in 11 to 15, the kind at 17.
            if (entry[10] != ' ' || entry[16] != ' ' || (entry[17] != 'n' && entry[17] != 'f') ||
                entry[19] != '\n') {
                return StreamVerdict::Malformed("cross-reference entry " + std::to_string(i) +
                                                " is not 20 bytes of offset, generation and kind");
            }
            const std::optional<int64_t> offset = NumberAt(entry, 0);
            if (!offset) return StreamVerdict::Malformed("bad offset in entry " + std::to_string(i));
            if (entry[17] == 'f') {
                table->offsets.push_back(-1);
                continue;
            }
            const std::string head = std::to_string(i) + " 0 obj";
            if (*offset < 0 || static_cast<uint64_t>(*offset) >= text.size() ||
                text.substr(static_cast<size_t>(*offset), head.size()) != head) {
                return StreamVerdict::Malformed("entry " + std::to_string(i) +
                                                " does not point at its object");
            }
            table->offsets.push_back(*offset);
        }
    }
    // Free entries and gaps count too, so this is the highest object number plus one: 7 for the
    // subsections "0 3" and "5 2".
    const auto count = static_cast<int64_t>(table->offsets.size());
    const size_t trailer = text.find("trailer", at);
    if (trailer == Text::npos || trailer > startxref) return StreamVerdict::Malformed("no trailer");
    const size_t size = text.find("/Size", trailer);
    if (size == Text::npos || size > startxref || NumberAt(text, size + 5) != count) {
        return StreamVerdict::Malformed("trailer /Size does not count the cross-reference table");
    }
    return StreamVerdict::Fine();
}

// Reads two bytes, high byte first; the caller makes sure both exist. The casts through uint8_t
// matter where char is signed, as a byte such as 0xFF would otherwise spread its sign over the
// upper bits.
uint32_t Word(Text text, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[at])) << 8 | static_cast<uint8_t>(text[at + 1]);
}

// A JPEG image is whole: SOI first, EOI last and, with a restart interval,
// the restart markers of every interval the frame holds (the last one may
// close the last interval too), cycling from RST0.
StreamVerdict CheckJpeg(Text jpeg) {
    if (jpeg.size() < 4 || Word(jpeg, 0) != 0xFFD8 || Word(jpeg, jpeg.size() - 2) != 0xFFD9) {
        return StreamVerdict::Malformed("an image is not SOI to EOI");
    }
    int64_t width = 0, height = 0, mcu = 8, interval = 0;
    size_t at = 2;
    for (;;) {
        // A header segment is a two-byte marker and a two-byte length that counts itself but not
        // the marker, hence the step of 2 + length. The loop leaves at the start-of-scan segment,
        // with the position on the first byte of compressed data.
        if (at + 4 > jpeg.size() || static_cast<uint8_t>(jpeg[at]) != 0xFF) {
            return StreamVerdict::Malformed("an image's headers are cut");
        }
        const uint8_t marker = static_cast<uint8_t>(jpeg[at + 1]);
        const size_t length = Word(jpeg, at + 2);
        if (at + 2 + length > jpeg.size()) return StreamVerdict::Malformed("an image's headers are cut");
        // In a baseline frame header the height is at 5, the width at 7 and the first component's
        // sampling factors at 11, counted from the marker. Factors of 2 x 2 (0x22) make an MCU 16
        // pixels wide and high. A length of 11 is the least that keeps byte 11 inside the segment.
        if (marker == 0xC0 && length >= 11) {
            height = Word(jpeg, at + 5);
            width = Word(jpeg, at + 7);
            mcu = static_cast<uint8_t>(jpeg[at + 11]) == 0x22 ? 16 : 8;
        }
        if (marker == 0xDD && length >= 4) interval = Word(jpeg, at + 4);
        at += 2 + length;
        if (marker == 0xDA) break;
    }
    if (interval == 0 || width == 0 || height == 0) return StreamVerdict::Fine();
    const int64_t columns = (width + mcu - 1) / mcu;
    if (interval % columns != 0) return StreamVerdict::Malformed("a restart interval of part of an MCU row");
    const int64_t rows = (height + mcu - 1) / mcu;
    // The interval counts MCUs, and the check above made it whole MCU rows, so this divisor is at
    // least 1. For 1700 x 2200 pixels with 16-pixel MCUs there are 107 columns and 138 rows; an
    // interval of 214 spans 2 rows, which gives 69 intervals and so 68 or 69 markers.
    const int64_t intervals = (rows + interval / columns - 1) / (interval / columns);
    int64_t markers = 0;
    // The bound keeps both bytes read here ahead of the closing EOI, which would otherwise be
    // refused as a marker inside the data.
    for (size_t i = at; i + 3 < jpeg.size(); ++i) {
        if (static_cast<uint8_t>(jpeg[i]) != 0xFF) continue;
        const uint8_t next = static_cast<uint8_t>(jpeg[i + 1]);
        // 0xFF 0x00 is a data byte of 0xFF with its stuffed zero. After 0xFF 0xFF the second byte
        // is looked at again, since it may begin a marker.
        if (next == 0x00 || next == 0xFF) continue;
        if (next < 0xD0 || next > 0xD7) return StreamVerdict::Malformed("a marker inside an image's data");
        if (next != 0xD0 + markers % 8) return StreamVerdict::Malformed("restart markers out of order");
        ++markers;
        ++i;
    }
    if (markers != intervals && markers != intervals - 1) {
        return StreamVerdict::Malformed("an image of " + std::to_string(intervals) + " restart intervals has " +
                                        std::to_string(markers) + " restart markers");
    }
    return StreamVerdict::Fine();
}

// Every stream's data ends where its /Length says, and every JPEG image is
// whole; `data` gets the data's places.
StreamVerdict CheckStreams(Text text, const CrossReference& table, std::vector<std::pair<size_t, size_t>>* data) {
    for (size_t at = text.find("stream\n"); at != Text::npos; at = text.find("stream\n", at + 7)) {
        if (at >= 3 && text.substr(at - 3, 3) == "end") continue;
        // Both searches run backwards from the keyword, so they find the nearest object head and
        // the nearest /Length. A /Length ahead of the head belongs to an earlier object.
        const size_t object = text.rfind(" 0 obj", at);
        const size_t length = text.rfind("/Length", at);
        if (object == Text::npos || length == Text::npos || length < object) {
            return StreamVerdict::Malformed("a stream without /Length");
        }
        size_t end = 0;
        std::optional<int64_t> value = NumberAt(text, length + 7, &end);
        if (value && text.substr(end, 5) == " 0 R\n") {  // indirect
            const int64_t number = *value;
            if (number < 0 || static_cast<uint64_t>(number) >= table.offsets.size() ||
                table.offsets[static_cast<size_t>(number)] < 0) {
                return StreamVerdict::Malformed("a stream length refers to no object");
            }
            // Skips the digits and the 6 characters of " 0 obj", which ReadCrossReference found at
            // this offset: for object 12 at 500, reading starts at 508.
            value = NumberAt(text, static_cast<size_t>(table.offsets[static_cast<size_t>(number)]) +
                                       std::to_string(number).size() + 6);
        }
        const size_t start = at + 7;
        if (!value || *value < 0 || static_cast<uint64_t>(*value) > text.size() - start) {
            return StreamVerdict::Malformed("a stream length runs past the document");
        }
        // One newline may stand between the data and the keyword without being counted in /Length.
        const Text after = text.substr(start + static_cast<size_t>(*value), 10);
        if (after != "\nendstream" && after.substr(0, 9) != "endstream") {
            return StreamVerdict::Malformed("a stream's data does not end at its /Length");
        }
        if (text.substr(object, at - object).find("/DCTDecode") != Text::npos) {
            if (StreamVerdict verdict = CheckJpeg(text.substr(start, static_cast<size_t>(*value)));
                !verdict.wellFormed) {
                return verdict;
            }
        }
        data->emplace_back(start, start + static_cast<size_t>(*value));
        // Going on from the end of the data keeps a "stream\n" among the data's own bytes from
        // being taken for another stream.
        at = start + static_cast<size_t>(*value);
    }
    return StreamVerdict::Fine();
}

// Every "N 0 R" outside the streams' data names an object of the table.
StreamVerdict CheckReferences(Text text, const CrossReference& table,
                              const std::vector<std::pair<size_t, size_t>>& data) {
    size_t from = 0;
    // Walks the text between the data ranges, one piece more than there are ranges: with data at
    // 100 to 200 and 300 to 350 the pieces are 0 to 100, 200 to 300 and 350 to the end. The ranges
    // must be ascending and disjoint, as CheckStreams leaves them. Data is left out because its
    // bytes may spell a reference by chance.
    for (size_t piece = 0; piece <= data.size(); ++piece) {
        const size_t to = piece < data.size() ? data[piece].first : text.size();
        const Text part = text.substr(from, to - from);
        for (size_t at = part.find(" 0 R"); at != Text::npos; at = part.find(" 0 R", at + 4)) {
            size_t first = at;
            while (first > 0 && part[first - 1] >= '0' && part[first - 1] <= '9') --first;
            const std::optional<int64_t> number = NumberAt(part, first);
            if (first == at || !number || *number < 0 || static_cast<uint64_t>(*number) >= table.offsets.size() ||
                table.offsets[static_cast<size_t>(*number)] < 0) {
                return StreamVerdict::Malformed("a reference to object " + std::string(part.substr(first, at - first)) +
                                                ", which the table does not hold");
            }
        }
        if (piece < data.size()) from = data[piece].second;
    }
    return StreamVerdict::Fine();
}

StreamVerdict CheckPdfJob(int32_t, std::span<const uint8_t> stream, const JobExpectation*) {
    const Text text(reinterpret_cast<const char*>(stream.data()), stream.size());
    if (text.substr(0, 7) != "%PDF-1.") return StreamVerdict::Malformed("no PDF header");
    const size_t eof = text.rfind("%%EOF");
    if (eof == Text::npos || text.find_first_not_of("\r\n", eof + 5) != Text::npos) {
        return StreamVerdict::Malformed("the document does not end with %%EOF");
    }
    CrossReference table;
    if (StreamVerdict verdict = ReadCrossReference(text, &table); !verdict.wellFormed) return verdict;
    // The table's reader proved that each entry in use has its object; equal counts are the test
    // for the other direction, an object that the table does not list.
    const size_t objects = Count(text, " 0 obj");
    const auto inUse = static_cast<size_t>(std::count_if(table.offsets.begin(), table.offsets.end(),
                                                         [](int64_t offset) { return offset >= 0; }));
    if (objects != inUse) {
        return StreamVerdict::Malformed(std::to_string(objects) + " objects for " + std::to_string(inUse) +
                                        " cross-reference entries in use");
    }
    const size_t pagesTree = text.find("/Type/Pages") != Text::npos ? text.find("/Type/Pages")
                                                                    : text.find("/Type /Pages");
    const size_t countAt = pagesTree == Text::npos ? Text::npos : text.find("/Count", pagesTree);
    // The newline in the pattern keeps "/Type/Pages" from counting as a page, so a page object is
    // counted only when its type ends the line.
    const size_t pages = Count(text, "/Type/Page\n") + Count(text, "/Type /Page\n");
    if (countAt == Text::npos || NumberAt(text, countAt + 6) != static_cast<int64_t>(pages)) {
        return StreamVerdict::Malformed("the page tree's /Count is not the number of pages (" +
                                        std::to_string(pages) + ")");
    }
    // Readers take no document without pages.
    if (pages == 0) return StreamVerdict::Malformed("a document without pages");
    std::vector<std::pair<size_t, size_t>> data;
    if (StreamVerdict verdict = CheckStreams(text, table, &data); !verdict.wellFormed) return verdict;
    return CheckReferences(text, table, data);
}

const StreamReaderRegistration kPdfRegistered({10, 20}, &CheckPdfJob);

}  // namespace
}  // namespace tvra::testing
