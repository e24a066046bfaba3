// The text of one document object, built piece by piece. Numbers go through
// std::to_chars, so the host's locale never changes a byte: a comma-decimal
// host still writes "612.00".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tvra {

class DocumentText {
public:
    DocumentText& Text(std::string_view text);
    // A decimal integer, as "%d".
    DocumentText& Int(int64_t value);
    // At least `digits` digits, zero-filled, as "%0.10d" with 10.
    DocumentText& Padded(int64_t value, int digits);
    // The value rounded to single precision, then printed with `decimals`
    // decimals, as "%.2f" of a float.
    DocumentText& FloatFixed(double value, int decimals);
    // The value printed with `decimals` decimals, as "%.6f".
    DocumentText& Fixed(double value, int decimals);

    std::string_view View() const { return text_; }
    size_t Size() const { return text_.size(); }
    void Clear() { text_.clear(); }

private:
    std::string text_;
};

}  // namespace tvra
