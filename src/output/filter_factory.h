// Creates the printer-language filter of an emulation (ID_EMULID).
#pragma once

#include <cstdint>
#include <memory>

#include "output/filter_abstract.h"

namespace tvra {

// A new filter with cleared output fields; null when memory is exhausted or
// when this build has no filter for the emulation. Constructors allocate
// nothing, so creating a filter is cheap.
std::unique_ptr<FilterAbstract> CreateFilter(int32_t emulationId);

// Whether CreateFilter builds a filter for the emulation.
bool IsFilterAvailable(int32_t emulationId);

}  // namespace tvra
