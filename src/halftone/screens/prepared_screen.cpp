#include "halftone/screens/prepared_screen.h"

#include "interface/pixel_format.h"

namespace tvra {

int32_t HalftoneOutputBits(int32_t format) {
    switch (format) {
        case kBlack1:
        case kKcmy1x4:
            return 1;
        case kBlack2:
        case kKcmy2x4:
            return 2;
        case kBlack4:
        case kKcmy4x4:
            return 4;
        default:
            return 0;
    }
}

}  // namespace tvra
