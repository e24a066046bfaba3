// Library-owned band memory: 16-byte aligned, with a margin of 0xFF bytes
// before and after the usable bytes so that kernels that read a few bytes
// past the ends of lines never leave the allocation. In the sanitizer build
// the margins are poisoned, so that such a read is reported all the same.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

inline constexpr size_t kBandGuardBytes = 32;

// size bytes usable, 16-byte aligned, contents undefined; null on failure.
uint8_t* AllocateBandMemory(size_t size);
void FreeBandMemory(uint8_t* data);

// For a test that reads the margins of memory of `size` usable bytes on
// purpose: unpoisons them, and poisons them again. No-ops without the
// sanitizer.
void UnpoisonBandGuards(uint8_t* data, size_t size);
void PoisonBandGuards(uint8_t* data, size_t size);

struct StageBuffer {
    size_t size = 0;
    uint8_t* data = nullptr;
};

void ReleaseStageBuffer(StageBuffer& buffer);

}  // namespace tvra
