/*
 * Load makes one normalised copy of the parameter string, and the getters search it through
 * FindValue and convert the piece they find. Before a successful Load they return 0. The views
 * that Text and FindValue give point into that copy, so they end with the next Load or with the
 * decoder.
 */
#include "interface/string_decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "interface/option_table.h"

namespace tvra {
namespace {

constexpr size_t kPackedOptionBytes = 10;
constexpr size_t kPackedOptionDigits = 2 * kPackedOptionBytes;

bool IsDroppedBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<int32_t> ParseDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A sign with no digit directly after it is no number. Text after the digits is ignored, so
    // "12AB" reads as 12.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    // Accumulate with saturation so that an over-long number cannot overflow.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    // The limit is 2147483648, one above the largest int32_t, so that the smallest negative value
    // can still be reached. Clamping after each digit keeps the next multiplication by 10 well
    // inside 64 bits.
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit) magnitude = kLimit;
    }
    int64_t value = negative ? -magnitude : magnitude;
    // Only the positive side needs this last clamp: "2147483648" becomes 2147483647, while
    // "-2147483648" is exact.
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int32_t CStringDecoder::Load(const char* text) {
    // The earlier text goes first, so a failed Load leaves an empty decoder and not the previous
    // string.
    text_.reset();
    length_ = 0;
    if (text == nullptr) return 0;
    const size_t sourceLength = std::strlen(text);
    // Each source character writes at most one character, so the two extra bytes cover the final
    // comma and the terminator.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[sourceLength + 2]);
    if (!buffer) return 0;
    size_t out = 0;
    bool quoted = false;
    for (size_t i = 0; i < sourceLength; ++i) {
        const char c = text[i];
        // A quote switches the mode and is itself dropped: key = "a B" is stored as KEY=a B
        // followed by a comma. A quote left open keeps the rest of the string verbatim.
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            buffer[out++] = c;
        } else if (!IsDroppedBlank(c)) {
            buffer[out++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    // The comma closes the last item too, which lets FindValue search for a separator without an
    // end case. An empty string therefore loads as one comma with length 1.
    buffer[out++] = ',';
    buffer[out] = '\0';
    text_ = std::move(buffer);
    length_ = out;
    return static_cast<int32_t>(out);
}

std::string_view CStringDecoder::Text() const {
    return text_ ? std::string_view(text_.get(), length_) : std::string_view();
}

std::optional<std::string_view> CStringDecoder::FindValue(std::string_view key) const {
    const std::string_view text = Text();
    size_t itemStart = 0;
    while (itemStart < text.size()) {
        const size_t itemEnd = text.find(',', itemStart);  // always found: text ends in ','
        const std::string_view item = text.substr(itemStart, itemEnd - itemStart);
        // The key is everything before the item's first '='; the search stays
        // inside the item, so a query reads the string once.
        const size_t equals = item.find('=');
        // The match is exact and case-sensitive, so callers pass upper-case keys for unquoted
        // text. With duplicate keys the first item wins, and later equals signs belong to the
        // value: A=B=C gives B=C.
        if (equals != std::string_view::npos && item.substr(0, equals) == key) {
            return item.substr(equals + 1);
        }
        itemStart = itemEnd + 1;
    }
    return std::nullopt;
}

int32_t CStringDecoder::GetString(const char* key, char* destination, size_t capacity) const {
    if (!text_ || key == nullptr || destination == nullptr || capacity == 0) return 0;
    destination[0] = '\0';
    const std::optional<std::string_view> value = FindValue(key);
    // The terminator counts against the capacity, so a value of 7 characters needs 8 bytes. A
    // longer value is refused, not cut.
    if (!value || value->size() + 1 > capacity) return 0;
    std::memcpy(destination, value->data(), value->size());
    destination[value->size()] = '\0';
    return static_cast<int32_t>(value->size());
}

int32_t CStringDecoder::GetNumber(const char* key, int32_t* destination) const {
    if (!text_ || key == nullptr || destination == nullptr) return 0;
    const std::optional<std::string_view> value = FindValue(key);
    if (!value) return 0;
    const std::optional<int32_t> number = ParseDecimal(*value);
    if (!number) return 0;
    *destination = *number;
    return 1;
}

int32_t CStringDecoder::GetPackedOptions(uint8_t* destination) const {
    if (!text_ || destination == nullptr) return 0;
    const std::optional<std::string_view> value = FindValue("XA_TVRAPARAM");
    if (!value) return 0;
    // At most 20 digits are used, and an odd last digit is ignored: 5 digits fill 2 bytes.
    const size_t count = std::min(value->size(), kPackedOptionDigits) / 2;
    for (size_t i = 0; i < count; ++i) {
        // Each byte is two characters read as far as they are hex digits.
        unsigned byte = 0;
        for (size_t d = 0; d < 2; ++d) {
            const int digit = HexDigitValue((*value)[2 * i + d]);
            // A bad character ends its own byte only: "1G" gives 1, "G1" gives 0, and the next
            // pair is read as usual.
            if (digit < 0) break;
            byte = byte * 16 + static_cast<unsigned>(digit);
        }
        destination[i] = static_cast<uint8_t>(byte);
    }
    return 1;
}

int32_t CStringDecoder::GetOption(const char* key, int32_t* destination) const {
    if (!text_ || key == nullptr || destination == nullptr) return 0;
    const OptionRecord* record = FindOptionRecord(key);
    if (record == nullptr) return 0;
    if (const std::optional<std::string_view> value = FindValue(key)) {
        for (const OptionValue& candidate : record->values) {
            // Names are tried before numbers, so a record can give a name that starts with a digit
            // its own value.
            if (*value == candidate.name) {
                *destination = candidate.value;
                return 1;
            }
        }
        if (const std::optional<int32_t> number = ParseDecimal(*value)) {
            *destination = *number;
            return 1;
        }
    }
    *destination = record->defaultValue;
    // The destination already holds the default here, even when the result is 0. GetNumber
    // overwrites it only when the twin key has a number, so the default survives a failed lookup.
    // A value that is neither a known name nor a number ends up here like a missing key.
    if (record->numberKey == nullptr) return 0;
    return GetNumber(record->numberKey, destination);
}

}  // namespace tvra
