#include "halftone/iem_tables.h"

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
    16,  5,   1,   0,   0,   0,   0,   0,    // 0-7: thresholds, shape veto
    1,   170, 96,  0,   200, 200, 170, 170,  // 8-15: 0x3E rule, gap range and scales
    255, 58,  58,  58,  100, 150, 200, 200,  // 16-23: enables, one-pixel gains
    60,  100, 200, 200, 200, 200, 200, 200,  // 24-31: two-pixel gains, type 0x37 gains
    60,  100, 200, 200, 6,   10,  6,   10,   // 32-39: type 0x1B gains, sharpening gains
    6,   10,  20,  0,   0,   0,   0,   0,    // 40-47: sharpening gains, gap weight
};

// Colour edge-enhancement parameters (bytes 0 to 123). The thresholds of
// the difference classes follow the gray table; the area trapping limit
// (bytes 29 to 31, by trapping level) is 150; every other parameter starts
// at 0, which leaves its correction out.
void SetTable1Head(uint8_t* head) {
    std::memset(head, 0, kIemTable1CurvesOffset);
    head[0] = 16;
    head[1] = 5;
    head[2] = 1;
    for (int level = 1; level <= 3; ++level) head[28 + level] = 150;
}

}  // namespace

void SetDefaultIemTables(IemTables* tables) {
    SetTable1Head(tables->table1.data());
    FillIdentityCurves(tables->table1.data() + kIemTable1CurvesOffset,
                       (kIemTable1Bytes - kIemTable1CurvesOffset) / 256);
    std::memcpy(tables->table2.data(), kTable2Head, sizeof kTable2Head);
    FillIdentityCurves(tables->table2.data() + kIemTable2CurvesOffset,
                       (kIemTable2Bytes - kIemTable2CurvesOffset) / 256);
    tables->table3.fill(0);
    // Byte 0 = 0: colour remapping off; the remap parameters start at 0 and
    // the maps are the identity.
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
