// Converting a colour-table payload between the other byte order and the
// reader's. How a payload is laid out, and which of its fields change with
// the byte order, follows from its table id alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

enum class CtsSwapDirection { FromFile, ToFile };

// Converts a payload between the other byte order and the reader's, by the
// fields its table id gives. The counts that decide what is converted are
// read in the reader's order: from the file the head is converted first, to
// the file last. A payload too short for a rule keeps what does not fit.
void SwapCtsTable(uint8_t* payload, uint32_t id, size_t length, CtsSwapDirection direction);

}  // namespace tvra
