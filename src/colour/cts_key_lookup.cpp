/*
 * Searches linearly in directory order, so where several entries match, the earliest wins: a
 * request {3, 5} takes {3, 0} if that stands before {3, 5}.
 */
#include "colour/cts_key_lookup.h"

#include <algorithm>

namespace tvra {

int32_t FindCtsEntry(const CtsDirectory* directory, uint32_t id, const uint8_t* key,
                     int32_t keyLength) {
    if (directory == nullptr || key == nullptr) return -1;
    const int64_t width = static_cast<int64_t>(directory->KeyWidth());
    // A keyLength of 0 or less leaves nothing to compare, so the first entry with the id matches.
    const int64_t compared = std::min<int64_t>(keyLength, width);
    for (size_t i = 0; i < directory->entries.size(); ++i) {
        if (directory->entries[i].id != id) continue;
        const uint8_t* entryKey = directory->Key(i);
        bool matches = true;
        for (int64_t k = 0; k < compared && matches; ++k) {
            matches = entryKey[k] == 0 || entryKey[k] == key[k];
        }
        if (matches) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace tvra
