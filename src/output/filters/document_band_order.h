// The band rule of the document filters (PDF, PCLm): a page's image is
// declared at its page start, band by band, so each band must come in its
// place, from the top, once, with the lines its place declares. A band out
// of place would make the image and its declared layout disagree.
#pragma once

#include <cstdint>

namespace tvra {

struct PageRecord;
struct BandBlock;

// Bands of the page's band area, the last one taking the lines left.
int32_t DocumentBandCount(const PageRecord& page);
// Lines of band `band` of the page; 0 for a band outside the page.
int32_t DocumentBandLines(const PageRecord& page, int32_t band);

class DocumentBandOrder {
public:
    void StartPage() { lastBand_ = -1; }
    // True when the band lies inside the page, below every band written so
    // far, and has its place's lines.
    bool Fits(const PageRecord& page, const BandBlock& block) const;
    void Written(int32_t band) { lastBand_ = band; }

private:
    int32_t lastBand_ = -1;
};

}  // namespace tvra
