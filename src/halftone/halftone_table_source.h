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

#include "colour/parameter_block.h"
#include "colour/table_key.h"

namespace tvra {

struct ConversionOptions;
struct CtsUsageRecord;
struct ServiceContext;

using HalftoneKey = TableKey;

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

}  // namespace tvra
