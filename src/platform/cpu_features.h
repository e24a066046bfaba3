// Processor feature probe (CPUID leaf 1), with a seam through which tests
// can pretend that the processor lacks SSE2.
#pragma once

namespace tvra::platform {

// True when the processor reports SSE2 (leaf 1, EDX bit 26).
bool ProcessorHasSse2();

// Test seam: forces the answer of ProcessorHasSse2 (the probe is then not
// run) until ResetSse2Probe is called.
void ForceSse2ProbeResult(bool hasSse2);
void ResetSse2Probe();

// How many times the real probe ran; lets tests see that it was not asked.
int Sse2ProbeCount();

}  // namespace tvra::platform
