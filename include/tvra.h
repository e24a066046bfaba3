/*
 * Public interface of the colour-management and raster-rendering library.
 *
 * A driver creates a handle from its creation string, sets up a conversion
 * from its conversion string and then hands bands or job commands to
 * TVRA_Process. Every function returns 1 (or a pointer) for success and 0
 * (or null) for failure; there are no error codes.
 */
#ifndef TVRA_H
#define TVRA_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TVRA_API __attribute__((visibility("default")))
#else
#define TVRA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by TVRA_CreateHandle: on success `interfaceLevel` receives 4. No
 * other field is read or written. */
typedef struct HandleInfo {
    int32_t reserved;
    int32_t interfaceLevel;
} HandleInfo;

/* Exchanged with TVRA_InitializeConversion. The out-fields are written only
 * when the call succeeds. */
typedef struct ConversionInfo {
    int32_t outputPlanes;        /* out: planes of the output format */
    int32_t outputBitsPerPixel;  /* out: bits per pixel of the output format */
    int32_t extraLines;          /* out: context lines a band needs above and below */
    const void* externalTable;   /* in: memory image of a colour-table file, or null */
    size_t externalTableSize;    /* in: its size in bytes; 0 means no table */
    int32_t ibceLineStep;        /* out: page-image step of contrast enhancement (16, 8 or 0) */
} ConversionInfo;

/* One band of pixels, as the driver passes it and as it travels between the
 * stages. Planes lie one after another in `data`. */
typedef struct BandDescriptor {
    int32_t format;        /* pixel format id */
    int32_t width;         /* pixels per line */
    int32_t lines;         /* lines in the buffer, context lines included */
    int32_t bytesPerLine;  /* bytes per line of one plane */
    int32_t bufferSize;    /* bytes of the whole band */
    uint8_t* data;
    int32_t contextAbove;  /* lines above the band's own lines that are only context */
    int32_t contextBelow;  /* lines below the band's own lines that are only context */
    union {
        uint8_t* lineTags;    /* one tag byte per line; a line tagged 0 is skipped */
        intptr_t filterIndex; /* processing mode 4, driver's band: the filter that writes it */
    };
    void* side;            /* the band's side record, shared along the chain */
    int32_t firstLine;     /* processing mode 4: first line of the band in the page */
    int32_t outputCommand; /* processing mode 4: the output command */
    int32_t commandFlag;   /* processing mode 4: 1 for commands that carry a record */
    void* commandRecord;   /* processing mode 4: job record or page data */
    uint8_t* driverLineTags; /* processing mode 4: the driver's own line tags, or null */
    int32_t reserved;
} BandDescriptor;

/* Processing modes of TVRA_Process. */
enum {
    TVRA_MODE_SUBSERVICE = 1,
    TVRA_MODE_RASTER_BAND = 3,
    TVRA_MODE_OUTPUT_COMMAND = 4
};

TVRA_API void* TVRA_CreateHandle(const char* creationString, HandleInfo* info);
TVRA_API int32_t TVRA_InitializeConversion(void* handle, const char* conversionString,
                                           ConversionInfo* info);
TVRA_API int32_t TVRA_Process(void* handle, int32_t mode, void* a, void* b);
TVRA_API int32_t TVRA_ReleaseHandle(void* handle);

#ifdef __cplusplus
}
#endif

#endif /* TVRA_H */
