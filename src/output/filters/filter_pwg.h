// PWG Raster (PWG 5102.4) of 8-bit gray or 24-bit RGB pages: "RaS2" at the
// start of the job, per page the 1796-byte page header and the page's lines,
// the bands placed inside white margins, in the standard's compressed form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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

private:
    // Encodes `rows` lines of the band buffer and writes them.
    bool WriteLines(int32_t rows);
    // Writes `rows` white lines.
    bool WriteWhiteLines(int64_t rows);
    bool Reserve(std::unique_ptr<uint8_t[]>& buffer, size_t& capacity, size_t need);

    int32_t encoderSelector_;
    std::unique_ptr<uint8_t[]> lineBuffer_;
    size_t lineCapacity_ = 0;
    std::unique_ptr<uint8_t[]> bandBuffer_;
    size_t bandCapacity_ = 0;
    int32_t pageWidth_ = 0;
    size_t bytesPerLine_ = 0;
    int32_t bandsPerPage_ = 0;
    int32_t pixelBytes_ = 1;
    PwgLineEncoderProc encoder_ = &EncodePwgGray;
    int64_t bandLines_ = 0;     // lines of the band buffer this page
    int64_t pageLines_ = 0;     // the header's height
    int64_t linesWritten_ = 0;  // lines of the page written so far
    bool pageStarted_ = false;
};

}  // namespace tvra
