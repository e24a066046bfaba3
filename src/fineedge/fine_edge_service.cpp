#include "interface/service_entries.h"

namespace tvra {

// The fine-edge smoothing service is not available in this build: it declines Create,
// so its slot stays empty.
int32_t FineEdgeService(int32_t, void*, void*, ServiceContext*) { return 0; }

}  // namespace tvra
