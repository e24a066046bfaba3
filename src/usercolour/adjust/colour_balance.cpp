// Kinds 0 and 1, second step: each of the cyan, magenta and yellow inks
// scaled against its complementary colour, optionally weighted by how
// neutral the node is. Black is kept.
#include <algorithm>

#include "usercolour/adjust/uccm_kinds.h"
#include "usercolour/adjust/uccm_numeric.h"

namespace tvra::uccm {
namespace {

float Down(int32_t v) { return Single(295.0 - 10.0 * v); }
float Up(int32_t v) { return Single(215.0 + 10.0 * v); }

// The ink through four steps, each divided by 255, scaled and held single.
float Scale(int32_t ink, const float (&factors)[4]) {
    float x = static_cast<float>(ink);
    for (float factor : factors) x = Single(x / 255.0 * factor);
    return static_cast<float>(Clamp(x, 0.0, 255.0));
}

}  // namespace

void AdjustColorBalance(const int32_t values[4], const uint8_t* input, uint8_t* output) {
    const int32_t cr = values[0], mg = values[1], yb = values[2];
    const float cyanSteps[4] = {Down(cr), Down(cr), Up(mg), Up(yb)};
    const float magentaSteps[4] = {Up(cr), Down(mg), Down(mg), Up(yb)};
    const float yellowSteps[4] = {Up(cr), Up(mg), Down(yb), Down(yb)};
    const bool weighted = (values[3] & 0xFF) != 0;
    ForEachNode([&](int, int, int, size_t offset) {
        const uint8_t* level = input + offset;
        int32_t ink[3];
        for (int q = 0; q < 3; ++q) ink[q] = std::min(255 - level[q], 254);
        const int32_t mx = std::max({ink[0], ink[1], ink[2]});
        const int32_t mn = std::min({ink[0], ink[1], ink[2]});
        const float spread = Single((mx - mn) / 255.0);
        const float scaled[3] = {Scale(ink[0], cyanSteps), Scale(ink[1], magentaSteps), Scale(ink[2], yellowSteps)};
        uint8_t out[3];
        for (int q = 0; q < 3; ++q) {
            const double full = 255.0 - scaled[q];
            out[q] = static_cast<uint8_t>(
                Trunc(weighted ? full * (1.0 - spread) + level[q] * static_cast<double>(spread) : full));
        }
        for (int q = 0; q < 3; ++q) output[offset + q] = out[q];
        output[offset + 3] = level[3];
    });
}

}  // namespace tvra::uccm
