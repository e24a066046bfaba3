// The description of a colour-table file that the exports hand out.
#pragma once

#include <cstdint>

#include "colour/cts_container.h"

namespace tvra {

// The text "<third word of the name>(<time stamp>)", only printable
// characters, cut to the capacity. 1 written; 0 for no buffer or a capacity
// of 0 or less.
int32_t MakeCtsDescription(char* text, int32_t capacity, const CtsFileHeader& header);

}  // namespace tvra
