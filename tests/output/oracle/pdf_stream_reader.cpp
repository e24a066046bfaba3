// The reader of the PDF (10) and PCLm (20) documents: the header line, a
// cross-reference table whose every entry points at its own object (its
// subsections may skip objects never placed, such as the strip of a band the
// driver did not send), a
// trailer whose /Size counts the table, startxref pointing at the table, a
// page tree whose /Count is the number of page objects, and streams whose
// /Length (direct or through an object) ends exactly before "endstream". A
// job without pages writes the header alone.
#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "output/oracle/stream_oracle.h"

namespace tvra::testing {
namespace {

using Text = std::string_view;

std::optional<int64_t> NumberAt(Text text, size_t at, size_t* end = nullptr) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r')) ++at;
    int64_t value = 0;
    const auto [next, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc{}) return std::nullopt;
    if (end != nullptr) *end = static_cast<size_t>(next - text.data());
    return value;
}

size_t Count(Text text, Text what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != Text::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The offset of object `number` from the cross-reference table, checked.
struct CrossReference {
    std::vector<int64_t> offsets;  // -1 for free entries
};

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
        table->offsets.resize(static_cast<size_t>(*first), -1);
        while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
        if (text.size() - at < static_cast<size_t>(*count) * kEntryBytes) {
            return StreamVerdict::Malformed("cross-reference table runs past the stream");
        }
        for (int64_t i = *first; i < *first + *count; ++i, at += kEntryBytes) {
            const Text entry = text.substr(at, kEntryBytes);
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
    const auto count = static_cast<int64_t>(table->offsets.size());
    const size_t trailer = text.find("trailer", at);
    if (trailer == Text::npos || trailer > startxref) return StreamVerdict::Malformed("no trailer");
    const size_t size = text.find("/Size", trailer);
    if (size == Text::npos || size > startxref || NumberAt(text, size + 5) != count) {
        return StreamVerdict::Malformed("trailer /Size does not count the cross-reference table");
    }
    return StreamVerdict::Fine();
}

// Every stream's data ends where its /Length says.
StreamVerdict CheckStreamLengths(Text text, const CrossReference& table) {
    for (size_t at = text.find("stream\n"); at != Text::npos; at = text.find("stream\n", at + 7)) {
        if (at >= 3 && text.substr(at - 3, 3) == "end") continue;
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
            value = NumberAt(text, static_cast<size_t>(table.offsets[static_cast<size_t>(number)]) +
                                       std::to_string(number).size() + 6);
        }
        const size_t data = at + 7;
        if (!value || *value < 0 || static_cast<uint64_t>(*value) > text.size() - data) {
            return StreamVerdict::Malformed("a stream length runs past the document");
        }
        const Text after = text.substr(data + static_cast<size_t>(*value), 10);
        if (after != "\nendstream" && after.substr(0, 9) != "endstream") {
            return StreamVerdict::Malformed("a stream's data does not end at its /Length");
        }
        at = data + static_cast<size_t>(*value);
    }
    return StreamVerdict::Fine();
}

StreamVerdict CheckPdfJob(int32_t, std::span<const uint8_t> stream, const JobExpectation*) {
    const Text text(reinterpret_cast<const char*>(stream.data()), stream.size());
    if (text.substr(0, 7) != "%PDF-1.") return StreamVerdict::Malformed("no PDF header");
    if (text.find(" obj") == Text::npos) return StreamVerdict::Fine();  // a job without pages
    const size_t eof = text.rfind("%%EOF");
    if (eof == Text::npos || text.find_first_not_of("\r\n", eof + 5) != Text::npos) {
        return StreamVerdict::Malformed("the document does not end with %%EOF");
    }
    CrossReference table;
    if (StreamVerdict verdict = ReadCrossReference(text, &table); !verdict.wellFormed) return verdict;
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
    const size_t pages = Count(text, "/Type/Page\n") + Count(text, "/Type /Page\n");
    if (countAt == Text::npos || NumberAt(text, countAt + 6) != static_cast<int64_t>(pages)) {
        return StreamVerdict::Malformed("the page tree's /Count is not the number of pages (" +
                                        std::to_string(pages) + ")");
    }
    return CheckStreamLengths(text, table);
}

const StreamReaderRegistration kPdfRegistered({10, 20}, &CheckPdfJob);

}  // namespace
}  // namespace tvra::testing
