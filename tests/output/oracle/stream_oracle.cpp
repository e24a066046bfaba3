/*
 * Keeps one process-wide list of stream readers by emulation number and passes each stream to the
 * matching one. Registering a number again replaces its reader. Lookup walks the list and ends at
 * the fallback, and checking turns a missing reader into a malformed verdict.
 */
#include "output/oracle/stream_oracle.h"

#include <algorithm>

namespace tvra::testing {

// Built on first call, so readers registered from static initialisers find it constructed in
// whatever order their translation units start.
StreamOracle& StreamOracle::Instance() {
    static StreamOracle oracle;
    return oracle;
}

void StreamOracle::Register(std::initializer_list<int32_t> emulations, StreamReader reader) {
    for (const int32_t emulation : emulations) {
        const auto known = std::find_if(readers_.begin(), readers_.end(),
                                        [&](const auto& entry) { return entry.first == emulation; });
        if (known != readers_.end()) {
            known->second = reader;
        } else {
            readers_.emplace_back(emulation, reader);
        }
    }
}

void StreamOracle::RegisterFallback(StreamReader reader) { fallback_ = std::move(reader); }

// The pointer refers into readers_ or to fallback_; a later Register may move the entries, so use
// it at once, as Check does.
const StreamReader* StreamOracle::Find(int32_t emulation) const {
    for (const auto& [id, reader] : readers_) {
        if (id == emulation) return &reader;
    }
    return fallback_ ? &fallback_ : nullptr;
}

bool StreamOracle::HasReader(int32_t emulation) const { return Find(emulation) != nullptr; }

StreamVerdict StreamOracle::Check(int32_t emulation, std::span<const uint8_t> stream,
                                  const JobExpectation* expected) const {
    const StreamReader* reader = Find(emulation);
    if (reader == nullptr) {
        return StreamVerdict::Malformed("no reader for emulation " + std::to_string(emulation));
    }
    return (*reader)(emulation, stream, expected);
}

bool IsBlankPlane(const std::vector<uint8_t>& plane) {
    return std::all_of(plane.begin(), plane.end(), [](uint8_t byte) { return byte == 0xFF; });
}

}  // namespace tvra::testing
