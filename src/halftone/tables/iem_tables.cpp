#include "halftone/tables/iem_tables.h"

#include <algorithm>
#include <cstring>

#include "interface/conversion_options.h"

namespace tvra {
namespace {

void FillIdentityCurves(uint8_t* first, size_t curves) {
    for (size_t c = 0; c < curves; ++c) {
        for (int i = 0; i < 256; ++i) first[c * 256 + i] = static_cast<uint8_t>(i);
    }
}

// Gray edge-enhancement thresholds, gains and enables (bytes 0 to 47).
constexpr uint8_t kTable2Head[kIemTable2CurvesOffset] = {
    16,  5,   1,   0,   0,   0,   0,   0,    // 0-7: thresholds, shape veto; 3-7 not read
    1,   170, 96,  0,   200, 200, 170, 170,  // 8-15: 0x3E rule, gap range and scales
    255, 58,  58,  58,  100, 150, 200, 200,  // 16-23: enables, one-pixel gains
    60,  100, 200, 200, 200, 200, 200, 200,  // 24-31: two-pixel gains, type 0x37 gains
    60,  100, 200, 200, 6,   10,  6,   10,   // 32-39: type 0x1B gains, sharpening gains
    6,   10,  20,  0,   0,   0,   0,   0,    // 40-47: sharpening gains, gap weight; 43-47 not read
};

// Colour edge-enhancement parameters (bytes 0 to 123), by the steps that
// read them. Indexed entries (n + T for trapping levels 1 to 3, n + e for
// edge-enhancement levels 1 and 2) are listed with the byte for level 0.
constexpr uint8_t kTable1Head[] = {
    16,  16,  1,   0,                      // 0-3: difference and similarity thresholds, edges
                                           //      verified, no trap beside a flag-2 colorant
    0,   20,  30,  40,                     // 4-7: K limits of the single-colorant blend
    0,   100, 100, 100,                    // 8-11: difference thresholds of C-M, C-Y, M-Y
    0,   150, 150, 150,                    // 12-15: level thresholds of the same pairs
    0,   100, 100, 100,                    // 16-19: K limits of the black-edge blend
    0,   50,  50,  50,                     // 20-23: K from which that blend weights
    0,   80,  80,  80,                     // 24-27: gains of that blend
    150, 150, 150, 150,                    // 28-31: black thresholds
    2,   2,   1,   1,                      // 32-35: blend shifts of C, M, Y
    50,  50,  20,  0,                      // 36-39: extras of the trap step, C, M, Y, K
    20,  20,  20,  20,                     // 40-43: extras of the distance-2 trap
    0,   0,   0,   0,                      // 44-47
    1,   0,   0,   0,                      // 48-51: lighter pixels are not trapped
    1,   170, 96,  5,                      // 52-55: type 0xFE not corrected, gap factors,
                                           //        similarity limit
    40,  50,  32,  32,                     // 56-59: darkness limits by edge level
    255, 58,  58,  58,                     // 60-63: class bits of width-1 and width-2
                                           //        gaps, neighbours 0xF7 and 0xDB
    100, 150, 200, 200, 100, 100,          // 64-69: gap factors by edge level
    200, 200, 200, 200, 200, 200,          // 70-75
    100, 100, 200, 200,                    // 76-79: factors of neighbours 0xDB
    6,   10,  6,   10,  6,   10,  6,  10,  // 80-103: darkening factors, 6 for edge
    6,   10,  6,   10,  6,   10,  6,  10,  //         level 1 and 10 for level 2
    6,   10,  6,   10,  6,   10,  6,  10,  //         in every colorant and class
    3,                                     // 104: shift of the method-3 edge differences
    0,   0,   0,                           // 105-107: yellow darkening off
    0,   0,   0,   20,                     // 108-111: method-3 offsets of C by mark
    0,   0,   0,   20,                     // 112-115: of M
    0,   0,   0,   20,                     // 116-119: of K
    0,   0,   0,   0,                      // 120-123: read by no step
};
static_assert(sizeof kTable1Head == kIemTable1CurvesOffset);

}  // namespace

void SetDefaultIemTables(IemTables* tables) {
    std::memcpy(tables->table1.data(), kTable1Head, sizeof kTable1Head);
    FillIdentityCurves(tables->table1.data() + kIemTable1CurvesOffset,
                       (kIemTable1Bytes - kIemTable1CurvesOffset) / 256);
    std::memcpy(tables->table2.data(), kTable2Head, sizeof kTable2Head);
    FillIdentityCurves(tables->table2.data() + kIemTable2CurvesOffset,
                       (kIemTable2Bytes - kIemTable2CurvesOffset) / 256);
    tables->table3.fill(0);
    // Byte 0 = 0: colour remapping off. With remapping off no other byte is
    // read; the remap parameters start at 0 and the maps are the identity.
    std::memset(tables->table4.data(), 0, kIemTable4MapsOffset);
    FillIdentityCurves(tables->table4.data() + kIemTable4MapsOffset,
                       (kIemTable4Bytes - kIemTable4MapsOffset) / 256);
    tables->params = {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x01, 0x01, 0x00, 0x01, 0x01, 0x00};
}

int32_t LoadIemTables(const OptionGroup* group, IemTables* tables, HalftoneTableSource* source,
                      ConversionOptions* options) {
    if (group == nullptr || options == nullptr || tables == nullptr) return 0;
    auto low = [](int32_t value) { return static_cast<uint8_t>(value); };
    const HalftoneKey key = {3,
                             0,
                             low(options->resolutionClass),
                             low(options->resolution),
                             low((*group)[kTrappingOption]),
                             low((*group)[kEdgeEnhanceOption]),
                             low((*group)[kPatternOption]),
                             low(options->halftoneLpi),
                             0,
                             0,
                             0,
                             0};
    options->jobInfo[0] = low((*group)[kTrappingOption]);
    options->jobInfo[1] = low((*group)[kEdgeEnhanceOption]);
    options->jobInfo[2] = low((*group)[kPatternOption]);

    SetDefaultIemTables(tables);
    if (source == nullptr) return 1;
    struct Area {
        int32_t id;
        uint8_t* data;
        size_t size;
    };
    const Area areas[] = {
        {kIemTable1Id, tables->table1.data(), tables->table1.size()},
        {kIemTable2Id, tables->table2.data(), tables->table2.size()},
        {kIemTable3Id, tables->table3.data(), tables->table3.size()},
        {kIemTable4Id, tables->table4.data(), tables->table4.size()},
        {kIemParamsId, tables->params.data(), tables->params.size()},
    };
    for (const Area& area : areas) {
        const std::vector<uint8_t> payload = source->Fetch(area.id, key, &options->tableUsage);
        const auto data = ParameterBlockData(payload);
        if (data && data->size() >= area.size) std::memcpy(area.data, data->data(), area.size);
    }
    return 1;
}

}  // namespace tvra
