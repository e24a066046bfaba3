// Which band format the print-format stage wants from the stage before it,
// and which it produces, by emulation (ID_EMULID).
#pragma once

#include <cstdint>
#include <optional>

namespace tvra {

struct StageFormats {
    int32_t input;
    int32_t output;
};

// The formats of an emulation for the pipeline's input format and the
// format requested of the stage; empty when the emulation cannot serve them
// (the stage then stays out of the chain).
std::optional<StageFormats> NegotiateStageFormats(int32_t emulationId, int32_t pipelineInput,
                                                  int32_t requested);

}  // namespace tvra
