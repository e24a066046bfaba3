#include "interface/creation_options.h"

#include "interface/interface_manager.h"
#include "interface/string_decoder.h"

namespace tvra {
namespace {

constexpr CreationKey kCreationKeys[] = {
    {0, 0, "ID_GRAYSCALEENHANCEMENT"},
    {0, 1, "ID_UCSSERVICE"},
    {2, 0, "ID_EXTTABLE"},
    {2, 1, "ID_RGBIP"},
    {3, 0, "ID_FINEEDGE"},
    {4, 0, "ID_TRAPPING"},
    {4, 1, "ID_EDGEENHANCE"},
    {4, 2, "ID_PATTERNOPT"},
    {5, 0, "ID_EMULID"},
};

// The first non-zero 2-bit field of a part of `bits` bits (field 0 the most
// significant), counted from `firstField`. Stores the part shifted so that
// the field stands in the lowest two bits, the fields before it included.
bool StoreFirstField(uint32_t part, int bits, int firstField, OptionGroup& group,
                     int indexBase) {
    const int fields = bits / 2;
    for (int field = firstField; field < fields; ++field) {
        const int shift = bits - 2 - 2 * field;
        if (((part >> shift) & 3u) != 0) {
            group[indexBase + field] = static_cast<int32_t>(part >> shift);
            return true;
        }
    }
    return false;
}

uint32_t BigEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

std::span<const CreationKey> CreationKeyTable() { return kCreationKeys; }

int32_t DecodePackedOptions(const uint8_t* packed, CreationOptions* options) {
    if (options == nullptr || packed == nullptr) return 0;
    auto& groups = options->groups;
    // Part A: bytes 0-3, group 0.
    StoreFirstField(BigEndian(packed, 4), 32, 0, groups[0], 0);
    // Part B: bytes 4-5. Field 0 goes to group 3 index 0; the first non-zero
    // of fields 1-7 goes to group 1 at its own index.
    const uint32_t partB = BigEndian(packed + 4, 2);
    if ((partB >> 14) != 0) groups[3][0] = static_cast<int32_t>(partB >> 14);
    StoreFirstField(partB, 16, 1, groups[1], 0);
    // Part C: bytes 6-7, group 3; Part D: bytes 8-9, group 4.
    StoreFirstField(BigEndian(packed + 6, 2), 16, 0, groups[3], 0);
    StoreFirstField(BigEndian(packed + 8, 2), 16, 0, groups[4], 0);
    return 1;
}

int32_t CInterfaceManager::ReadCreationOptions(const CStringDecoder* decoder,
                                               CreationOptions* options) {
    if (decoder == nullptr || options == nullptr) return 0;
    uint8_t packed[kPackedOptionBytes] = {};
    if (decoder->GetPackedOptions(packed)) DecodePackedOptions(packed, options);
    // Named keys take precedence over the packed value.
    for (const CreationKey& key : kCreationKeys) {
        int32_t value = 0;
        if (decoder->GetOption(key.key, &value) == 1) options->groups[key.group][key.index] = value;
    }
    return 1;
}

}  // namespace tvra
