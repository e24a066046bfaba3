// The fine-edge stage's set-up and band framing, apart from the service
// entry so that tests can drive them directly.
#pragma once

#include <cstdint>

#include "interface/creation_options.h"
#include "tvra.h"

namespace tvra {

class CFineEdge;
struct ServiceContext;

// Fills the stage descriptor (formats, extra lines, whether the stage takes
// part) and returns its word 0.
int32_t InitializeFineEdge(ServiceContext* context);

// Runs the kernel of the band's format and the option over the lines that
// the output band holds; passes the object plane through. 1 when the kernel
// ran, 0 (nothing written) for a band the stage cannot take.
int32_t ProcessFineEdgeBand(const BandDescriptor* a, const BandDescriptor* b, CFineEdge* state,
                            const OptionGroup& options);

}  // namespace tvra
