/*
 * Reads single settings out of a comma-separated list of key=value items. Each lookup rescans the
 * whole text through ValueOf, so nothing is cached and the order of calls is free. NumberOf and
 * FormatOf turn the text found into an integer or a format id, while the device resolution comes
 * from the tvra decoder and option parser instead.
 */
#include "conversion_string.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "interface/conversion_options.h"
#include "interface/string_decoder.h"

namespace driver {
namespace {

std::string Trimmed(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return std::string(text.substr(first, last - first));
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

struct NamedFormat {
    const char* name;
    int32_t id;
};
// Names must be upper case here, since FormatOf raises only the caller's text before comparing.
constexpr NamedFormat kFormats[] = {
    {"BLACK1", 0},   {"BLACK2", 4},   {"BLACK4", 7},   {"GRAY8", 10},   {"RGB24", 20},
    {"BGR24", 21},   {"BGRO32", 22},  {"BGRE32", 85},  {"CMYK32", 30},  {"KCMY32", 31},  {"KCMY1X4", 40}, {"KCMY2X4", 44},
    {"KCMY4X4", 47}, {"KCMY8X4", 60}, {"GRAY8DIRECT", 9998}, {"CMYK32DIRECT", 9999},
};

}  // namespace

// The first matching item wins. "A=" gives an empty string, a missing key nullopt.
std::optional<std::string> ValueOf(const std::string& items, const std::string& key) {
    const std::string wanted = Upper(key);
    size_t start = 0;
    while (start <= items.size()) {
        size_t end = items.find(',', start);
        if (end == std::string::npos) end = items.size();
        const std::string_view item(items.data() + start, end - start);
        const size_t equals = item.find('=');
        if (equals != std::string_view::npos && Upper(Trimmed(item.substr(0, equals))) == wanted) {
            // Split at the first '=', so "a=b=c" yields "b=c".
            return Trimmed(item.substr(equals + 1));
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<int32_t> FormatOf(const std::string& items, const std::string& idKey,
                                const std::string& numberKey) {
    if (const std::optional<std::string> name = ValueOf(items, idKey)) {
        for (const NamedFormat& format : kFormats) {
            if (Upper(*name) == format.name) return format.id;
        }
    }
    // Reached also when a name was given but is not in the table.
    if (ValueOf(items, numberKey)) return NumberOf(items, numberKey, 0);
    return std::nullopt;
}

int32_t NumberOf(const std::string& items, const std::string& key, int32_t fallback) {
    const std::optional<std::string> value = ValueOf(items, key);
    if (!value || value->empty()) return fallback;
    char* end = nullptr;
    const long number = std::strtol(value->c_str(), &end, 10);
    // The whole value must be digits: "600x" stops at 'x' and gives the fallback.
    if (end == value->c_str() || *end != '\0' || number < INT32_MIN || number > INT32_MAX) {
        return fallback;
    }
    return static_cast<int32_t>(number);
}

Resolution DeviceResolutionOf(const std::string& conversion) {
    tvra::CStringDecoder decoder;
    tvra::ConversionOptions options;
    // Load has to run first, as parsing reads from the decoder; if either returns 0 the result is
    // a default Resolution.
    if (decoder.Load(conversion.c_str()) == 0 || tvra::ParseConversionOptions(&decoder, &options) == 0) {
        return {};
    }
    return {options.xDpi, options.yDpi};
}

}  // namespace driver
