// A printing job holds a few bands in memory whatever the height of its
// page: the heap in use after each command of a job on legal paper stays
// within a little of that of the same job on letter paper (as wide, 27 %
// shorter). Measured through the allocator's own count, which the address
// sanitizer's allocator does not keep.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "output/mode_four_job.h"
#include "support/mixed_content_page.h"

#if defined(__SANITIZE_ADDRESS__)
#define TVRA_HEAP_COUNTED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVRA_HEAP_COUNTED 0
#endif
#endif
#ifndef TVRA_HEAP_COUNTED
#define TVRA_HEAP_COUNTED 1
#endif

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

int64_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

struct MemoryCase {
    const char* name;
    int32_t emulation;
    const char* output;
    int32_t outputId;
    bool edgeEnhance;
};

// The most heap in use, above what was in use before the job, after any
// command of a one-page job on paper `paperCode` at 300 dpi. The job's
// stream is not kept.
int64_t JobPeak(const MemoryCase& c, int32_t paperCode) {
    const int64_t before = HeapInUse();
    int64_t peak = 0;
    {
        testing::ModeFourJob job(c.emulation, "RGB24", 20, c.output, c.outputId, 300,
                                 std::string("ID_EDGEENHANCE=") + (c.edgeEnhance ? "NORMAL" : "OFF"));
        if (!job.Ready()) return -1;
        job.paperCode = paperCode;
        job.copies = 1;
        job.bandsMayFail = true;
        job.keepBytes = false;
        const testing::MixedContentPage page(512, 512);  // tiled over the page
        auto bandCount = [&](const BandDescriptor& told) {
            const int32_t own = testing::ModeFourJob::OwnLines(told);
            return own > 0 ? (job.bandAreaLines + own - 1) / own : 0;
        };
        auto makeBand = [&](int32_t, int32_t n, const BandDescriptor& told) {
            peak = std::max(peak, HeapInUse() - before);
            Bytes band(static_cast<size_t>(told.bufferSize), 0xFF);
            const int32_t first = n * testing::ModeFourJob::OwnLines(told) - told.contextAbove;
            for (int32_t y = 0; y < told.lines; ++y) {
                const int32_t line = std::max(first + y, 0) % page.Height();
                uint8_t* row = band.data() + static_cast<size_t>(y) * told.bytesPerLine;
                for (int32_t x = 0; x < told.width; x += page.Width()) {
                    const int32_t pixels = std::min(page.Width(), told.width - x);
                    std::copy_n(page.Row(line), static_cast<size_t>(pixels) * 3, row + static_cast<size_t>(x) * 3);
                }
            }
            return band;
        };
        if (!job.Run(1, bandCount, makeBand)) return -1;
        peak = std::max(peak, HeapInUse() - before);
    }
    return peak;
}

constexpr MemoryCase kJobs[] = {
    {"Orbx160Edge", 160, "KCMY1X4", 40, true}, {"OrbxJbig162", 162, "KCMY1X4", 40, false},
    {"Tolva100", 100, "BLACK1", 0, false},     {"PwgRgb", 30, "RGB24", 20, false},
    {"Pdf", 10, "RGB24", 20, false},           {"Pclm", 20, "RGB24", 20, false},
    {"PclXlJpeg42", 42, "RGB24", 20, false},
};

class JobMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(JobMemoryTest, PeakDoesNotGrowWithThePage) {
    if (!TVRA_HEAP_COUNTED) GTEST_SKIP() << "the sanitizer's allocator keeps no count";
    const MemoryCase& c = GetParam();
    constexpr int32_t kLetter = 1;
    constexpr int32_t kLegal = 5;
    const int64_t letter = JobPeak(c, kLetter);
    const int64_t legal = JobPeak(c, kLegal);
    ASSERT_GT(letter, 0) << c.name;
    ASSERT_GT(legal, 0) << c.name;
    std::printf("%s: letter %.2f MiB, legal %.2f MiB\n", c.name, letter / 1048576.0, legal / 1048576.0);
    EXPECT_LE(legal, letter + letter / 20 + 65536) << c.name;
}

INSTANTIATE_TEST_SUITE_P(OnePage, JobMemoryTest, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tvra
