// The band numbers an ORBX page has taken. The page record states the
// page's size, from which a printer counts its bands, and every band record
// states its number: a band may come in any order, but only once. The
// ledger belongs to the page's first filter and reaches the others through
// the page record, so that a number is taken once whichever filter of the
// page writes it.
#pragma once

#include <cstdint>
#include <vector>

namespace tvra {

struct PageRecord;

class OrbxBandLedger {
public:
    // Empties the ledger for a page of `bandCount` bands; false when its
    // memory cannot be had (no band can then be taken).
    bool Reset(int32_t bandCount);
    // Whether band `number` lies in the page and has not been taken.
    bool IsFree(int32_t number) const;
    void Take(int32_t number);

    // The ledger a page record carries; null when none was attached.
    static OrbxBandLedger* OfPage(const PageRecord& page);
    void AttachTo(PageRecord& page);

private:
    std::vector<bool> taken_;
};

}  // namespace tvra
