// The exported conversion functions: each forwards to the handle object.
#include "interface/interface_manager.h"
#include "tvra.h"

using tvra::CInterfaceManager;

extern "C" {

// The caller owns the returned handle and gives it back through TVRA_ReleaseHandle; null means
// that no handle was made.
TVRA_API void* TVRA_CreateHandle(const char* creationString, HandleInfo* info) {
    return CInterfaceManager::Create(creationString, info);
}

TVRA_API int32_t TVRA_InitializeConversion(void* handle, const char* conversionString,
                                           ConversionInfo* info) {
    if (handle == nullptr) return 0;
    return static_cast<CInterfaceManager*>(handle)->InitializeConversion(conversionString, info);
}

// Both pointers are required in every mode, so Process can cast them without testing.
TVRA_API int32_t TVRA_Process(void* handle, int32_t mode, void* a, void* b) {
    if (handle == nullptr || a == nullptr || b == nullptr) return 0;
    return static_cast<CInterfaceManager*>(handle)->Process(mode, a, b);
}

TVRA_API int32_t TVRA_ReleaseHandle(void* handle) {
    if (handle == nullptr) return 0;
    auto* manager = static_cast<CInterfaceManager*>(handle);
    // The result is fetched before the delete because the destructor, which runs Release a second
    // time, cannot return it.
    const int32_t result = manager->Release();
    delete manager;
    return result;
}

}  // extern "C"
