// The symbolic options of the parameter strings: for every "ID_" key its
// value names, its numeric "N_" twin and its default.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tvra {

struct OptionValue {
    const char* name;
    int32_t value;
};

struct OptionRecord {
    const char* key;                    // the ID_ key
    std::span<const OptionValue> values;  // tried in order; the first equal name wins
    const char* numberKey;              // the N_ key, or null
    int32_t defaultValue;
};

// The 26 records, in the order in which they are searched.
std::span<const OptionRecord> OptionTable();

// The record of an ID_ key (exact name), or null.
const OptionRecord* FindOptionRecord(std::string_view key);

}  // namespace tvra
