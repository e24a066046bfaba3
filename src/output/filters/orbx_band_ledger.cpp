/*
 * Keeps one flag per band of a page; Reset must size the flags before any band can be taken.
 */
#include "output/filters/orbx_band_ledger.h"

#include <new>

#include "output/page_record.h"

namespace tvra {

bool OrbxBandLedger::Reset(int32_t bandCount) {
    // Emptied first, so that after a failed allocation IsFree refuses every number.
    taken_.clear();
    if (bandCount <= 0) return true;
    try {
        taken_.assign(static_cast<size_t>(bandCount), false);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool OrbxBandLedger::IsFree(int32_t number) const {
    return number >= 0 && static_cast<size_t>(number) < taken_.size() && !taken_[static_cast<size_t>(number)];
}

void OrbxBandLedger::Take(int32_t number) {
    if (IsFree(number)) taken_[static_cast<size_t>(number)] = true;
}

OrbxBandLedger* OrbxBandLedger::OfPage(const PageRecord& page) {
    return static_cast<OrbxBandLedger*>(page.pageContext);
}

// The record holds a bare pointer, so the ledger must outlive its use through the page.
void OrbxBandLedger::AttachTo(PageRecord& page) { page.pageContext = this; }

}  // namespace tvra
