// What the user-colour-table service keeps for one handle between calls: the
// output of the latest operation that produced one, and the set a table-set
// manager opened. The output is replaced only by a complete new one, so a
// failed call never leaves the caller holding freed data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tvra.h"
#include "usercolour/ucs_table_set.h"

namespace tvra {

struct UCSServiceState {
    std::unique_ptr<UCSTableSet> managed;
    std::vector<uint8_t> resultBytes;
    UCSResult result{0, nullptr};
};

// Makes `bytes` the state's result; null (the result unchanged) when they
// are empty or longer than a result size can say.
UCSResult* AssignUCSResult(UCSServiceState& state, std::vector<uint8_t>&& bytes);

// Assigns the bytes and copies the result to the caller's record; the size,
// or 0 when nothing was handed out.
int32_t HandOutUCSResult(UCSServiceState& state, std::vector<uint8_t>&& bytes, UCSResult* out);

void ReleaseUCSServiceState(UCSServiceState& state);

}  // namespace tvra
