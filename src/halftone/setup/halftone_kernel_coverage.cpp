#include "halftone/setup/halftone_kernel_coverage.h"

#include "halftone/setup/halftoning_service.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

struct BuiltKernel {
    HalftoneKernelClass kernels;
    int32_t slot;
    int32_t outputFormat;
    bool edgeMethods = true;  // false: screening only, edge methods not built
};

using K = HalftoneKernelClass;

// Add a row when a kernel lands. Not built yet: the SSE2 screening of
// GRAY8PO8 to doubled BLACK2 (that output stays scalar). The SSE2 class
// inherits the scalar chunky colour slots; their bi-level kernels read
// 1-bit screens, which both classes prepare alike, while its multi-level
// screens lie in a layout the scalar kernels refuse, so the scalar class,
// with its own layout, serves chunky multi-level input.
constexpr BuiltKernel kBuiltKernels[] = {
    {K::kScalar, kSlotGray8, kBlack1},      {K::kScalar, kSlotGray8, kBlack2},
    {K::kScalar, kSlotGray8, kBlack4},      {K::kScalar, kSlotGray8Po8, kBlack1},
    {K::kScalar, kSlotGray8Po8, kBlack2},   {K::kScalar, kSlotGray8Po8, kBlack4},
    {K::kScalar, kSlotGray8Pe8, kBlack1},   {K::kScalar, kSlotGray8Pe8, kBlack2},
    {K::kScalar, kSlotGray8Pe8, kBlack4},   {K::kScalar, kSlotCmyk32, kKcmy1x4},
    {K::kScalar, kSlotCmyk32, kKcmy2x4},    {K::kScalar, kSlotCmyk32, kKcmy4x4},
    {K::kScalar, kSlotCmyk32Po8, kKcmy1x4}, {K::kScalar, kSlotCmyk32Po8, kKcmy2x4},
    {K::kScalar, kSlotCmyk32Po8, kKcmy4x4}, {K::kScalar, kSlotCmyk32Pe8, kKcmy1x4},
    {K::kScalar, kSlotCmyk32Pe8, kKcmy2x4}, {K::kScalar, kSlotCmyk32Pe8, kKcmy4x4},
    {K::kSse2, kSlotCmyk32, kKcmy1x4},      {K::kSse2, kSlotCmyk32Po8, kKcmy1x4},
    {K::kSse2, kSlotCmyk32Pe8, kKcmy1x4},
    {K::kSse2, kSlotKcmy8x4, kKcmy1x4},           {K::kSse2, kSlotKcmy8x4, kKcmy2x4},
    {K::kSse2, kSlotKcmy8x4, kKcmy4x4},           {K::kSse2, kSlotKcmy8x4Pe8, kKcmy1x4},
    {K::kSse2, kSlotKcmy8x4Pe8, kKcmy2x4},        {K::kSse2, kSlotKcmy8x4Pe8, kKcmy4x4},
    {K::kSse2, kSlotKcmy8x4Po8, kKcmy1x4},        {K::kSse2, kSlotKcmy8x4Po8, kKcmy2x4},
    {K::kSse2, kSlotKcmy8x4Po8, kKcmy4x4},
    {K::kSse2, kSlotGray8, kBlack1},          {K::kSse2, kSlotGray8, kBlack2},
    {K::kSse2, kSlotGray8, kBlack4},          {K::kSse2, kSlotGray8Pe8, kBlack1},
    {K::kSse2, kSlotGray8Pe8, kBlack2},       {K::kSse2, kSlotGray8Pe8, kBlack4},
    {K::kSse2, kSlotGray8Po8, kBlack1},       {K::kSse2, kSlotGray8Po8, kBlack4},
};

// Pipeline inputs that carry their object bytes in a fourth channel.
bool IsObjectRgbInput(int32_t format) {
    return format == kBgro32 || format == kRgbo32 || format == kOrgb32 || format == kObgr32;
}

}  // namespace

bool HasHalftoneKernel(HalftoneKernelClass kernels, int32_t slot, int32_t outputFormat, bool edgeMethods) {
    for (const BuiltKernel& k : kBuiltKernels) {
        if (k.kernels == kernels && k.slot == slot && k.outputFormat == outputFormat &&
            (k.edgeMethods || !edgeMethods)) {
            return true;
        }
    }
    return false;
}

int32_t HalftoneInputFormat(HalftoneKernelClass kernels, bool colour, bool objects,
                            int32_t pipelineInput) {
    const bool objectChannel = IsObjectRgbInput(pipelineInput);
    if (!colour) return objects ? (objectChannel ? kGray8Po8 : kGray8Pe8) : kGray8;
    const bool screeningObjects = objectChannel || pipelineInput == kCmyk32Po8;
    // The SSE2 kernels screen planar bands; chunky CMYK from the pipeline
    // and the object-channel inputs stay chunky.
    if (kernels == K::kSse2) {
        if (objects) return screeningObjects ? kCmyk32Po8 : kKcmy8x4Pe8;
        return objectChannel || pipelineInput == kCmyk32 ? kCmyk32 : kKcmy8x4;
    }
    if (objects) return screeningObjects ? kCmyk32Po8 : kCmyk32Pe8;
    return kCmyk32;
}

HalftoneKernelChoice ChooseHalftoneKernels(HalftoneKernelClass native, bool colour, bool objects,
                                           int32_t pipelineInput, int32_t outputFormat, bool edgeMethods) {
    for (const HalftoneKernelClass kernels : {native, K::kScalar}) {
        const int32_t input = HalftoneInputFormat(kernels, colour, objects, pipelineInput);
        if (HasHalftoneKernel(kernels, BandSlotOfFormat(input), outputFormat, edgeMethods)) {
            return {true, kernels, input};
        }
    }
    return {};
}

}  // namespace tvra
