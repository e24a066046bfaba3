// The operations of the user-colour-table service that read one table set:
// fetching a table (composing a screen table from its parts where the
// colour-table file holds only those) and the printer forms of a set. Each
// loads its own set from a file or a memory image, and hands its output out
// through the service state only when it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tvra.h"
#include "usercolour/ucs_service_state.h"
#include "usercolour/ucs_table_set.h"

namespace tvra {

// Request words, numbered as the driver fills them.
enum UCSRequestWord {
    kUcsWordTableId = 0,
    kUcsWordKey = 1,
    kUcsWordKeyLength = 2,
    kUcsWordImage = 3,
    kUcsWordImageSize = 4,
};

// A file path, or a memory image of a table file.
struct UCSTableSource {
    const char* path = nullptr;
    const uint8_t* image = nullptr;
    size_t imageSize = 0;
};
UCSTableSource UCSSourceOfPath(const char* path);
UCSTableSource UCSSourceOfRequest(const UCSRequest& request);

// Restarts the filler bytes and loads a fresh set; a source that does not
// load gives an empty set.
UCSTableSet LoadOperationSet(const UCSTableSource& source);

// The table of the request's id and key as held (native byte order). With
// `composeScreens`, a screen table (ids 7, 100002, 100102) that the set does
// not hold is composed from its parts. 1 when handed out, else 0.
int32_t UCSFetchTable(UCSServiceState& state, const UCSRequest& request, const UCSTableSource& source,
                      bool composeScreens, UCSResult* out);

// A screen table as a parameter block {0, 0, 0, 0, 6, 0, t} holding the
// builder's table: from a cell-order or a matrix part (parameter blocks) and
// a tone-curve part. Empty when a part is short or refused by the builder.
std::vector<uint8_t> ComposeScreenFromCellOrder(std::span<const uint8_t> part, std::span<const uint8_t> curve);
std::vector<uint8_t> ComposeScreenFromMatrix(std::span<const uint8_t> part, std::span<const uint8_t> curve);

// Keeps only the entries of the id for the key's resolution (byte 1) and
// screen choice (byte 8), marked for the printer; the key must hold at
// least 9 bytes. The new file length, 0 when nothing is left.
uint32_t SelectUCSPrinterTables(UCSTableSet& set, uint32_t id, const uint8_t* key);

// The selected image as the printer receives it: binary, or as PJL text.
int32_t UCSMakePrinterImage(UCSServiceState& state, const UCSRequest& request, const UCSTableSource& source,
                            UCSResult* out);
int32_t UCSMakePrinterText(UCSServiceState& state, const UCSRequest& request, const UCSTableSource& source,
                           UCSResult* out);
// The PJL commands carrying an image as hexadecimal text, 80 bytes a line.
std::vector<uint8_t> FormatUCSPjl(std::span<const uint8_t> image);

}  // namespace tvra
