#include "interface/stage_buffer.h"

#include <cstring>
#include <limits>
#include <new>

namespace tvra {
namespace {

constexpr std::align_val_t kBandAlignment{16};

}  // namespace

uint8_t* AllocateBandMemory(size_t size) {
    if (size > std::numeric_limits<size_t>::max() - 2 * kBandGuardBytes - 16) return nullptr;
    // Round the usable part up to whole 16-byte blocks so the guard after it
    // stays aligned too.
    const size_t usable = (size + 15) & ~size_t{15};
    auto* base = static_cast<uint8_t*>(
        ::operator new(usable + 2 * kBandGuardBytes, kBandAlignment, std::nothrow));
    if (base == nullptr) return nullptr;
    std::memset(base, 0xFF, kBandGuardBytes);
    std::memset(base + kBandGuardBytes + size, 0xFF, usable - size + kBandGuardBytes);
    return base + kBandGuardBytes;
}

void FreeBandMemory(uint8_t* data) {
    if (data == nullptr) return;
    ::operator delete(data - kBandGuardBytes, kBandAlignment);
}

void ReleaseStageBuffer(StageBuffer& buffer) {
    FreeBandMemory(buffer.data);
    buffer = StageBuffer{};
}

}  // namespace tvra
