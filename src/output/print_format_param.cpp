/*
 * Looks up one table through a decoder opened for this call alone and copies four bytes out before
 * both are released. A failed open or a table that does not pass the checks yields an empty
 * result.
 */
#include "output/print_format_param.h"

#include <cstring>

#include "colour/cts_decoder.h"
#include "colour/cts_format.h"
#include "colour/cts_table_id.h"
#include "interface/conversion_options.h"

namespace tvra {

std::optional<std::array<uint8_t, 4>> ReadPrintFormatParam(ConversionOptions* options,
                                                           const char* ctsPath) {
    if (options == nullptr || ctsPath == nullptr || ctsPath[0] == '\0') return std::nullopt;
    CCTSDecoder decoder;
    if (decoder.Open(ctsPath, nullptr, 0, nullptr, nullptr) == 0) return std::nullopt;
    static constexpr uint8_t kZeroKey[12] = {};
    size_t length = 0;
    uint8_t* table = decoder.GetTable(CTS_PRINTFORMAT_PARAM, kZeroKey, sizeof kZeroKey,
                                      &options->tableUsage, &length);
    std::optional<std::array<uint8_t, 4>> flags;
    CtsParameterBlock head;
    // The order matters: head is filled by Read, so its sizes are tested only after Read succeeds.
    if (table != nullptr && CtsParameterBlock::Read(table, length, &head) && head.DataSize() >= 4 &&
        head.FitsIn(length)) {
        std::array<uint8_t, 4> bytes;
        // The bytes are copied because the table is released below.
        std::memcpy(bytes.data(), table + kCtsParameterHeadSize, bytes.size());
        flags = bytes;
    }
    ReleaseCtsTable(table);
    decoder.ClosePrimary();
    decoder.CloseOverride();
    return flags;
}

}  // namespace tvra
