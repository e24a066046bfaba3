/*
 * Appends text and numbers to one growing string; each number is formatted in a stack buffer
 * first, and every call returns the object for chaining.
 */
#include "output/compress/document_text.h"

#include <algorithm>
#include <charconv>

namespace tvra {

DocumentText& DocumentText::Text(std::string_view text) {
    text_.append(text);
    return *this;
}

DocumentText& DocumentText::Int(int64_t value) { return Padded(value, 1); }

DocumentText& DocumentText::Padded(int64_t value, int digits) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 24 characters hold every 64-bit value
    std::string_view number(buffer, static_cast<size_t>(end - buffer));
    // The sign goes out before the zeros and takes no part in the width: Padded(-42, 5) gives
    // -00042.
    if (!number.empty() && number.front() == '-') {
        text_.push_back('-');
        number.remove_prefix(1);
    }
    const size_t width = static_cast<size_t>(std::clamp(digits, 1, 20));
    if (number.size() < width) text_.append(width - number.size(), '0');
    text_.append(number);
    return *this;
}

DocumentText& DocumentText::FloatFixed(double value, int decimals) {
    // The detour through float shows in the digits: 0.1 with 10 decimals gives 0.1000000015.
    return Fixed(static_cast<double>(static_cast<float>(value)), decimals);
}

DocumentText& DocumentText::Fixed(double value, int decimals) {
    // 64 characters hold every float-range value; a wider double falls back
    // to the longer buffer.
    char buffer[400];
    // The largest double has 309 integer digits; with sign, point and 17 decimals that is 328
    // characters.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            std::chars_format::fixed, std::clamp(decimals, 0, 17));
    if (error == std::errc()) text_.append(buffer, static_cast<size_t>(end - buffer));
    return *this;
}

}  // namespace tvra
