// Finding a table in the colour-table directory by its id and key bytes.
#pragma once

#include <cstdint>

#include "colour/cts_container.h"

namespace tvra {

// The first entry with the id whose key bytes each are 0 or equal to the
// requested byte, comparing min(keyLength, key width) bytes; -1 for none, a
// null directory or a null key.
int32_t FindCtsEntry(const CtsDirectory* directory, uint32_t id, const uint8_t* key,
                     int32_t keyLength);

}  // namespace tvra
