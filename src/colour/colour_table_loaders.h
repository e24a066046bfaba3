// The loaders that fill the colour state's tables and curves at set-up, for
// the conversion kind chosen: keys from the conversion options, fetches from
// the colour-table file with their fallbacks (a generic table under the
// fallback key, then a built-in table or the identity), the document-type
// records and maps, and the table from the driver (EXT3D). A loader never
// fails for lack of tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "colour/colour_conversion_state.h"
#include "colour/colour_table_records.h"
#include "colour/cts_table_source.h"
#include "colour/table_key.h"
#include "interface/pipeline_types.h"

namespace tvra {

struct ConversionOptions;

// What the table loaders look a CMYK table up with.
struct CtsTableRequest {
    CtsTableSource* decoder = nullptr;
    int32_t tableId = 0;
    TableKey* key = nullptr;
    const TableKey* fallbackKey = nullptr;
    int32_t keyLength = kTableKeyLength;
    CtsUsageRecord* usage = nullptr;  // where the tables found are recorded
};

// Table ids of the conversion mode: PRINT 5 and 6, PSEMUL 100000 and
// 100001, PCLEMUL 100100 and 100101; 0 (outputs untouched) for any other
// mode, whose callers keep the PRINT ids.
int32_t GetCurveTableIds(int32_t* lutId, int32_t* curveId, const ConversionOptions& options);

// Identity, or the 256 bytes of `source`; with options, the gray
// adjustments. 0 when memory fails.
int32_t BuildCurve(const uint8_t* source, ToneCurvePtr& slot, const ConversionOptions* options);

int32_t LoadGrayCurve(ColorConversionState& state, StageDescriptor& stage, ConversionOptions& options,
                      const char* ctsPath, const char* ucsPath);
int32_t LoadObjectGrayCurves(ColorConversionState& state, StageDescriptor& stage,
                             ConversionOptions& options, const char* ctsPath, const char* ucsPath);
int32_t LoadRgbPreviewLut(ColorConversionState& state, ConversionOptions& options, const char* ucsPath);
int32_t SelectRgbPreviewTable(const char* ucsPath, LutSlot& slot, ConversionOptions& options);
int32_t FillRgbPreviewLut(const std::optional<Lut3dBlock>& source, LutSlot& slot);
int32_t LoadRgbToCmykTables(ColorConversionState& state, ConversionOptions& options,
                            const OptionGroup& group, const char* ctsPath, const char* ucsPath);
int32_t LoadObjectCmykTables(ColorConversionState& state, ConversionOptions& options,
                             const OptionGroup& group, const char* ctsPath, const char* ucsPath);
int32_t LoadCmykDirectCurves(ColorConversionState& state, ConversionOptions& options,
                             const char* ctsPath, const char* ucsPath);

int32_t LoadCmykLut(LutSlot& slot, const ConversionOptions& options, CtsTableRequest* request);
// The built-in separation, replaced by a complete block {17, 4, 1 or 2}.
int32_t FillCmykLut(const std::optional<Lut3dBlock>& block, LutSlot& slot);
int32_t ComposeDocTypeMap(CtsTableRequest* request, LutSlot& slot, const ConversionOptions& options);
int32_t AdjustCmykLut(CtsTableRequest* request, LutSlot& slot, const ConversionOptions& options);
std::optional<DocTypeFields> ReadColorDocTypeRecord(int32_t docType, const CtsTableRequest& request);
std::optional<std::array<uint8_t, 8>> ReadBlackOptionParams(int32_t level, const CtsTableRequest& request);

}  // namespace tvra
