// The colour stage's set-up: from the format asked of the stage and the
// pipeline's input format, the conversion kind, the tables it needs and the
// stage descriptor (enabled, formats, extra lines, line step).
#pragma once

#include <cstdint>

#include "colour/colour_conversion_state.h"
#include "interface/pipeline_types.h"

namespace tvra {

struct ConversionOptions;

// What a set-up works on; all references are the service's own.
struct ColourSetup {
    ColorConversionState& state;
    StageDescriptor& stage;
    ConversionOptions& options;
    OptionGroup& group;  // word 0 ID_EXTTABLE, word 1 ID_RGBIP
    const char* ctsPath;
    const char* ucsPath;
};

// The result of the selection run; the stage's `enabled` says whether the
// stage takes part.
int32_t InitializeColorConversion(ColourSetup& setup);

int32_t SelectConversionKind(ColourSetup& setup);
int32_t SelectBlackOptionKind(ColourSetup& setup);
int32_t SelectDotCodeKind(ColourSetup& setup);

// Whether this build converts bands of the kind.
bool ConversionKindAvailable(int32_t kind);

}  // namespace tvra
