/*
 * Keeps output bytes in the handle's state and gives the caller a record pointing at them, valid
 * until the next successful output or the release.
 */
#include "usercolour/ucs_service_state.h"

#include <limits>

namespace tvra {

UCSResult* AssignUCSResult(UCSServiceState& state, std::vector<uint8_t>&& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return nullptr;
    state.resultBytes = std::move(bytes);
    // The pointer is taken after the move, so it refers to the buffer the state now owns.
    state.result = {static_cast<int32_t>(state.resultBytes.size()), state.resultBytes.data()};
    return &state.result;
}

int32_t HandOutUCSResult(UCSServiceState& state, std::vector<uint8_t>&& bytes, UCSResult* out) {
    if (out == nullptr) return 0;
    const UCSResult* result = AssignUCSResult(state, std::move(bytes));
    if (result == nullptr) return 0;
    *out = *result;
    return result->size;
}

void ReleaseUCSServiceState(UCSServiceState& state) {
    state.managed.reset();
    state.resultBytes = {};
    state.result = {0, nullptr};
}

}  // namespace tvra
