// The operations of the user-colour-table service: fetching a table
// (composing a screen table from its parts where the colour-table file holds
// only those), the printer forms of a set, adjusted tables and new sets
// built from base tables, and the set a manager keeps open. Each loads its
// own set from a file or a memory image, and hands its output out through
// the service state only when it is complete.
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
    kUcsWordNewData = 3,     // manager replace
    kUcsWordNewLength = 4,
    kUcsWordBaseId = 17,
    kUcsWordName = 20,
    kUcsWordTableShape = 21,  // grid points, channels; then word 22: bytes per sample
    kUcsWordSampleBytes = 22,
    kUcsWordTable = 23,       // the table to adjust, or the preview table
    kUcsWordBuildImage = 24,
    kUcsWordBuildImageSize = 25,
};

// A file path, or a memory image of a table file.
struct UCSTableSource {
    const char* path = nullptr;
    const uint8_t* image = nullptr;
    size_t imageSize = 0;
};
UCSTableSource UCSSourceOfPath(const char* path);
UCSTableSource UCSSourceOfRequest(const UCSRequest& request);  // words 3 and 4
UCSTableSource UCSSourceOfWords(const UCSRequest& request, int imageWord, int sizeWord);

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

// Writes the set laid out at `length` bytes and hands the image out; the
// length, or 0.
int32_t HandOutUCSSetImage(UCSServiceState& state, UCSTableSet& set, uint32_t length, UCSResult* out);

// The adjusted copy of the request's 17x17x17x4 table; 1 when handed out.
int32_t UCSApplyUCCMTable(UCSServiceState& state, const UCSRequest& request, UCSResult* out);

// A new set from the source's base tables, each adjusted as the request
// says, with the record of the adjustment and the preview table; the image
// length when handed out, else 0.
int32_t UCSMakeUCS(UCSServiceState& state, const UCSRequest& request, const UCSTableSource& source,
                   UCSResult* out);

// The tables of ids base to base + 99 (word 0) of the source as an image.
int32_t UCSMakeBase(UCSServiceState& state, const UCSRequest& request, const UCSTableSource& source,
                    UCSResult* out);

// Names the set, keeps the base tables of the base id (0 or 5, 100000 or
// 100100) that have key byte 0 = 0, and appends the entries of the record
// (id 101) and the preview (id 100). The index of the record entry, or -1
// for a null name, a set without header, or one that would pass 65,535
// entries.
int32_t SelectUCSBaseTables(const char* name, UCSTableSet& set, int32_t baseId);

// Keeps the entries of ids base to base + 99, with the name cleared; the
// number kept.
size_t KeepUCSIdRange(UCSTableSet& set, uint32_t base);

// The kind under which a request's adjustment is recorded (kinds 0 and 1
// with both vectors as kUccmCombined), or -1 when it cannot be: kind 11, a
// kind outside 0 to 17, or a missing vector.
int32_t UCSRecordKind(const UCSRequest& request);

// Fills a zeroed 1,324-byte record of the request's adjustment; 1, or 0
// (record unchanged) for a kind that cannot be recorded.
int32_t BuildUCSEntryRecord(uint8_t* record, const UCSRequest& request);

// Stores the record as entry k and the request's preview table as entry
// k + 1 of the set from SelectUCSBaseTables; the file length, or 0 when the
// request has no 17/3/1 preview table (the record is stored even then).
uint32_t StoreRecordAndPreview(UCSTableSet& set, int32_t k, const UCSRequest& request);

// UCSMANAGER_BUFF: sub-command 1 open, 2 find, 3 replace, 4 write.
int32_t UCSManagerBuff(UCSServiceState& state, const UCSManagerArgs* arguments, int32_t subCommand);

}  // namespace tvra
