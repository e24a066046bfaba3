/*
 * Cuts out exactly the declared data; the size test runs only after Read succeeds, because it
 * relies on the head Read fills in.
 */
#include "colour/parameter_block.h"

#include "colour/cts_format.h"

namespace tvra {

std::optional<std::span<const uint8_t>> ParameterBlockData(std::span<const uint8_t> payload) {
    CtsParameterBlock head;
    if (!CtsParameterBlock::Read(payload.data(), payload.size(), &head) || !head.FitsIn(payload.size())) {
        return std::nullopt;
    }
    return payload.subspan(kParameterBlockHead, static_cast<size_t>(head.DataSize()));
}

}  // namespace tvra
