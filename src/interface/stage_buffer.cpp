/*
 * Lays each block out as a 32-byte guard, the usable bytes, then the rounding and a second guard,
 * and hands out the address just past the first guard. Freeing steps back from that address alone,
 * but the two poisoning helpers must get the size used at allocation, because the start and length
 * of the tail follow from it.
 */
#include "interface/stage_buffer.h"

#include <cstring>
#include <limits>
#include <new>

#include "platform/memory_poisoning.h"

namespace tvra {
namespace {

constexpr std::align_val_t kBandAlignment{16};

// Usable bytes rounded up to whole 16-byte blocks, so that the guard after
// them stays aligned too.
size_t UsableBytes(size_t size) { return (size + 15) & ~size_t{15}; }

// The bytes after the usable ones: the rounding and the guard.
size_t TailBytes(size_t size) { return UsableBytes(size) - size + kBandGuardBytes; }

}  // namespace

uint8_t* AllocateBandMemory(size_t size) {
    // Leaves room for two guards and the rounding, so the sum below cannot wrap to a small
    // allocation.
    if (size > std::numeric_limits<size_t>::max() - 2 * kBandGuardBytes - 16) return nullptr;
    auto* base = static_cast<uint8_t*>(::operator new(UsableBytes(size) + 2 * kBandGuardBytes,
                                                      kBandAlignment, std::nothrow));
    if (base == nullptr) return nullptr;
    uint8_t* data = base + kBandGuardBytes;
    std::memset(base, 0xFF, kBandGuardBytes);
    // The tail starts right after the last requested byte: size 20 rounds to 32, so 12 + 32 = 44
    // bytes are filled.
    std::memset(data + size, 0xFF, TailBytes(size));
    PoisonBandGuards(data, size);
    return data;
}

void FreeBandMemory(uint8_t* data) {
    if (data == nullptr) return;
    uint8_t* base = data - kBandGuardBytes;
    platform::UnpoisonHeapBlock(base);
    ::operator delete(base, kBandAlignment);
}

void PoisonBandGuards(uint8_t* data, size_t size) {
    platform::PoisonMemory(data - kBandGuardBytes, kBandGuardBytes);
    platform::PoisonMemory(data + size, TailBytes(size));
}

void UnpoisonBandGuards(uint8_t* data, size_t size) {
    platform::UnpoisonMemory(data - kBandGuardBytes, kBandGuardBytes);
    platform::UnpoisonMemory(data + size, TailBytes(size));
}

void ReleaseStageBuffer(StageBuffer& buffer) {
    FreeBandMemory(buffer.data);
    buffer = StageBuffer{};
}

}  // namespace tvra
