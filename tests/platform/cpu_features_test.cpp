// The processor probe's test seam, used by handles created on any thread.
#include "platform/cpu_features.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tvra::platform {
namespace {

TEST(CpuFeaturesTest, ProbeFromManyThreadsCountsEveryCallAndKeepsTheForcedAnswer) {
    constexpr int kThreads = 4;
    constexpr int kCallsEach = 50000;
    ResetSse2Probe();
    ForceSse2ProbeResult(false);
    std::vector<std::thread> threads;
    std::vector<int> answeredYes(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &answeredYes] {
            for (int i = 0; i < kCallsEach; ++i) answeredYes[t] += ProcessorHasSse2() ? 1 : 0;
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Unsynchronised counting loses increments when the threads overlap.
    EXPECT_EQ(Sse2ProbeCount(), kThreads * kCallsEach);
    for (int yes : answeredYes) EXPECT_EQ(yes, 0);
    ResetSse2Probe();
    EXPECT_TRUE(ProcessorHasSse2());  // every x86-64 processor has SSE2
    ResetSse2Probe();
}

}  // namespace
}  // namespace tvra::platform
