// Converting a colour-table payload between the other byte order and the
// reader's. How a payload is laid out, and which of its fields change with
// the byte order, follows from its table id alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

enum class CtsSwapDirection { FromFile, ToFile };

// Whose rules convert a payload. A colour-table file converts a head only
// when something follows it, and a run of words only when the payload holds
// all of it. A user-colour-table file (written by the table-set service,
// also read as override file) converts every head the payload holds, the
// 16-bit samples of its LUTs and curves, and the 32- and 16-bit values of
// its parameter blocks, each run as far as the payload holds it.
enum class CtsPayloadRules { ColourTableFile, UserTableFile };

// Converts a payload between the other byte order and the reader's, by the
// fields its table id gives. The counts that decide what is converted are
// read in the reader's order: from the file the head is converted first, to
// the file last. A payload too short for a rule keeps what does not fit.
void SwapCtsTable(uint8_t* payload, uint32_t id, size_t length, CtsSwapDirection direction,
                  CtsPayloadRules rules = CtsPayloadRules::ColourTableFile);

}  // namespace tvra
