#include "halftone/halftone_table_source.h"

#include "halftone/byte_reader.h"
#include "interface/pipeline_types.h"

namespace tvra {
namespace {

constexpr size_t kParameterBlockHeadBytes = 28;

// The colour-table reader is not part of this build yet: without it no file
// can be opened, and the set-up uses its built-in screens and tables.
std::unique_ptr<HalftoneTableSource> OpenCtsFile(const ServiceContext&) { return nullptr; }

HalftoneTableSourceOpener g_opener = &OpenCtsFile;

}  // namespace

std::unique_ptr<HalftoneTableSource> OpenHalftoneTableSource(const ServiceContext& context) {
    return g_opener(context);
}

void SetHalftoneTableSourceOpenerForTesting(HalftoneTableSourceOpener opener) {
    g_opener = opener != nullptr ? opener : &OpenCtsFile;
}

std::optional<std::span<const uint8_t>> ParameterBlockData(std::span<const uint8_t> payload) {
    if (!SpanHolds(payload, 0, kParameterBlockHeadBytes)) return std::nullopt;
    uint64_t size = 0;
    for (int i = 0; i < 6; ++i) {
        const uint64_t count = ReadU32(payload, 4 + 4 * i);
        size += count * (i < 2 ? 4 : i < 4 ? 2 : 1);
    }
    if (!SpanHolds(payload, kParameterBlockHeadBytes, size)) return std::nullopt;
    return payload.subspan(kParameterBlockHeadBytes, static_cast<size_t>(size));
}

}  // namespace tvra
