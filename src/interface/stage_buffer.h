// Library-owned band memory: 16-byte aligned, with a margin of 0xFF bytes
// before and after the usable bytes so that kernels that read a few bytes
// past the ends of lines never leave the allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

inline constexpr size_t kBandGuardBytes = 32;

// size bytes usable, 16-byte aligned, contents undefined; null on failure.
uint8_t* AllocateBandMemory(size_t size);
void FreeBandMemory(uint8_t* data);

struct StageBuffer {
    size_t size = 0;
    uint8_t* data = nullptr;
};

void ReleaseStageBuffer(StageBuffer& buffer);

}  // namespace tvra
