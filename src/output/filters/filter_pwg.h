// PWG Raster (PWG 5102.4) of 8-bit gray or 24-bit RGB pages: "RaS2" at the
// start of the job, per page the 1796-byte page header and the page's lines,
// the bands placed inside white margins, in the standard's compressed form.
// A page is one run of lines from the top: each band lands in its place by
// its number, lines no band brought come out white, and a band above lines
// already written is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "output/filter_abstract.h"
#include "output/filters/pwg_line_encoder.h"

namespace tvra {

inline constexpr int32_t kPwgEncoderSelector = 201;
inline constexpr size_t kPwgHeaderBytes = 1796;

class FilterPWG : public FilterAbstract {
public:
    explicit FilterPWG(int32_t encoderSelector) : encoderSelector_(encoderSelector) {}

    void GetBandGeometry(PageRecord* page) override;
    bool StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo* info) override;
    bool EndJob(PageRecord*) override { return true; }
    bool StartPage(PageRecord* page) override;
    bool EndPage(PageRecord* page) override;
    bool WriteBand(PageRecord* page, BandBlock* block) override;

    // The paper entry of the page and its printable size at the device
    // resolution.
    int32_t GetPaperInfo(PageRecord* page, int32_t* width, int32_t* height);

    // Most bytes a band command writes on the page (its geometry set): the
    // band's lines and the white lines above and below it.
    static int64_t BandCapacity(const PageRecord& page);
    // Most bytes a page end writes, the white lines of a page that got no
    // band, for every paper of the table measured at the job's resolution
    // (600 dpi for a resolution below 1). A page end that would need more
    // is refused.
    static int64_t EndPageCapacity(int32_t xDpi, int32_t yDpi);
    // What the page end of this page (its geometry set) writes when no band
    // came: its white lines.
    static int64_t BlankPageBytes(const PageRecord& page);

private:
    // Writes `rows` white lines as records of their own.
    void WriteWhiteLines(int64_t rows);
    bool Reserve(std::unique_ptr<uint8_t[]>& buffer, size_t& capacity, size_t need);

    int32_t encoderSelector_;
    std::unique_ptr<uint8_t[]> lineBuffer_;
    size_t lineCapacity_ = 0;
    std::unique_ptr<uint8_t[]> bandBuffer_;
    size_t bandCapacity_ = 0;
    std::vector<uint8_t> whiteRecord_;  // one white line's record
    int64_t endPageLimit_ = 0;          // what the job said a page end needs
    int32_t pageWidth_ = 0;
    size_t bytesPerLine_ = 0;
    int32_t bandsPerPage_ = 0;
    int32_t bandHeight_ = 0;
    int32_t pixelBytes_ = 1;
    PwgLineEncoderProc encoder_ = &EncodePwgGray;
    int64_t topMargin_ = 0;
    int64_t bottomMargin_ = 0;
    int64_t printableHeight_ = 0;
    int64_t bandLines_ = 0;     // lines of the band buffer this page
    int64_t pageLines_ = 0;     // the header's height
    int64_t linesWritten_ = 0;  // lines of the page written so far, from the top
    bool pageStarted_ = false;
};

}  // namespace tvra
