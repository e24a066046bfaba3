#include "interface/service_entries.h"

namespace tvra {

// The print format service is not available in this build: it declines Create,
// so its slot stays empty.
int32_t PrintFormatService(int32_t, void*, void*, ServiceContext*) { return 0; }

}  // namespace tvra
