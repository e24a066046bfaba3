/*
 * Turns compressor settings into JPEG parameters through fixed choices, each with a fallback for
 * other values.
 */
#include "output/compress/jpeg/jpeg_scheme_params.h"

namespace tvra {

int32_t JpegQualityFromParam(int32_t param) {
    switch (param) {
        case 2: return 9;
        case 3: return 8;
        case 4: return 7;
        default: return 10;
    }
}

const char* JpegSourceFormatItem(int32_t bytesPerPixel) {
    switch (bytesPerPixel) {
        case 3: return "ID_SOURCEFORMAT=BUFF_RGB24";
        case 4: return "ID_SOURCEFORMAT=BUFF_BGRO32";
        default: return "ID_SOURCEFORMAT=BUFF_GRAY8";
    }
}

// Must split the cases as JpegSourceFormatItem does: 2, for example, gives GRAY8 there and 1 here.
int32_t JpegItemBytesPerPixel(int32_t bytesPerPixel) {
    return bytesPerPixel == 3 || bytesPerPixel == 4 ? bytesPerPixel : 1;
}

}  // namespace tvra
