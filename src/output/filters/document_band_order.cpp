/*
 * Checks that a document page's bands come in rising order with the line counts that follow from
 * its band height and band area, and finds the largest page bound over the paper table.
 */
#include "output/filters/document_band_order.h"

#include <algorithm>

#include "output/filter_abstract.h"
#include "output/page_record.h"
#include "output/paper_sizes.h"

namespace tvra {

int32_t DocumentBandCount(const PageRecord& page) {
    if (page.bandHeight <= 0 || page.bandAreaHeight <= 0) return 0;
    // Rounds up: 300 lines in bands of 128 give 427 / 128 = 3 bands, the last one with 300 - 256 =
    // 44 lines.
    return static_cast<int32_t>((int64_t{page.bandAreaHeight} + page.bandHeight - 1) / page.bandHeight);
}

int32_t DocumentBandLines(const PageRecord& page, int32_t band) {
    if (band < 0 || band >= DocumentBandCount(page)) return 0;
    const int64_t rest = int64_t{page.bandAreaHeight} - int64_t{band} * page.bandHeight;
    return static_cast<int32_t>(std::min<int64_t>(rest, page.bandHeight));
}

bool DocumentBandFits(const PageRecord& page, const BandBlock& block) {
    return block.bandNumber > page.lastDocumentBand && block.lines > 0 &&
           block.lines == DocumentBandLines(page, block.bandNumber);
}

int64_t LargestPaperBound(int32_t xDpi, int32_t yDpi, int32_t bandHeight,
                          int64_t (*pageBound)(int32_t width, int64_t bands)) {
    return LargestOverPapers(xDpi, yDpi, [&](int32_t width, int32_t height) {
        return pageBound(width, (int64_t{height} + bandHeight - 1) / bandHeight);
    });
}

}  // namespace tvra
