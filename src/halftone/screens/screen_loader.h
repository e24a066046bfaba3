// Where one screen comes from: composed from the parts of the colour-table
// file, its ready threshold table, its byte table, or the built-in screen, in
// this order of preference.
#pragma once

#include <cstdint>

#include "halftone/tables/halftone_table_source.h"
#include "halftone/screens/screen_preparation.h"

namespace tvra {

// Table ids of the screens by conversion mode.
inline constexpr int32_t kPrintScreenTable = 7;
inline constexpr int32_t kPsEmulScreenTable = 100002;
inline constexpr int32_t kPclEmulScreenTable = 100102;
inline constexpr int32_t kByteTable = 2;
// Offsets of the parts from the threshold table's id.
inline constexpr int32_t kCellOrderPartOffset = 1;
inline constexpr int32_t kMatrixPartOffset = 2;
inline constexpr int32_t kCurvePartOffset = 3;

int32_t ScreenTableIdOfMode(int32_t conversionMode);

// ScreenChannelCode, byte 3 of a screen key.
enum ScreenChannelCode : uint8_t {
    kScreenCyan = 1,
    kScreenMagenta = 2,
    kScreenYellow = 3,
    kScreenBlack = 4,
    kScreenGray = 5,
};

struct ScreenRequest {
    HalftoneTableSource* source = nullptr;  // null: only the built-in screen
    int32_t tableId = kPrintScreenTable;
    HalftoneKey key{};          // bytes 3 and 4 set for the screen
    HalftoneKey fallbackKey{};  // the same bytes 3 and 4
    CtsUsageRecord* usage = nullptr;
};

// Fills `screen` for output format `format`; 1 when it has thresholds.
int32_t LoadScreen(const ScreenRequest& request, int32_t format, PreparedScreen* screen,
                   ScreenLayout layout);

int32_t LoadScreenFromCellOrder(const ScreenRequest& request, int32_t format,
                                PreparedScreen* screen, ScreenLayout layout);
int32_t LoadScreenFromMatrix(const ScreenRequest& request, int32_t format, PreparedScreen* screen,
                             ScreenLayout layout);

}  // namespace tvra
