// Where the halftoning set-up fetches its tables: the colour-table file of
// the context with its user-colour-table file as override, or the options'
// memory image, through the same table source as the colour stage.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "colour/cts_table_source.h"
#include "colour/parameter_block.h"
#include "colour/table_key.h"

namespace tvra {

struct ServiceContext;

using HalftoneKey = TableKey;
using HalftoneTableSource = CtsTableSource;

// Opens the tables of a set-up; null when nothing can be opened: every
// lookup then finds nothing.
std::unique_ptr<HalftoneTableSource> OpenHalftoneTableSource(const ServiceContext& context);

// Tests replace the opener to hand the set-up tables built in memory; null
// restores the file opener.
using HalftoneTableSourceOpener = std::unique_ptr<HalftoneTableSource> (*)(const ServiceContext&);
void SetHalftoneTableSourceOpenerForTesting(HalftoneTableSourceOpener opener);

}  // namespace tvra
