// Which screening kernels this build holds, and the choice at set-up of the
// kernels that serve a conversion: a conversion that no built kernel serves
// is refused at set-up instead of giving blank bands.
#pragma once

#include <cstdint>

namespace tvra {

// The kernel sets of the two halftoning service classes.
enum class HalftoneKernelClass { kScalar, kSse2 };

// True when the kernel that band slot `slot` of class `kernels` runs for
// `outputFormat` is built: its screening, and with `edgeMethods` its edge
// enhancement methods too.
bool HasHalftoneKernel(HalftoneKernelClass kernels, int32_t slot, int32_t outputFormat,
                       bool edgeMethods = false);

// The input format a set-up asks of the stage before it, for the kernels
// of `kernels`: gray or colour output, with or without object plane, from
// the pipeline's input format.
int32_t HalftoneInputFormat(HalftoneKernelClass kernels, bool colour, bool objects,
                            int32_t pipelineInput);

struct HalftoneKernelChoice {
    bool served = false;  // false: no built kernel serves the conversion
    HalftoneKernelClass kernels = HalftoneKernelClass::kScalar;
    int32_t inputFormat = 0;
};

// The class's own kernels where they are built (with the edge methods when
// the conversion runs one); else, for the SSE2 class, the scalar kernels,
// which give the raster the scalar class gives.
HalftoneKernelChoice ChooseHalftoneKernels(HalftoneKernelClass native, bool colour, bool objects,
                                           int32_t pipelineInput, int32_t outputFormat,
                                           bool edgeMethods = false);

}  // namespace tvra
