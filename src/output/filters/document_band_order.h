// The band rule of the document filters (PDF, PCLm): a page's image is
// declared at its page start, band by band, so each band must come in its
// place, from the top, once, with the lines its place declares. A band out
// of place would make the image and its declared layout disagree.
#pragma once

#include <cstdint>

#include "output/page_record.h"

namespace tvra {

struct BandBlock;

// Bands of the page's band area, the last one taking the lines left.
int32_t DocumentBandCount(const PageRecord& page);
// Lines of band `band` of the page; 0 for a band outside the page.
int32_t DocumentBandLines(const PageRecord& page, int32_t band);

// The order is the page's, shared by every filter of the page: a band below
// one that another filter wrote would put the image out of order.
inline void StartDocumentBands(PageRecord& page) { page.lastDocumentBand = -1; }
// True when the band lies inside the page, below every band written so far
// by any filter of the page, and has its place's lines.
bool DocumentBandFits(const PageRecord& page, const BandBlock& block);
inline void MarkDocumentBandWritten(PageRecord& page, int32_t band) { page.lastDocumentBand = band; }

// The largest `pageBound(width, bands)` of the pages of the paper table,
// either way up, at the resolution, in bands of `bandHeight` lines.
int64_t LargestPaperBound(int32_t xDpi, int32_t yDpi, int32_t bandHeight,
                          int64_t (*pageBound)(int32_t width, int64_t bands));

}  // namespace tvra
