// A printing job through the exported functions whose pages each get the
// same sequence of band numbers, every command's buffer of exactly the
// capacity the library wrote back: the bands a driver sends out of order,
// with gaps, twice, or stopping early, and those the library is expected to
// take.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "output/mode_four_job.h"
#include "output/oracle/stream_oracle.h"
#include "tvra.h"

namespace tvra::testing {

struct BandSequence {
    const char* label;
    std::vector<int32_t> sent;
    std::vector<int32_t> written;  // of those, the bands taken in that order
};

struct BandSequenceJob {
    JobRecord record{};
    JobExpectation expected;         // the bands taken, as the filter got them
    std::vector<size_t> pageStarts;  // stream offsets of the pages, then its end
    std::vector<int32_t> endPageLengths;
};

// Runs `pages` pages of `setup` (bands of 128 lines) on `job`: band n of
// page p holds byte fill(p, x, n * 128 + y) at byte x of line y. Each band
// the sequence writes must be taken (1), every other refused (0).
template <typename Fill>
BandSequenceJob RunBandSequence(ModeFourJob& job, const PageSetup& setup, int32_t pages,
                                const BandSequence& sequence, Fill fill) {
    BandSequenceJob run;
    job.exactBuffers = true;
    EXPECT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &run.record, nullptr, 512), 1);
    for (int32_t p = 0; p < pages; ++p) {
        PageSetup page = setup;
        BandDescriptor told{};
        run.pageStarts.push_back(job.Stream().size());
        EXPECT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &page, &told, run.record.startPageCapacity), 1);
        EXPECT_EQ(told.lines, 128);
        if (told.lines != 128) return run;
        job.Size(page.bandBufferSize);
        size_t next = 0;
        for (const int32_t n : sequence.sent) {
            std::vector<uint8_t> data(static_cast<size_t>(told.bufferSize));
            for (int32_t y = 0; y < told.lines; ++y) {
                for (int32_t x = 0; x < told.bytesPerLine; ++x) {
                    data[static_cast<size_t>(y) * told.bytesPerLine + x] = fill(p, x, n * 128 + y);
                }
            }
            const bool taken = next < sequence.written.size() && sequence.written[next] == n;
            EXPECT_EQ(job.WriteBand(told, n, data), taken ? 1 : 0) << "page " << p << " band " << n;
            if (!taken) continue;
            ++next;
            data.resize(static_cast<size_t>(told.bytesPerLine) * told.lines);
            run.expected.bands.push_back({p, n, told.lines, told.bytesPerLine, {data}});
        }
        EndPageRecord end{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end, nullptr, run.record.endPageCapacity), 1);
        run.endPageLengths.push_back(job.lastLength);
    }
    EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr, nullptr, run.record.endJobCapacity), 1);
    run.pageStarts.push_back(job.Stream().size());
    return run;
}

}  // namespace tvra::testing
