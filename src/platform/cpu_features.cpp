#include "platform/cpu_features.h"

#include <cpuid.h>

namespace tvra::platform {
namespace {

int g_forced = -1;  // -1: ask the processor; 0 or 1: the forced answer
int g_probeCount = 0;

}  // namespace

bool ProcessorHasSse2() {
    ++g_probeCount;
    if (g_forced >= 0) return g_forced == 1;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (edx & (1u << 26)) != 0;
}

void ForceSse2ProbeResult(bool hasSse2) { g_forced = hasSse2 ? 1 : 0; }

void ResetSse2Probe() {
    g_forced = -1;
    g_probeCount = 0;
}

int Sse2ProbeCount() { return g_probeCount; }

}  // namespace tvra::platform
