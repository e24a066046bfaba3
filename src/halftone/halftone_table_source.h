// Where the halftoning set-up fetches its tables: the colour-table file (with
// its override file or the caller's memory image) opened for one set-up. The
// set-up sees copies of payloads only, so nothing fetched outlives a lookup.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tvra {

struct ConversionOptions;
struct CtsUsageRecord;
struct ServiceContext;

inline constexpr int32_t kTableKeyLength = 12;
using HalftoneKey = std::array<uint8_t, kTableKeyLength>;

class HalftoneTableSource {
public:
    virtual ~HalftoneTableSource() = default;
    // A copy of the payload of table `id` whose key matches; empty when there
    // is none. Every table found is recorded in `usage`.
    virtual std::vector<uint8_t> Fetch(int32_t id, const HalftoneKey& key,
                                       CtsUsageRecord* usage) = 0;
};

// Opens the tables of a set-up: the colour-table file of the context with its
// user-colour-table file as override, or the options' memory image. Null when
// nothing can be opened: every lookup then finds nothing.
std::unique_ptr<HalftoneTableSource> OpenHalftoneTableSource(const ServiceContext& context);

// Tests replace the opener to hand the set-up tables built in memory; null
// restores the file opener.
using HalftoneTableSourceOpener = std::unique_ptr<HalftoneTableSource> (*)(const ServiceContext&);
void SetHalftoneTableSourceOpenerForTesting(HalftoneTableSourceOpener opener);

// The data of a parameter block (after its 28-byte head), when the payload
// holds all of it; empty otherwise.
std::optional<std::span<const uint8_t>> ParameterBlockData(std::span<const uint8_t> payload);

}  // namespace tvra
