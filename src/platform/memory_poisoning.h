// Marks memory that nothing may read or write, so that AddressSanitizer
// reports an access to it. Without the sanitizer these do nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TVRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVRA_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(TVRA_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
// Declared by the sanitizer's allocator header, which not every compiler ships.
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* pointer);
#endif

namespace tvra::platform {

#if defined(TVRA_ADDRESS_SANITIZER)
inline constexpr bool kAddressSanitizer = true;
inline void PoisonMemory(const void* data, size_t size) { ASAN_POISON_MEMORY_REGION(data, size); }
inline void UnpoisonMemory(const void* data, size_t size) {
    ASAN_UNPOISON_MEMORY_REGION(data, size);
}
// Makes the whole of a heap block from operator new accessible again, as
// it must be before it is freed.
inline void UnpoisonHeapBlock(const void* block) {
    ASAN_UNPOISON_MEMORY_REGION(block, __sanitizer_get_allocated_size(block));
}
#else
inline constexpr bool kAddressSanitizer = false;
inline void PoisonMemory(const void*, size_t) {}
inline void UnpoisonMemory(const void*, size_t) {}
inline void UnpoisonHeapBlock(const void*) {}
#endif

}  // namespace tvra::platform
