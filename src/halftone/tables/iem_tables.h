// The five edge-enhancement tables the halftoning service keeps for its
// kernels, their built-in defaults and their loading from the table file.
// "IEM" names the edge-enhancement machinery throughout: its methods, tables, steps and dither objects.
#pragma once

#include <array>
#include <cstdint>

#include "halftone/tables/halftone_table_source.h"
#include "interface/creation_options.h"

namespace tvra {

struct ConversionOptions;

// The edge level the tables are indexed by: 0 off, 1 normal, 2 maximum. 127
// reads as normal, values above 2 as maximum and negative ones as off, so
// that no index leaves a table.
inline constexpr int IemTableEdgeLevel(int32_t e) { return e == 127 ? 1 : e > 2 ? 2 : e < 0 ? 0 : e; }

inline constexpr size_t kIemTable1Bytes = 9340;
inline constexpr size_t kIemTable2Bytes = 3120;
inline constexpr size_t kIemTable3Bytes = 65536;
inline constexpr size_t kIemTable4Bytes = 1565;
inline constexpr size_t kIemParamsBytes = 11;

inline constexpr int32_t kIemTable1Id = 1004;
inline constexpr int32_t kIemTable2Id = 1005;
inline constexpr int32_t kIemTable3Id = 1007;
inline constexpr int32_t kIemTable4Id = 1009;
inline constexpr int32_t kIemParamsId = 1010;

// Table 1: 124 bytes of colour parameters, then 36 curves of 256 bytes.
inline constexpr size_t kIemTable1CurvesOffset = 124;
// Table 2: 48 bytes of gray parameters, then 12 curves of 256 bytes.
inline constexpr size_t kIemTable2CurvesOffset = 48;
// Table 4: 29 bytes of remap parameters, then six maps of 256 bytes.
inline constexpr size_t kIemTable4MapsOffset = 29;

struct IemTables {
    std::array<uint8_t, kIemTable1Bytes> table1{};
    std::array<uint8_t, kIemTable2Bytes> table2{};
    std::array<uint8_t, kIemTable3Bytes> table3{};
    std::array<uint8_t, kIemTable4Bytes> table4{};
    std::array<uint8_t, kIemParamsBytes> params{};
};

// Fills all five with their built-in defaults.
void SetDefaultIemTables(IemTables* tables);

// Positions of the option group that the halftoning stage reads.
inline constexpr int kTrappingOption = 0;
inline constexpr int kEdgeEnhanceOption = 1;
inline constexpr int kPatternOption = 2;

// Writes the job-information bytes, then loads each table over its default
// when the source holds one at least as long as the area. 0 without options
// or option group.
int32_t LoadIemTables(const OptionGroup* group, IemTables* tables, HalftoneTableSource* source,
                      ConversionOptions* options);

}  // namespace tvra
