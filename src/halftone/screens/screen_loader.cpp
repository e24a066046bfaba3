/*
 * Finds the screen for a request by trying its sources in a fixed order and prepares the first
 * usable one for the output format. Yellow and gray try the matrix part first; every channel can
 * then use the cell-order part, the stored threshold table or the byte table, and the default
 * screen comes last. The two part loaders also derive the screen's cell value, and their return of
 * 0 is what sends LoadScreen on to the next source.
 */
#include "halftone/screens/screen_loader.h"

#include <vector>

namespace tvra {
namespace {

constexpr int32_t kPsEmulMode = 2;
constexpr int32_t kPclEmulMode = 3;

// The data of part `offset` of the request's screen, or empty.
std::vector<uint8_t> FetchPart(const ScreenRequest& request, int32_t offset) {
    // Parts are stored under ids relative to the request's table id, with the same key and usage
    // as the table itself.
    return request.source->Fetch(request.tableId + offset, request.key, request.usage);
}

// Bits per pixel of the cell value for a part's levels: m = 1, 2 or 4.
int32_t CellValueFactor(int32_t levels) {
    if (levels == 1) return 1;
    if (levels == 2 || levels == 3) return 2;
    return 4;
}

// A value of 128 or more is dropped and leaves cellValue as it was. The parameter is 64 bits wide
// so that the callers' products reach this test without wrapping.
void StoreComposedCellValue(PreparedScreen* screen, uint64_t value) {
    if (value < kCellValueLimit) screen->cellValue = static_cast<int32_t>(value);
}

}  // namespace

// Any mode other than the two emulation modes gets the print table.
int32_t ScreenTableIdOfMode(int32_t conversionMode) {
    if (conversionMode == kPsEmulMode) return kPsEmulScreenTable;
    if (conversionMode == kPclEmulMode) return kPclEmulScreenTable;
    return kPrintScreenTable;
}

int32_t LoadScreenFromCellOrder(const ScreenRequest& request, int32_t format,
                                PreparedScreen* screen, ScreenLayout layout) {
    if (request.source == nullptr || screen == nullptr) return 0;
    const std::vector<uint8_t> partPayload = FetchPart(request, kCellOrderPartOffset);
    const std::vector<uint8_t> curvePayload = FetchPart(request, kCurvePartOffset);
    const auto part = ParameterBlockData(partPayload);
    const auto curve = ParameterBlockData(curvePayload);
    // Both the part and its curve are required; when either is missing the screen is left
    // untouched.
    if (!part || !curve) return 0;
    const auto facts = ReadCellOrderFacts(*part);
    if (!facts) return 0;
    const std::vector<uint8_t> table =
        BuildScreenFromCellOrder(*part, *curve, CellOrderLevels::kWithTwoLevels);
    if (table.empty()) return 0;
    const int32_t result = PrepareScreenForFormat(screen, table, format, layout);
    // Done after the preparation, so a composed value below the limit replaces whatever cellValue
    // held: a dot cell 24 wide with 3 levels gives 24 x 2 = 48.
    StoreComposedCellValue(screen, uint64_t{facts->dotCellWidth} * CellValueFactor(facts->levels));
    return result;
}

int32_t LoadScreenFromMatrix(const ScreenRequest& request, int32_t format, PreparedScreen* screen,
                             ScreenLayout layout) {
    if (request.source == nullptr || screen == nullptr) return 0;
    const std::vector<uint8_t> partPayload = FetchPart(request, kMatrixPartOffset);
    const std::vector<uint8_t> curvePayload = FetchPart(request, kCurvePartOffset);
    const auto part = ParameterBlockData(partPayload);
    const auto curve = ParameterBlockData(curvePayload);
    if (!part || !curve) return 0;
    const auto facts = ReadMatrixFacts(*part);
    if (!facts) return 0;
    const std::vector<uint8_t> table = BuildScreenFromMatrix(*part, *curve);
    if (table.empty()) return 0;
    const int32_t result = PrepareScreenForFormat(screen, table, format, layout);
    // A nonzero value stored in the part wins and is not multiplied. Otherwise the width counts in
    // output bits: 20 wide with 15 levels gives 80, while 40 wide gives 160, which is over the
    // limit and not stored.
    const uint64_t value = facts->cellValue != 0
                               ? uint64_t{facts->cellValue}
                               : uint64_t{static_cast<uint32_t>(facts->width)} *
                                     CellValueFactor(facts->levels);
    StoreComposedCellValue(screen, value);
    return result;
}

int32_t LoadScreen(const ScreenRequest& request, int32_t format, PreparedScreen* screen,
                   ScreenLayout layout) {
    if (screen == nullptr) return 0;
    // A screen of an earlier set-up, prepared for another format, is not
    // this set-up's screen even where no table replaces it.
    screen->Clear();
    // Without a source there is nothing to fetch, and the default screen is built directly.
    if (request.source != nullptr) {
        // The fourth byte of the key selects the colorant.
        const uint8_t channel = request.key[3];
        bool prepared = false;
        if (channel == kScreenYellow || channel == kScreenGray) {
            prepared = LoadScreenFromMatrix(request, format, screen, layout) != 0;
        }
        if (!prepared) prepared = LoadScreenFromCellOrder(request, format, screen, layout) != 0;
        if (prepared) return 1;

        const std::vector<uint8_t> tablePayload =
            request.source->Fetch(request.tableId, request.key, request.usage);
        if (!tablePayload.empty()) {
            // A threshold table that exists decides: a byte table is not
            // tried after it, even when it does not suit the format.
            const auto data = ParameterBlockData(tablePayload);
            if (data) PrepareScreenForFormat(screen, *data, format, layout);
        } else {
            // The byte table is looked up under the request's fallback key, not the key used for
            // the other fetches.
            const std::vector<uint8_t> byteTable =
                request.source->Fetch(kByteTable, request.fallbackKey, request.usage);
            if (!byteTable.empty()) PrepareByteTableForFormat(screen, byteTable, format, layout);
        }
        // The thresholds themselves decide here, not the results of the two preparations above; a
        // table that left none falls through to the default screen.
        if (screen->HasThresholds()) return 1;
    }
    return BuildDefaultScreen(screen, format, layout);
}

}  // namespace tvra
