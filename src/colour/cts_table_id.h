// The ids under which the colour-table file keeps its tables. The id alone
// decides how a table's payload is laid out and which of its fields change
// with the file's byte order.
#pragma once

#include <cstdint>

namespace tvra {

enum CtsTableId : uint32_t {
    CTS_LUT3D = 0,                 // Lut3dBlock 17x17x17x4, fallback colour table
    CTS_CURVE = 1,                 // CtsCurveBlock, fallback of every curve
    CTS_BYTETABLE = 2,             // CtsByteTable, fallback screen
    CTS_PRINT_LUT = 5,             // parameter block holding a Lut3dBlock {17, 4, 1 or 2}
    CTS_PRINT_CURVE = 6,           // parameter block holding 256 curve bytes
    CTS_PRINT_SCREEN = 7,          // parameter block holding a screen table
    CTS_PRINT_SCREEN_DESC1 = 8,    // screen description, first part
    CTS_PRINT_SCREEN_DESC2 = 9,    // screen description, second part
    CTS_PRINT_SCREEN_DATA = 10,    // screen data part
    CTS_DOCTYPE_RGBMAP = 30,       // parameter block holding a Lut3dBlock {17, 3, 1}
    CTS_DOCTYPE_RECORDS = 31,      // u32 count, then count DocTypeRecord of 32 bytes
    CTS_BLACKOPT_PARAMS = 32,      // u32 count, then count records of 8 bytes
    CTS_USER_PREVIEW_LUT = 100,    // parameter block holding a Lut3dBlock {17, 3, 1 or 2}
    CTS_GRAY_CONVERSION = 1001,    // u16 version, then 27 bytes
    CTS_FINEEDGE_GRAY = 1002,      // u16 word, then the gray edge table
    CTS_FINEEDGE_KCMY = 1003,      // u16 word, then the CMYK edge table
    CTS_IEM_TABLE1 = 1004,         // parameter block, 9340 data bytes
    CTS_IEM_TABLE2 = 1005,         // parameter block, 3120 data bytes
    CTS_IEM_TABLE3 = 1007,         // parameter block, 65536 data bytes
    CTS_PRINTFORMAT_PARAM = 1008,  // parameter block; its first 32-bit data word is used
    CTS_IEM_TABLE4 = 1009,         // parameter block, 1565 data bytes
    CTS_IEM_PARAMS = 1010,         // parameter block, 11 data bytes
    CTS_PSEMUL_LUT = 100000,       // as CTS_PRINT_LUT, PostScript emulation
    CTS_PSEMUL_CURVE = 100001,
    CTS_PSEMUL_SCREEN = 100002,
    CTS_PSEMUL_SCREEN_DESC1 = 100003,
    CTS_PSEMUL_SCREEN_DESC2 = 100004,
    CTS_PSEMUL_SCREEN_DATA = 100005,
    CTS_PCLEMUL_LUT = 100100,      // as CTS_PRINT_LUT, PCL emulation
    CTS_PCLEMUL_CURVE = 100101,
    CTS_PCLEMUL_SCREEN = 100102,
    CTS_PCLEMUL_SCREEN_DESC1 = 100103,
    CTS_PCLEMUL_SCREEN_DESC2 = 100104,
    CTS_PCLEMUL_SCREEN_DATA = 100105,
};

}  // namespace tvra
