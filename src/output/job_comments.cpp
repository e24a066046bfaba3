/*
 * Turns the conversion options and a colour-table description into quoted PJL comment lines in a
 * caller's buffer. The description is read from the file by a separate call beforehand;
 * FormatJobComments then builds all four values and appends the lines one by one. The hexadecimal
 * values run together without separators, so the order and width of the fields are all that tells
 * them apart.
 */
#include "output/job_comments.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "colour/cts_decoder.h"
#include "colour/table_key.h"
#include "interface/conversion_options.h"

namespace tvra {
namespace {

// printf's "%0.<digits>X": upper-case, at least `digits` digits, a negative
// value as its 32-bit pattern.
void AppendHex(std::string& text, int32_t value, int digits) {
    // Sixteen bytes hold the eight digits of any 32-bit value and the zero, for the minimum widths
    // of 2 and 4 used here. With 2 digits, 5 gives "05", 600 gives "258" and -1 gives "FFFFFFFF".
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.*X", digits, static_cast<unsigned>(value));
    text += buffer;
}

std::string HexValues(std::initializer_list<int32_t> values, int digits) {
    std::string text;
    for (int32_t value : values) AppendHex(text, value, digits);
    return text;
}

// The byte is unsigned so that those from 0x80 up are kept; as negative chars they would count as
// below 0x20.
bool IsDroppedFromQuotedText(unsigned char c) { return c == '"' || c < 0x20 || c == 0x7F; }

}  // namespace

std::string CvCommentValue(std::string_view description) {
    // The description goes into a quoted PJL line: quotes and control
    // characters would end the line or the quote and must not reach it.
    std::string text;
    for (char c : description) {
        if (!IsDroppedFromQuotedText(static_cast<unsigned char>(c))) text += c;
    }
    return text;
}

std::string C1CommentValue(const ConversionOptions& o) {
    // The casts make the three job bytes signed: 0x7F prints as "7F", but 0x80 is widened to
    // "FFFFFF80".
    return HexValues({o.rgbColor, RgbColorKeyMap(o.rgbColor), o.resolution, o.paperType,
                      PaperTypeKeyMap(o.paperType), o.epEnv, o.duplex, o.curlMode,
                      o.halftoneLpi, o.darkenText, o.saveMode, o.resolutionClass,
                      static_cast<int8_t>(o.jobInfo[0]), static_cast<int8_t>(o.jobInfo[1]),
                      static_cast<int8_t>(o.jobInfo[2])},
                     2);
}

std::string C2CommentValue(const ConversionOptions& o) {
    return HexValues({o.brightness, o.contrast, o.saturation, o.rcBalance, o.gmBalance,
                      o.byBalance, o.blackOpt, o.docType},
                     2) +
           HexValues({o.inputFormat, o.outputFormat}, 4);
}

std::string TiCommentValue(const ConversionOptions& o) {
    // One flag per table index removes repeats and sorts: the entries 5, 2, 5 give "0205".
    std::array<bool, 256> read{};
    // The clamp keeps the loop inside the record's entries whatever count it carries.
    const int32_t count = std::clamp(o.tableUsage.count, 0, CtsUsageRecord::kCapacity);
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t index = o.tableUsage.entries[i];
        if (index < read.size()) read[index] = true;
    }
    std::string text;
    for (size_t index = 0; index < read.size(); ++index) {
        if (read[index]) AppendHex(text, static_cast<int32_t>(index), 2);
    }
    return text;
}

std::string ReadCtsDescription(const char* ctsPath, const char* ucsPath) {
    if (ctsPath == nullptr || ctsPath[0] == '\0') return {};
    // An empty override path counts as none, so the decoder gets a null pointer for it.
    if (ucsPath != nullptr && ucsPath[0] == '\0') ucsPath = nullptr;
    CtsFileInfo info{};
    CCTSDecoder decoder;
    if (decoder.Open(ctsPath, nullptr, 0, &info, ucsPath) == 0) return {};
    decoder.ClosePrimary();
    decoder.CloseOverride();
    // The length is bounded by the array, as a description that fills it may have no zero.
    return std::string(info.description, strnlen(info.description, sizeof info.description));
}

int32_t FormatJobComments(uint8_t* data, int32_t capacity, std::string_view ctsDescription,
                          const ConversionOptions& options) {
    if (data == nullptr || capacity < 1) return 0;
    static constexpr std::string_view kLineStart = "@PJL COMMENT \"";
    static constexpr std::string_view kLineEnd = "\"\r\n";
    // With tables 2 and 5 read, the last line is @PJL COMMENT "TI=0205" and a line break, 24 bytes
    // in all.
    const struct {
        const char* tag;
        std::string value;
    } lines[] = {
        {"CV", CvCommentValue(ctsDescription)},
        {"C1", C1CommentValue(options)},
        {"C2", C2CommentValue(options)},
        {"TI", TiCommentValue(options)},
    };

    const size_t limit = static_cast<size_t>(capacity) - 1;
    size_t written = 0;
    for (const auto& line : lines) {
        if (line.value.empty()) continue;
        const std::string text = std::string(kLineStart) + line.tag + "=" + line.value +
                                 std::string(kLineEnd);
        // A line is appended whole or not at all, so the block never ends inside an open quote.
        if (written + text.size() >= limit) continue;
        std::memcpy(data + written, text.data(), text.size());
        written += text.size();
    }
    // The limit above leaves room for this zero; with a capacity of 1 it is the only byte written.
    data[written] = 0;
    return static_cast<int32_t>(written);
}

}  // namespace tvra
