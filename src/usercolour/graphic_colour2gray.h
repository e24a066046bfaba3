// The graphics gray conversion: every RGB pixel of a band becomes the gray
// level that a 3x3x3 table gives for its colour, written into all three
// colour bytes so that the band keeps its layout. The table comes from the
// colour-table file (with the user-colour-table file as override file) or is
// the built-in one.
#pragma once

#include <cstdint>

#include "tvra.h"

namespace tvra {

constexpr int kGrayConversionNodes = 27;
extern const uint8_t GrayConversionTable[kGrayConversionNodes];

class CGraphicColor2Gray {
   public:
    CGraphicColor2Gray() = default;
    CGraphicColor2Gray(const CGraphicColor2Gray&) = delete;
    CGraphicColor2Gray& operator=(const CGraphicColor2Gray&) = delete;
    virtual ~CGraphicColor2Gray();

    // 1 when the table came from the files, 0 when the built-in one is used.
    int32_t LoadTable(const char* ctsPath, const char* ucsPath);

    // 1 done (also for a band without pixels), 0 refused with nothing
    // written: a null band, a format other than the eight RGB layouts, a
    // negative size, or lines or buffers too short for the band.
    int32_t ProcessBand(const BandDescriptor* in, BandDescriptor* out) const;

    // The gray of one colour; the table is not read for R = G = B.
    static uint8_t Interpolate(const uint8_t table[kGrayConversionNodes], uint8_t r, uint8_t g, uint8_t b);

    const uint8_t* Table() const { return table_ != nullptr ? table_ : GrayConversionTable; }

   private:
    void ReleaseTable();

    uint8_t* tableBuffer_ = nullptr;  // the file's payload, when the table came from there
    const uint8_t* table_ = nullptr;
};

}  // namespace tvra
