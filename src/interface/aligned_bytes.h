// Owned byte buffers on 16-byte boundaries, for the colour tables and the
// threshold screens that SSE2 kernels load with aligned moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace tvra {

struct AlignedBytesDeleter {
    void operator()(uint8_t* data) const {
        ::operator delete[](data, std::align_val_t{16});
    }
};

using AlignedBytes = std::unique_ptr<uint8_t[], AlignedBytesDeleter>;

// size bytes, contents undefined; null when the memory is not there.
inline AlignedBytes AllocateAlignedBytes(size_t size) {
    return AlignedBytes(static_cast<uint8_t*>(
        ::operator new[](size == 0 ? 1 : size, std::align_val_t{16}, std::nothrow)));
}

}  // namespace tvra
