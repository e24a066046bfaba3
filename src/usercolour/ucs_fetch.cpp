/*
 * Serves one table from a set loaded for the call, looked up by the request's id and key. When
 * composing is asked for and the set holds no such screen table, it is built from a curve part and
 * a cell-order or matrix part found under the same key. Failure travels through the helpers as an
 * empty vector, which the hand-out step turns into 0 without touching the previous output. The set
 * dies with the call, so the table's bytes are copied out of it first.
 */
#include <cstring>

#include "colour/cts_format.h"
#include "halftone/screens/screen_table.h"
#include "usercolour/ucs_operations.h"

namespace tvra {
namespace {

// The parts a screen table is composed from, by the id of the table.
struct ScreenParts {
    uint32_t screen, cellOrder, matrix, curve;
};
constexpr ScreenParts kScreenParts[] = {
    {CTS_PRINT_SCREEN, CTS_PRINT_SCREEN_DESC1, CTS_PRINT_SCREEN_DESC2, CTS_PRINT_SCREEN_DATA},
    {CTS_PSEMUL_SCREEN, CTS_PSEMUL_SCREEN_DESC1, CTS_PSEMUL_SCREEN_DESC2, CTS_PSEMUL_SCREEN_DATA},
    {CTS_PCLEMUL_SCREEN, CTS_PCLEMUL_SCREEN_DESC1, CTS_PCLEMUL_SCREEN_DESC2, CTS_PCLEMUL_SCREEN_DATA},
};

// A part's body after its parameter-block head; empty when it has none.
std::span<const uint8_t> PartBody(std::span<const uint8_t> part) {
    return part.size() > kCtsParameterHeadSize ? part.subspan(kCtsParameterHeadSize) : std::span<const uint8_t>{};
}

// Puts a parameter-block head before the builder's table, counting the table's own head in 16-bit
// units and the rest in bytes: with a 12-byte head, a table of 268 bytes gets count16B 6 and
// count8B 256.
std::vector<uint8_t> WrapScreenTable(std::vector<uint8_t> table) {
    // Also catches the empty table of a refused build; without this test the subtraction for
    // count8B would wrap.
    if (table.size() < kScreenTableHeadBytes) return {};
    CtsParameterBlock head;
    head.count16B = kScreenTableHeadBytes / 2;
    head.count8B = static_cast<uint32_t>(table.size() - kScreenTableHeadBytes);
    std::vector<uint8_t> composed(kCtsParameterHeadSize + table.size());
    head.Write(composed.data());
    std::memcpy(composed.data() + kCtsParameterHeadSize, table.data(), table.size());
    return composed;
}

int32_t FindRequested(const UCSTableSet& set, uint32_t id, const UCSRequest& request) {
    return FindUCSEntry(set, id, static_cast<const uint8_t*>(request.word[kUcsWordKey].pointer),
                        request.word[kUcsWordKeyLength].value);
}

// The view borrows the set's bytes, so it must not outlive the set or a change to that entry; the
// index must come from a successful find.
std::span<const uint8_t> EntryBytes(const UCSTableSet& set, int32_t index) {
    const std::vector<uint8_t>& data = set.entryData[static_cast<size_t>(index)].data;
    return {data.data(), data.size()};
}

// The cell-order part wins over the matrix part when both are there.
std::vector<uint8_t> ComposeScreen(const UCSTableSet& set, const UCSRequest& request, const ScreenParts& parts) {
    // Both routes need the curve, so its absence ends the work before either part is looked up.
    const int32_t curve = FindRequested(set, parts.curve, request);
    if (curve < 0) return {};
    // Presence alone decides: a cell-order part that cannot be built gives an empty result, with
    // no second try from the matrix part.
    if (const int32_t cellOrder = FindRequested(set, parts.cellOrder, request); cellOrder >= 0) {
        return ComposeScreenFromCellOrder(EntryBytes(set, cellOrder), EntryBytes(set, curve));
    }
    if (const int32_t matrix = FindRequested(set, parts.matrix, request); matrix >= 0) {
        return ComposeScreenFromMatrix(EntryBytes(set, matrix), EntryBytes(set, curve));
    }
    return {};
}

}  // namespace

std::vector<uint8_t> ComposeScreenFromCellOrder(std::span<const uint8_t> part, std::span<const uint8_t> curve) {
    if (PartBody(part).empty() || PartBody(curve).empty()) return {};
    return WrapScreenTable(BuildScreenFromCellOrder(PartBody(part), PartBody(curve), CellOrderLevels::kStrict));
}

std::vector<uint8_t> ComposeScreenFromMatrix(std::span<const uint8_t> part, std::span<const uint8_t> curve) {
    if (PartBody(part).empty() || PartBody(curve).empty()) return {};
    return WrapScreenTable(BuildScreenFromMatrix(PartBody(part), PartBody(curve)));
}

int32_t UCSFetchTable(UCSServiceState& state, const UCSRequest& request, const UCSTableSource& source,
                      bool composeScreens, UCSResult* out) {
    if (out == nullptr) return 0;
    const UCSTableSet set = LoadOperationSet(source);
    const uint32_t id = static_cast<uint32_t>(request.word[kUcsWordTableId].value);
    const int32_t index = FindRequested(set, id, request);
    std::vector<uint8_t> table;
    // An entry that is found but holds no data leaves the table empty and is not composed;
    // composing is for absent entries.
    if (index >= 0) {
        uint32_t length = 0;
        const uint8_t* data = GetUCSEntryData(set, static_cast<size_t>(index), &length);
        if (data != nullptr && length != 0) table.assign(data, data + length);
    } else if (composeScreens) {
        for (const ScreenParts& parts : kScreenParts) {
            if (parts.screen == id) table = ComposeScreen(set, request, parts);
        }
    }
    // The hand-out returns the byte count, which is reduced here to the 1 or 0 callers expect.
    return HandOutUCSResult(state, std::move(table), out) > 0 ? 1 : 0;
}

}  // namespace tvra
