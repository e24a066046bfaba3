#include "interface/service_entries.h"

namespace tvra {

// The graphics gray conversion service is not available in this build: it declines Create,
// so its slot stays empty.
int32_t GraphicColor2GrayService(int32_t, void*, void*, ServiceContext*) { return 0; }

}  // namespace tvra
