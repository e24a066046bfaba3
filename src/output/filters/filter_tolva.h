// TOLVA host language for 1-bit printers: a PJL job header with the media
// settings, the page commands as "$PJL" text lines, and per band a 12-byte
// big-endian record with the band inverted (dots as 1 bits) and compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "output/compress/buffered_compressor.h"
#include "output/filter_abstract.h"

namespace tvra {

class FilterTOLVA : public FilterAbstract {
public:
    // `scheme`: 71, 103 or 102; each band record names the scheme that ran.
    explicit FilterTOLVA(int32_t scheme) : scheme_(scheme) {}

    void GetBandGeometry(PageRecord* page) override;
    bool StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo* info) override;
    bool EndJob(PageRecord* page) override;
    bool StartPage(PageRecord* page) override;
    bool EndPage(PageRecord* page) override;
    bool WriteBand(PageRecord* page, BandBlock* block) override;

    // The band record's code of a compression scheme.
    static int32_t MapCompressionCode(int32_t scheme);
    // The band width in pixels of the paper at `xDpi`; custom paper (256)
    // turns into legal. The height is not written. Returns 1.
    static int32_t GetPaperWidth(int32_t* paperCode, int32_t xDpi, int32_t* width, int32_t* height);

    int32_t scheme() const { return scheme_; }

private:
    void WriteText(const char* text);

    std::unique_ptr<BufferedCompressor> compressor_;
    // The inverted band: the driver's buffer is left as it was sent.
    std::unique_ptr<uint8_t[]> inverted_;
    size_t invertedCapacity_ = 0;
    int32_t scheme_;
};

}  // namespace tvra
