#include "platform/cpu_features.h"

#include <atomic>
#include <cpuid.h>

namespace tvra::platform {
namespace {

// Handles are created on any thread, so the seam and the count are atomic.
std::atomic<int> g_forced{-1};  // -1: ask the processor; 0 or 1: the forced answer
std::atomic<int> g_probeCount{0};

}  // namespace

bool ProcessorHasSse2() {
    g_probeCount.fetch_add(1, std::memory_order_relaxed);
    const int forced = g_forced.load(std::memory_order_relaxed);
    if (forced >= 0) return forced == 1;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (edx & (1u << 26)) != 0;
}

void ForceSse2ProbeResult(bool hasSse2) {
    g_forced.store(hasSse2 ? 1 : 0, std::memory_order_relaxed);
}

void ResetSse2Probe() {
    g_forced.store(-1, std::memory_order_relaxed);
    g_probeCount.store(0, std::memory_order_relaxed);
}

int Sse2ProbeCount() { return g_probeCount.load(std::memory_order_relaxed); }

}  // namespace tvra::platform
