// The colour-table container: a 108-byte header, a directory of tables found
// by id and key bytes, and the payloads the entries point to, in either byte
// order. One header for its readers and writers; each concern has a file of
// its own.
#pragma once

#include "colour/cts_byte_order.h"
#include "colour/cts_container.h"
#include "colour/cts_description.h"
#include "colour/cts_key_lookup.h"
#include "colour/cts_parameter_block.h"
#include "colour/cts_table_id.h"
#include "colour/cts_table_swap.h"
