#include "output/filter_factory.h"

#include <new>

#include "output/filters/filter_orbx.h"
#include "output/filters/filter_orbx_packet.h"
#include "output/filters/filter_pcl6.h"
#include "output/filters/filter_pclm.h"
#include "output/filters/filter_pdf.h"
#include "output/filters/filter_pwg.h"
#include "output/filters/filter_raw.h"
#include "output/filters/filter_raw_bopobj.h"

namespace tvra {
namespace {

template <typename Filter, typename... Args>
std::unique_ptr<FilterAbstract> Make(Args... args) {
    return std::unique_ptr<FilterAbstract>(new (std::nothrow) Filter(args...));
}

}  // namespace

std::unique_ptr<FilterAbstract> CreateFilter(int32_t emulationId) {
    switch (emulationId) {
        case 2: case 6: case 7: case 40: case 41: case 42: case 43:
            return CreatePcl6Filter(emulationId);
        case 10: return Make<FilterPDF>();
        case 20: return Make<FilterPCLm>();
        case 30: return Make<FilterPWG>(kPwgEncoderSelector);
        case 201: return Make<FilterORBXPacket>();
        case 1000: return Make<FilterRAW>(false);  // RAW
        case 1001: return Make<FilterRAW>(true);   // RAW_BITMAP
        case 1002: return Make<FilterRAWBOPOBJ>();
        // Every emulation without a language of its own writes ORBX; those
        // whose filters this build lacks get none, which leaves the
        // print-format stage disabled for them.
        default: return CreateOrbxFilter(emulationId);
    }
}

bool IsFilterAvailable(int32_t emulationId) { return CreateFilter(emulationId) != nullptr; }

}  // namespace tvra
