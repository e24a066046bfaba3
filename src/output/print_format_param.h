// The print-format stage's one parameter in the colour-table file: four page
// flag bytes (table CTS_PRINTFORMAT_PARAM) that it hands to the driver at
// every page start.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tvra {

struct ConversionOptions;

// The flags of the colour-table file at `ctsPath` (read alone, without
// override file or memory image), recording the read in the options' table
// usage; empty when the path or the options are missing, the file cannot be
// opened, or the table holds fewer than 4 data bytes.
std::optional<std::array<uint8_t, 4>> ReadPrintFormatParam(ConversionOptions* options,
                                                           const char* ctsPath);

}  // namespace tvra
