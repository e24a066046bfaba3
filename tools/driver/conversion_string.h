// What the driver stand-in reads back from its own conversion string: which
// keys it holds, their values, and the pixel format ids it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace driver {

// The value of KEY=VALUE in a comma-separated string (keys compared without
// regard to case, blanks around them dropped); empty when the key is absent.
std::optional<std::string> ValueOf(const std::string& items, const std::string& key);

// The format that `idKey` names (one of the formats the stand-in knows) or
// `numberKey` gives as a number; empty when neither is there.
std::optional<int32_t> FormatOf(const std::string& items, const std::string& idKey,
                                const std::string& numberKey);

// A number value of the string; `fallback` when the key is absent or bad.
int32_t NumberOf(const std::string& items, const std::string& key, int32_t fallback);

// The device resolution the library reads from the conversion string (from
// ID_RESOLUTION, or N_XRES and N_YRES without it), x and y.
struct Resolution {
    int32_t x = 600;
    int32_t y = 600;
};
Resolution DeviceResolutionOf(const std::string& conversion);

// The format ids the stand-in makes bands of or writes as images.
inline constexpr int32_t kBlack1 = 0;
inline constexpr int32_t kBlack2 = 4;
inline constexpr int32_t kBlack4 = 7;
inline constexpr int32_t kGray8 = 10;
inline constexpr int32_t kRgb24 = 20;
inline constexpr int32_t kBgro32 = 22;  // B, G, R and an object byte
inline constexpr int32_t kBgre32 = 85;  // B, G, R and an object byte for the edge steps
inline constexpr int32_t kCmyk32 = 30;
inline constexpr int32_t kKcmy1x4 = 40;
inline constexpr int32_t kKcmy2x4 = 44;
inline constexpr int32_t kKcmy4x4 = 47;
inline constexpr int32_t kKcmy8x4 = 60;
// The raw sources: the library reads the page from the raw file of its
// description, and the bands sent are white.
inline constexpr int32_t kGray8Direct = 9998;
inline constexpr int32_t kCmyk32Direct = 9999;

}  // namespace driver
