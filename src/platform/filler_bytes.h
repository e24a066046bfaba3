// Filler bytes for the unused fields of written table files. The generator
// is the library's own, so reseeding it never disturbs the caller's use of
// the C library's random numbers; tests replace it with a counter.
#pragma once

#include <cstdint>

namespace tvra::platform {

// Restarts the generator from the current time in whole seconds.
void SeedFillerBytesFromClock();
uint8_t NextFillerByte();

// Test seam: from now on the bytes are start, start + 1, ... (wrapping),
// restarting at `start` on every seed, until ResetFillerBytes is called.
void UseCounterFillerBytesForTesting(uint8_t start);
void ResetFillerBytes();

}  // namespace tvra::platform
