// The halftoning stage in the chain, through the exported functions.
#include <gtest/gtest.h>

#include <string>

#include "tvra.h"

namespace tvra {
namespace {

// A row pairs the two option strings with the fields of ConversionInfo that they must lead to.
struct PipelineCase {
    const char* creation;
    const char* conversion;
    int32_t extraLines;  // as the driver receives them
    int32_t bits;
};

// GRAY8 reports 0 extra lines with empty creation options and 4 with edge enhancement or pattern
// optimisation. CMYK32 reports 3 with edge enhancement to KCMY1X4 but 4 with trapping to KCMY4X4.
TEST(HalftonePipeline, ConversionInfoReportsTheStageAndItsExtraLines) {
    const PipelineCase cases[] = {
        {"", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1", 0, 1},
        {"ID_EDGEENHANCE=NORMAL", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK2", 4, 2},
        {"ID_EDGEENHANCE=NORMAL,ID_SIMD=ON", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK4", 4, 4},
        {"ID_PATTERNOPT=ON", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1", 4, 1},
        {"ID_EDGEENHANCE=NORMAL", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY1X4", 3, 1},
        {"ID_TRAPPING=MAXIMUM,ID_SIMD=ON", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY4X4", 4, 4},
    };
    for (const PipelineCase& c : cases) {
        HandleInfo handleInfo{};
        void* handle = TVRA_CreateHandle(c.creation, &handleInfo);
        // The later calls need a handle, so a null one ends the test and prints its creation
        // options.
        ASSERT_NE(handle, nullptr) << c.creation;
        ConversionInfo info{};
        ASSERT_EQ(TVRA_InitializeConversion(handle, c.conversion, &info), 1) << c.conversion;
        EXPECT_EQ(info.extraLines, c.extraLines) << c.creation << " " << c.conversion;
        EXPECT_EQ(info.outputBitsPerPixel, c.bits) << c.conversion;
        EXPECT_EQ(TVRA_ReleaseHandle(handle), 1);
    }
}

}  // namespace
}  // namespace tvra
