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

// The interpolation of one prism of one cell of the table: the cell is
// split by the plane fR = fG, P is the axis of the larger of the two
// fractions and Q the other, and both prisms take the same form in them.
struct GrayPrism {
    int32_t fBfQ = 0, fBfP = 0, fP = 0, fQ = 0, fB = 0;  // coefficients of the terms
    int32_t base = 0;                                    // 128 V000 + 64, the rounding

    static GrayPrism Of(const uint8_t* table, int32_t cell, bool redLeads);
    uint8_t Gray(int32_t fP, int32_t fQ, int32_t fB) const {
        const int32_t s = ((this->fBfQ * fB * fQ) >> 7) + ((this->fBfP * fB * fP) >> 7) + this->fP * fP +
                          this->fQ * fQ + this->fB * fB;
        const int32_t gray = (s + base) >> 7;
        return static_cast<uint8_t>(gray < 0 ? 0 : gray > 255 ? 255 : gray);
    }
};

// Every prism of a table, by cell (4 iR + 2 iG + iB) and by whether red leads.
struct GrayPrisms {
    GrayPrism prism[8][2];
    void Build(const uint8_t* table);
    uint8_t Gray(uint8_t r, uint8_t g, uint8_t b) const;
};

class CGraphicColor2Gray {
   public:
    CGraphicColor2Gray();
    CGraphicColor2Gray(const CGraphicColor2Gray&) = delete;
    CGraphicColor2Gray& operator=(const CGraphicColor2Gray&) = delete;
    virtual ~CGraphicColor2Gray();

    // 1 when the table came from the files, 0 when the built-in one is used.
    int32_t LoadTable(const char* ctsPath, const char* ucsPath);

    // 1 done (also for a band without pixels), 0 refused with nothing
    // written: a null band, a format other than the eight RGB layouts, a
    // negative size, or lines or buffers too short for the band.
    int32_t ProcessBand(const BandDescriptor* in, BandDescriptor* out) const;

    // The gray of one colour; the table is not read for R = G = B. (The
    // bands use the prisms built once for the table in use.)
    static uint8_t Interpolate(const uint8_t table[kGrayConversionNodes], uint8_t r, uint8_t g, uint8_t b);

    const uint8_t* Table() const { return table_ != nullptr ? table_ : GrayConversionTable; }

   private:
    void ReleaseTable();

    void UseTable(const uint8_t* table);

    uint8_t* tableBuffer_ = nullptr;  // the file's payload, when the table came from there
    const uint8_t* table_ = nullptr;
    GrayPrisms prisms_;  // of the table in use, built when it is chosen
};

}  // namespace tvra
