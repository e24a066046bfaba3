// Pins the printer stream of a mixed-content page for every printer language,
// with and without edge enhancement, through the scalar and the SSE2 kernel
// sets: speed work on any stage must leave every byte of every stream as it
// is. The checksums were taken from the code before that work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output/mode_four_job.h"
#include "support/mixed_content_page.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kDpi = 600;
// Statement paper (1800 x 3000 dots at 600 dpi), about a sixth of A4.
constexpr int32_t kPaperCode = 72;

// A PDF's creation date is the clock's: its digits count as zeros.
void ClearCreationDate(Bytes& stream) {
    static constexpr char kKey[] = "/CreationDate (D:";
    const auto at = std::search(stream.begin(), stream.end(), kKey, kKey + sizeof kKey - 1);
    for (auto d = at == stream.end() ? at : at + (sizeof kKey - 1); d != stream.end() && *d >= '0' && *d <= '9';
         ++d) {
        *d = '0';
    }
}

uint64_t Fnv1a64(const Bytes& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001B3ull;
    }
    return h;
}

struct StreamCase {
    const char* name;
    int32_t emulation;
    const char* output;  // the conversion's output format
    int32_t outputId;
    bool edgeEnhance;
    uint64_t checksum;  // FNV-1a 64 of the job's stream
    size_t size;        // the stream's length
};

// Runs the page through one printing job and returns its stream (empty when
// a command failed).
Bytes RunPage(const StreamCase& c, bool simd) {
    std::string creation = std::string("ID_EDGEENHANCE=") + (c.edgeEnhance ? "NORMAL" : "OFF");
    if (simd) creation += ",ID_SIMD=ON";
    testing::ModeFourJob job(c.emulation, "RGB24", 20, c.output, c.outputId, kDpi, creation);
    if (!job.Ready()) return {};
    job.paperCode = kPaperCode;
    job.copies = 1;
    job.bandsMayFail = true;
    std::vector<testing::MixedContentPage> page;  // made once the band area is known
    auto bandCount = [&](const BandDescriptor& told) {
        const int32_t own = testing::ModeFourJob::OwnLines(told);
        return own > 0 ? (job.bandAreaLines + own - 1) / own : 0;
    };
    auto makeBand = [&](int32_t, int32_t n, const BandDescriptor& told) {
        if (page.empty()) page.emplace_back(told.width, job.bandAreaLines);
        Bytes band(static_cast<size_t>(told.bufferSize), 0xFF);
        const size_t rowBytes = static_cast<size_t>(std::min(told.width, page[0].Width())) * 3;
        const int32_t first = n * testing::ModeFourJob::OwnLines(told) - told.contextAbove;
        for (int32_t y = 0; y < told.lines; ++y) {
            const int32_t line = first + y;
            if (line < 0 || line >= page[0].Height()) continue;
            std::copy_n(page[0].Row(line), rowBytes, band.begin() + static_cast<ptrdiff_t>(y) * told.bytesPerLine);
        }
        return band;
    };
    if (!job.Run(1, bandCount, makeBand)) return {};
    return job.Stream();
}

void ExpectStream(const StreamCase& c, bool simd) {
    Bytes stream = RunPage(c, simd);
    ASSERT_FALSE(stream.empty()) << c.name;
    ClearCreationDate(stream);
    const uint64_t checksum = Fnv1a64(stream);
    char actual[64];
    std::snprintf(actual, sizeof actual, "0x%016llX, %zu", static_cast<unsigned long long>(checksum), stream.size());
    EXPECT_TRUE(checksum == c.checksum && stream.size() == c.size) << c.name << " now: " << actual;
}

std::string CaseName(const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; }

// The scalar kernels.
constexpr StreamCase kScalarStreams[] = {
    {"Orbx160", 160, "KCMY1X4", 40, false, 0x55BDBEBEF37A00A5ull, 255509},
    {"Orbx160Edge", 160, "KCMY1X4", 40, true, 0x5E1A497A714FB4A3ull, 296235},
    {"Orbx150", 150, "KCMY1X4", 40, false, 0x2ABB7AE7CDE2D255ull, 635405},
    {"Orbx150Edge", 150, "KCMY1X4", 40, true, 0x7D28C17051D2946Aull, 771583},
    {"OrbxJbig162", 162, "KCMY1X4", 40, false, 0xC321C4284C6F9DC3ull, 232446},
    {"OrbxJbig162Edge", 162, "KCMY1X4", 40, true, 0xA2CE244B7C490E74ull, 244578},
    {"Tolva100", 100, "BLACK1", 0, false, 0xEF8CF404769E6B81ull, 1014825},
    {"Tolva100Edge", 100, "BLACK1", 0, true, 0x6A8949116A5E7582ull, 1016321},
    {"PwgRgb", 30, "RGB24", 20, false, 0xFD3A29D2B360C358ull, 574898},
    {"PwgRgbEdge", 30, "RGB24", 20, true, 0xFD3A29D2B360C358ull, 574898},
    {"Pdf", 10, "RGB24", 20, false, 0xE5C8E05207CF8E0Eull, 854662},
    {"PdfEdge", 10, "RGB24", 20, true, 0xE5C8E05207CF8E0Eull, 854662},
    {"Pclm", 20, "RGB24", 20, false, 0x394187E48B049F15ull, 1039533},
    {"PclmEdge", 20, "RGB24", 20, true, 0x394187E48B049F15ull, 1039533},
    {"PclXlDeltaRow40", 40, "RGB24", 20, false, 0x3F60DEA61C3F3D31ull, 662772},
    {"PclXlDeltaRow40Edge", 40, "RGB24", 20, true, 0x3F60DEA61C3F3D31ull, 662772},
    {"PclXlJpeg42", 42, "RGB24", 20, false, 0x481F6A2758DD3653ull, 1032385},
    {"PclXlJpeg42Edge", 42, "RGB24", 20, true, 0x481F6A2758DD3653ull, 1032385},
};

// ID_SIMD=ON. These streams may change on purpose when SSE2 kernels take over
// conversions that fall back to the scalar kernels today; refresh them from
// the failure messages then, after checking the new kernels against the
// scalar ones.
constexpr StreamCase kSse2Streams[] = {
    {"Orbx160", 160, "KCMY1X4", 40, false, 0x55BDBEBEF37A00A5ull, 255509},
    {"Orbx160Edge", 160, "KCMY1X4", 40, true, 0x5E1A497A714FB4A3ull, 296235},
    {"Orbx150", 150, "KCMY1X4", 40, false, 0x2ABB7AE7CDE2D255ull, 635405},
    {"Orbx150Edge", 150, "KCMY1X4", 40, true, 0x7D28C17051D2946Aull, 771583},
    {"OrbxJbig162", 162, "KCMY1X4", 40, false, 0xC321C4284C6F9DC3ull, 232446},
    {"OrbxJbig162Edge", 162, "KCMY1X4", 40, true, 0xA2CE244B7C490E74ull, 244578},
    {"Tolva100", 100, "BLACK1", 0, false, 0xEF8CF404769E6B81ull, 1014825},
    {"Tolva100Edge", 100, "BLACK1", 0, true, 0x6A8949116A5E7582ull, 1016321},
    {"PwgRgb", 30, "RGB24", 20, false, 0xFD3A29D2B360C358ull, 574898},
    {"Pdf", 10, "RGB24", 20, false, 0xE5C8E05207CF8E0Eull, 854662},
    {"Pclm", 20, "RGB24", 20, false, 0x394187E48B049F15ull, 1039533},
    {"PclXlDeltaRow40", 40, "RGB24", 20, false, 0x3F60DEA61C3F3D31ull, 662772},
    {"PclXlJpeg42", 42, "RGB24", 20, false, 0x481F6A2758DD3653ull, 1032385},
};

class ScalarStreamTest : public ::testing::TestWithParam<StreamCase> {};
TEST_P(ScalarStreamTest, StreamKeepsItsBytes) { ExpectStream(GetParam(), false); }
INSTANTIATE_TEST_SUITE_P(WholePage, ScalarStreamTest, ::testing::ValuesIn(kScalarStreams), CaseName);

class Sse2StreamTest : public ::testing::TestWithParam<StreamCase> {};
TEST_P(Sse2StreamTest, StreamKeepsItsBytes) { ExpectStream(GetParam(), true); }
INSTANTIATE_TEST_SUITE_P(WholePage, Sse2StreamTest, ::testing::ValuesIn(kSse2Streams), CaseName);

}  // namespace
}  // namespace tvra
