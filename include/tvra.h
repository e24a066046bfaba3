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
    union {
        void* side;           /* the band's side record, shared along the chain */
        intptr_t bandNumber;  /* processing mode 4, driver's band: its number within the page,
                                 from 0 (band n starts n bands into the page's band area) */
    };
    int32_t firstLine;     /* processing mode 4: first line of the band in the page */
    int32_t outputCommand; /* processing mode 4: the output command */
    int32_t commandFlag;   /* processing mode 4: 1 for commands that carry a record */
    void* commandRecord;   /* processing mode 4: job record or page data */
    uint8_t* driverLineTags; /* processing mode 4: the driver's own line tags, or null */
    int32_t reserved;
} BandDescriptor;

/* A block of bytes the driver hands with a job (PJL text, an overlay). */
typedef struct JobBlock {
    int32_t size;
    const uint8_t* data;
} JobBlock;

/* The driver's record of the start-job command of processing mode 4. */
typedef struct JobRecord {
    int32_t filterCount;        /* printer-language filters of the job; 0 counts as 1 */
    int32_t startPageCapacity;  /* out: output capacity each start page needs */
    int32_t endPageCapacity;    /* out: output capacity each end page needs */
    int32_t endJobCapacity;     /* out: output capacity the end job needs */
    uint8_t paperType;
    uint8_t density;
    uint8_t reserved4[2];
    int32_t reserved[7];
    const JobBlock* pjlBlock1;  /* or null */
    const JobBlock* pjlBlock2;  /* or null */
    const JobBlock* overlay;    /* or null */
} JobRecord;

/* The driver's optional page geometry of the start-page command: sizes that
 * replace the ones the library derives from the paper code. */
typedef struct PageGeometry {
    int32_t bandAreaWidth;
    int32_t bandAreaHeight;
    int32_t printableWidth;
    int32_t printableHeight;
    int32_t leftMargin;
    int32_t topMargin;
    int32_t unused6;
    int32_t values7To8[2];     /* handed on to the printer-language filters */
    int32_t useOverlay;        /* the page shows the job's overlay */
    int32_t duplexMode;        /* 0 simplex, 1 and 2 duplex settings */
    int32_t values11To14[4];   /* handed on to the printer-language filters */
    char mediaTypeName[32];    /* not necessarily zero-terminated */
    char mediaSizeName[32];    /* not necessarily zero-terminated */
} PageGeometry;

/* Contrast enhancement: the page reduced to one pixel per line step of the
   conversion, handed over with the start-page command. */
typedef struct IbcePageImage {
    int32_t format;              /* GRAY8 or an RGB format */
    int32_t width;
    int32_t lines;
    int32_t bytesPerLine;
    int32_t reserved;
    const uint8_t* data;         /* first byte of the first line */
    uint8_t noBlockMapping;      /* non-zero: no block takes part in the tone mapping */
    uint8_t noHueGains;          /* non-zero: the colour map leaves out the hue gains */
    uint8_t noPageMeasures;      /* non-zero: no gray gain; the colour map leaves out the sector matrix */
    uint8_t sharpenOff;
    uint8_t smoothingOff;
    uint8_t reserved2[3];
    uint16_t tuningGiven;        /* non-zero: the four values below replace the tuning defaults */
    uint16_t tuning[4];          /* strength base, mid limit, darken step, lighten step */
} IbcePageImage;

/* The driver's record of the start-page command of processing mode 4. */
typedef struct PageSetup {
    int32_t paperCodeIsIndex;
    int32_t paperCode;
    int32_t mediaSource;
    int32_t xResolution;         /* resolution of the driver's bands */
    int32_t yResolution;
    int32_t pageWidth;           /* 0 asks the library to compute it; written back */
    int32_t pageHeight;
    int32_t copies;
    int32_t passThrough[3];      /* handed on to the printer-language filters */
    int32_t banded;              /* out: 1 banded, 0 one band per page */
    int32_t bandBufferSize;      /* out: output capacity each write-band command needs */
    uint8_t pageFlags[4];        /* out */
    int32_t orientation;         /* low byte: 1 when the page is turned */
    int32_t bandAreaLines;       /* out: lines of the page's band area at the resolution of the
                                    driver's bands; bands past it are refused */
    int32_t reserved[5];
    const PageGeometry* geometry; /* or null */
    const IbcePageImage* pageImage; /* contrast enhancement: the page at one pixel per step, or null */
} PageSetup;

/* The driver's record of the end-page command of processing mode 4. */
typedef struct EndPageRecord {
    int32_t reserved0;
    uint8_t endOfPageBytes[3];
    uint8_t reserved7;
    uint16_t endOfPageValue;
    uint16_t reserved10;
    int32_t reserved3;
    int32_t endJobCapacity;    /* out: output capacity the end job needs */
} EndPageRecord;

/* The driver's output buffer of every command of processing mode 4. */
typedef struct JobOutputBuffer {
    int32_t format;    /* must equal the conversion's output format */
    int32_t capacity;  /* bytes */
    int32_t length;    /* out: bytes written by the command */
    uint8_t* data;
} JobOutputBuffer;

/* Output commands of processing mode 4 (BandDescriptor.outputCommand). */
enum {
    TVRA_OUTPUT_START_JOB = 1,
    TVRA_OUTPUT_START_PAGE = 2,
    TVRA_OUTPUT_WRITE_BAND = 3,
    TVRA_OUTPUT_END_PAGE = 4,
    TVRA_OUTPUT_END_JOB = 5
};

/* Processing modes of TVRA_Process. */
enum {
    TVRA_MODE_SUBSERVICE = 1,
    TVRA_MODE_RASTER_BAND = 3,
    TVRA_MODE_OUTPUT_COMMAND = 4
};

/* ---- User colour tables (processing mode 1) ------------------------------
 * A handle created with ID_UCSSERVICE performs that operation on every
 * TVRA_Process(handle, TVRA_MODE_SUBSERVICE, request, result) call. Each word
 * of the request means what the operation reads there: a number, a pointer
 * or two 16-bit halves. On success `result` receives the size and the data;
 * the data belong to the library and stay valid until the next call that
 * produces an output, or until the handle is released. A failed call leaves
 * `result` and the data handed out before as they were. */
typedef union UCSWord {
    int32_t value;
    const void* pointer;
    uint16_t half[2];
} UCSWord;

typedef struct UCSRequest {
    UCSWord word[26];
} UCSRequest;

typedef struct UCSResult {
    int32_t size;
    void* data;
} UCSResult;

/* UCSMANAGER_BUFF: `a` points to the sub-command, `b` to these two. */
typedef int32_t UCSManagerCommand;
typedef struct UCSManagerArgs {
    UCSRequest* request;
    UCSResult* result;
} UCSManagerArgs;

TVRA_API void* TVRA_CreateHandle(const char* creationString, HandleInfo* info);
TVRA_API int32_t TVRA_InitializeConversion(void* handle, const char* conversionString,
                                           ConversionInfo* info);
TVRA_API int32_t TVRA_Process(void* handle, int32_t mode, void* a, void* b);
TVRA_API int32_t TVRA_ReleaseHandle(void* handle);

/* ---- Colour-table files ------------------------------------------------
 * A driver opens the colour-table file (with an optional override file) or a
 * memory image of one, fetches tables by id and key and frees each table with
 * TVRA_ReleaseCTSTable; tables stay valid after the handle is released. */

/* Filled by TVRA_CreateCTSHandle when the caller passes one. */
typedef struct CtsFileInfo {
    uint32_t lowestTableId;      /* the file header's lowest table id */
    uint32_t lowestTableIdCopy;  /* the same value again */
    char description[256];       /* "<name's third word>(<time stamp>)" */
} CtsFileInfo;

/* The tables fetched through a handle: for each, in order, its index in the
 * colour-table file's directory plus 1; at most 48 are recorded. */
typedef struct CtsTableUsage {
    uint16_t entries[48];
    int32_t count;
} CtsTableUsage;

/* The memory image, when given with a non-zero size and valid, replaces the
 * files; its header's length may not exceed `memorySize`. Any source may be
 * null, as may the override path and the info. Null when nothing opens. */
TVRA_API void* TVRA_CreateCTSHandle(const char* ctsPath, const char* overridePath,
                                    const void* memoryImage, size_t memorySize, CtsFileInfo* info);
/* A new buffer holding the table, or null. `usage` may be null. */
TVRA_API uint8_t* TVRA_GetCTSService(void* handle, uint32_t tableId, const uint8_t* key,
                                     int32_t keyLength, CtsTableUsage* usage);
/* Frees a table buffer (null is allowed); always 1. */
TVRA_API int32_t TVRA_ReleaseCTSTable(void* table);
/* Closes the files and frees the handle; 0 for a null handle. */
TVRA_API int32_t TVRA_ReleaseCTSHandle(void* handle);

#ifdef __cplusplus
}
#endif

#endif /* TVRA_H */
