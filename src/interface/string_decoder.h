// Decoder of the library's parameter strings: comma-separated KEY=VALUE
// items. The string is normalised once (blanks dropped and letters upper-cased
// outside double quotes, quotes removed, a final comma appended) and then
// answers queries by key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace tvra {

class CStringDecoder {
public:
    CStringDecoder() = default;
    virtual ~CStringDecoder() = default;
    CStringDecoder(const CStringDecoder&) = delete;
    CStringDecoder& operator=(const CStringDecoder&) = delete;

    // Normalises the string; returns the normalised length (final comma
    // included), or 0 for a null string or a failed allocation.
    int32_t Load(const char* text);

    // Copies the value of `key` with its terminator into `destination` of
    // `capacity` bytes and returns its length. A missing key, an empty value
    // or a value that would not fit give 0 with an empty destination.
    int32_t GetString(const char* key, char* destination, size_t capacity) const;

    // Reads the value as a signed decimal number ("%d" manner); 1 when at
    // least one digit was read, else 0 with the destination untouched.
    int32_t GetNumber(const char* key, int32_t* destination) const;

    // Reads the hexadecimal XA_TVRAPARAM value into up to 10 bytes; 1 when the
    // key is present. Bytes beyond the value keep what the caller put there.
    int32_t GetPackedOptions(uint8_t* destination) const;

    // Looks an ID_ option up: a value name of its record, else a decimal
    // number, else the record's default and its N_ twin. 1 when a value was
    // found.
    int32_t GetOption(const char* key, int32_t* destination) const;

    // The normalised text, or an empty view before a successful Load.
    std::string_view Text() const;

private:
    std::optional<std::string_view> FindValue(std::string_view key) const;

    std::unique_ptr<char[]> text_;
    size_t length_ = 0;
};

// Reads a signed decimal integer the way "%d" does: optional leading white
// space, an optional sign, then digits. Empty when no digit follows.
std::optional<int32_t> ParseDecimal(std::string_view text);

}  // namespace tvra
