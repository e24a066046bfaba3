/*
 * Parses comma-terminated KEY=VALUE strings in place, without copying the string or keeping state
 * between calls. One walker cuts the string into pointer-and-length slices and hands them to the
 * lambda of a reader, which compares the key and says whether to go on. The number and format
 * readers go on to the end, so the last usable item wins; the text reader stops at the first item
 * of its key. The slices are not zero-terminated, so reads of them are bounded by their lengths.
 */
#include "output/image_writer_params.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tvra {

namespace {

// Points into the caller's string and owns nothing, so it is valid only as long as that string.
struct ParamItem {
    const char* key;
    size_t keyLength;
    const char* value;
    size_t valueLength;
};

// Calls `visit` for every comma-terminated item that has a "=" in it, in
// order; stops early when `visit` returns false.
template <class Visit>
void ForEachItem(const char* string, Visit visit) {
    if (string == nullptr) {
        return;
    }
    const char* item = string;
    // For "A=1,B,C=2" only A is visited: B has no "=" and no comma ends C=2.
    for (const char* comma = std::strchr(item, ','); comma != nullptr; comma = std::strchr(item, ',')) {
        // The search ends at the comma, so an item without "=" cannot borrow that of the next
        // item. The first "=" splits, and later ones belong to the value.
        const void* equals = std::memchr(item, '=', static_cast<size_t>(comma - item));
        if (equals != nullptr) {
            const char* value = static_cast<const char*>(equals) + 1;
            const ParamItem found{item, static_cast<size_t>(static_cast<const char*>(equals) - item), value,
                                  static_cast<size_t>(comma - value)};
            if (!visit(found)) {
                return;
            }
        }
        item = comma + 1;
    }
}

bool KeyIs(const ParamItem& item, const char* key) {
    return MatchParamKey(item.keyLength, key, item.key) == 0;
}

struct NamedFormat {
    const char* name;
    int32_t value;
};

constexpr NamedFormat kSourceFormats[] = {
    {"FILE_BMP", 1},      {"FILE_JFIF", 2},     {"FILE_PDF", 3},      {"FILE_TIFF", 4},
    {"FILE_PNG", 5},      {"FILE_MH", 6},       {"FILE_MR", 7},       {"FILE_MMR", 8},
    {"FILE_JBIG_B1", 9},  {"FILE_JBIG_W1", 10}, {"FILE_LZW", 11},     {"BUFF_JFIF", 13},
    {"BUFF_MH", 14},      {"BUFF_MR", 15},      {"BUFF_MMR", 16},     {"BUFF_JBIG_B1", 17},
    {"BUFF_JBIG_W1", 18}, {"BUFF_LZW", 19},     {"BUFF_BLACK1", 20},  {"BUFF_GRAY8", 21},
    {"BUFF_RGB24", 22},   {"BUFF_RGBO32", 23},  {"BUFF_RGBA32", 24},  {"BUFF_BGR24", 25},
    {"BUFF_BGRO32", 26},  {"BUFF_BGRA32", 27},  {"BUFF_ORGB32", 28},  {"BUFF_ARGB32", 29},
    {"BUFF_OBGR32", 30},  {"BUFF_ABGR32", 31},  {"BUFF_JPEG", 32},
};

}  // namespace

// Here `name` must be zero-terminated, while `text` may be a slice: the loop reads no more than
// `length` bytes of it.
int32_t MatchParamKey(size_t length, const char* name, const char* text) {
    if (name == nullptr || text == nullptr || std::strlen(name) != length) {
        return 1;
    }
    for (size_t i = 0; i < length; ++i) {
        const auto a = static_cast<unsigned char>(name[i]);
        const auto b = static_cast<unsigned char>(text[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return 0;
}

int32_t ReadSourceFormatParam(const char* string) {
    int32_t result = 0;
    // The lambda returns true even after a match. A later known name replaces the result, and an
    // unknown one leaves the earlier result standing.
    ForEachItem(string, [&](const ParamItem& item) {
        if (KeyIs(item, "ID_SOURCEFORMAT")) {
            for (const NamedFormat& format : kSourceFormats) {
                if (MatchParamKey(item.valueLength, format.name, item.value) == 0) {
                    result = format.value;
                }
            }
        }
        return true;
    });
    return result;
}

int32_t ReadNumberParam(const char* string, const char* key, int32_t fallback) {
    if (key == nullptr) {
        return fallback;
    }
    int32_t result = fallback;
    ForEachItem(string, [&](const ParamItem& item) {
        if (!KeyIs(item, key)) {
            return true;
        }
        const char* p = item.value;
        const char* const end = item.value + item.valueLength;
        // Skips a space and the control characters from tab to carriage return, checking `end`
        // first because the value runs on into the comma and the next item.
        while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) {
            ++p;
        }
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        // A value without a digit is passed over, not taken as 0: "N=5,N=x," still gives 5 for N.
        if (p == end || *p < '0' || *p > '9') {
            return true;
        }
        int64_t magnitude = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            // The cap of 2^32 keeps the product inside 64 bits however many digits follow, and
            // lies outside the 32-bit range with either sign. So "99999999999" becomes 4294967296
            // here and 2147483647 after the clamp.
            magnitude = std::min<int64_t>(magnitude * 10 + (*p - '0'), int64_t{1} << 32);
        }
        const int64_t value = negative ? -magnitude : magnitude;
        result = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                          std::numeric_limits<int32_t>::max()));
        return true;
    });
    return result;
}

int32_t ReadTextParam(const char* string, const char* key, char* out, size_t outSize) {
    if (string == nullptr || key == nullptr || out == nullptr || outSize == 0) {
        return 0;
    }
    out[0] = '\0';
    int32_t result = 0;
    ForEachItem(string, [&](const ParamItem& item) {
        if (!KeyIs(item, key)) {
            return true;
        }
        // The strict comparison keeps one byte for the terminator: a value of 4 bytes needs an
        // `outSize` of 5.
        if (item.valueLength < outSize) {
            std::memcpy(out, item.value, item.valueLength);
            out[item.valueLength] = '\0';
            result = 1;
        }
        // Ends the walk even when the value was too long, so a later, shorter item of the same key
        // is not tried.
        return false;
    });
    return result;
}

}  // namespace tvra
