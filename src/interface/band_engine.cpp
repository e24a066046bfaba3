#include "interface/interface_manager.h"
#include "interface/pixel_format.h"

namespace tvra {

// Raster bands need an enabled stage chain; no stage can be enabled yet.
int32_t CInterfaceManager::ProcessRasterBand(BandDescriptor* a, BandDescriptor* b) {
    if (a == nullptr || b == nullptr) return 0;
    if (routeCode_ < kRouteRasterDirectFirst || routeCode_ > kRouteRasterWindowedLast) return 0;
    return 0;
}

int32_t CInterfaceManager::ProcessOutputCommand(BandDescriptor* a, void* b) {
    if (a == nullptr || b == nullptr) return 0;
    if (routeCode_ < kRoutePrintFormatFirst || routeCode_ > kRoutePrintFormatLast) return 0;
    return 0;
}

}  // namespace tvra
