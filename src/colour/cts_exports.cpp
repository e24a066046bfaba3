// The exported colour-table functions: each forwards to a CCTSDecoder that
// serves as the driver's handle.
#include <algorithm>
#include <new>

#include "colour/cts_decoder.h"
#include "tvra.h"

using tvra::CCTSDecoder;

// TVRA_GetCTSService copies the whole array in both directions, so unequal capacities would make
// one of the copies run past its end.
static_assert(sizeof(CtsTableUsage::entries) / sizeof(CtsTableUsage::entries[0]) ==
              tvra::CtsUsageRecord::kCapacity);

extern "C" {

// The handle is the decoder itself as an untyped pointer, to be given back through
// TVRA_ReleaseCTSHandle. Null stands both for exhausted memory and for a refused source.
TVRA_API void* TVRA_CreateCTSHandle(const char* ctsPath, const char* overridePath,
                                    const void* memoryImage, size_t memorySize, CtsFileInfo* info) {
    auto* decoder = new (std::nothrow) CCTSDecoder();
    if (decoder == nullptr) return nullptr;
    if (decoder->Open(ctsPath, static_cast<const uint8_t*>(memoryImage), memorySize, info,
                      overridePath) == 0) {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

TVRA_API uint8_t* TVRA_GetCTSService(void* handle, uint32_t tableId, const uint8_t* key,
                                     int32_t keyLength, CtsTableUsage* usage) {
    if (handle == nullptr) return nullptr;
    auto* decoder = static_cast<CCTSDecoder*>(handle);
    // GetTable casts the id back to unsigned, so the round trip keeps all 32 bits.
    const auto id = static_cast<int32_t>(tableId);
    if (usage == nullptr) return decoder->GetTable(id, key, keyLength, nullptr);

    // The public usage struct and the decoder's record are separate types, so the contents are
    // copied in and, after the lookup, out again. A lookup that finds nothing hands the caller's
    // values back unchanged.
    tvra::CtsUsageRecord record;
    std::copy(std::begin(usage->entries), std::end(usage->entries), record.entries.begin());
    record.count = usage->count;
    uint8_t* table = decoder->GetTable(id, key, keyLength, &record);
    std::copy(record.entries.begin(), record.entries.end(), std::begin(usage->entries));
    usage->count = record.count;
    return table;
}

// Tables are buffers of their own, so they may be released before or after the handle. Null is
// accepted, since delete[] ignores it.
TVRA_API int32_t TVRA_ReleaseCTSTable(void* table) {
    tvra::ReleaseCtsTable(static_cast<uint8_t*>(table));
    return 1;
}

TVRA_API int32_t TVRA_ReleaseCTSHandle(void* handle) {
    if (handle == nullptr) return 0;
    auto* decoder = static_cast<CCTSDecoder*>(handle);
    decoder->ClosePrimary();
    decoder->CloseOverride();
    delete decoder;
    return 1;
}

}  // extern "C"
