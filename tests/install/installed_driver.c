/* A tiny printer driver in C, built against the installed library with
 * pkg-config: creates a handle, sets up an RGB to KCMY separation and sends
 * one band of white and black lines through it. Exits 0 when the band comes
 * back with its size and its black plane tells the black lines from the
 * white. */
#include <stdio.h>
#include <string.h>

#include <tvra.h>

enum { kWidth = 8, kLines = 4, kPlanes = 4, kRgb24 = 20, kKcmy8x4 = 60 };

int main(void) {
    HandleInfo handleInfo;
    memset(&handleInfo, 0, sizeof handleInfo);
    void* handle = TVRA_CreateHandle("", &handleInfo);
    if (handle == NULL || handleInfo.interfaceLevel != 4) {
        fprintf(stderr, "TVRA_CreateHandle failed\n");
        return 1;
    }
    ConversionInfo info;
    memset(&info, 0, sizeof info);
    const char* conversion = "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY8X4";
    if (TVRA_InitializeConversion(handle, conversion, &info) != 1 || info.outputPlanes != kPlanes ||
        info.extraLines != 0) {
        fprintf(stderr, "TVRA_InitializeConversion failed\n");
        TVRA_ReleaseHandle(handle);
        return 1;
    }

    /* Lines 0 and 1 white, lines 2 and 3 black. */
    uint8_t pixels[kLines * kWidth * 3];
    memset(pixels, 0xFF, sizeof pixels / 2);
    memset(pixels + sizeof pixels / 2, 0x00, sizeof pixels / 2);
    BandDescriptor a;
    memset(&a, 0, sizeof a);
    a.format = kRgb24;
    a.width = kWidth;
    a.lines = kLines;
    a.bytesPerLine = kWidth * 3;
    a.bufferSize = (int32_t)sizeof pixels;
    a.data = pixels;
    BandDescriptor b;
    memset(&b, 0, sizeof b);
    b.format = kKcmy8x4;
    b.width = kWidth;
    b.lines = kLines;
    b.bytesPerLine = kWidth;
    b.bufferSize = kPlanes * kWidth * kLines;

    int status = 0;
    if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &a, &b) != 1 || b.data == NULL ||
        b.bufferSize != kPlanes * kWidth * kLines) {
        fprintf(stderr, "TVRA_Process failed\n");
        status = 1;
    } else {
        const uint8_t* black = b.data; /* the first plane */
        printf("black plane: white line %d, black line %d\n", black[0], black[2 * kWidth]);
        if (black[2 * kWidth] == black[0]) status = 1;
    }
    if (TVRA_ReleaseHandle(handle) != 1) status = 1;
    return status;
}
