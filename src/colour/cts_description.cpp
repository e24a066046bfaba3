/*
 * Builds the text from two fixed-size header fields, passing every character through one helper
 * that respects the capacity.
 */
#include "colour/cts_description.h"

#include <algorithm>
#include <cstring>

namespace tvra {

int32_t MakeCtsDescription(char* text, int32_t capacity, const CtsFileHeader& header) {
    if (text == nullptr || capacity <= 0) return 0;
    int32_t length = 0;
    auto append = [&](char c) {
        // One byte stays reserved for the terminator: a capacity of 8 takes 7 characters and
        // silently drops the rest.
        if (length < capacity - 1) text[length++] = c;
    };
    auto appendPrintable = [&](const char* from, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (from[i] >= 0x20 && from[i] <= 0x7E) append(from[i]);
        }
    };
    const size_t nameLength = strnlen(header.name, sizeof header.name);
    size_t blanks = 0;
    size_t secondBlank = 0;
    for (size_t i = 0; i < nameLength; ++i) {
        if (header.name[i] != ' ') continue;
        if (++blanks == 2) secondBlank = i;
    }
    // Exactly two blanks are required. "AB CD EF" has its second blank at 5, so min(2, 26)
    // characters, "EF", are copied; one blank or three leave just the bracketed stamp.
    if (blanks == 2) {
        appendPrintable(header.name + secondBlank + 1,
                        std::min(nameLength - secondBlank - 1, 31 - secondBlank));
    }
    append('(');
    appendPrintable(header.timeStamp, strnlen(header.timeStamp, sizeof header.timeStamp));
    append(')');
    text[length] = '\0';
    return 1;
}

}  // namespace tvra
