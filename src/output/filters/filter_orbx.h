// The ORBX printer language: a PJL job wrapper around big-endian byte
// records: per page a page-start record, band records closed by a 32-bit
// byte sum, coverage records and an end-of-page record; per job a trailer.
// The class is defined by record kind: orbx_emulations.cpp (the emulation
// table), orbx_job_records.cpp, orbx_page_records.cpp, orbx_band_records.cpp
// orbx_multipart_records.cpp and orbx_end_of_page.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "output/compress/buffered_compressor.h"
#include "output/filter_abstract.h"
#include "output/filters/orbx_band_ledger.h"
#include "output/filters/orbx_coverage.h"
#include "output/filters/orbx_emulations.h"

namespace tvra {

class FilterORBX : public FilterAbstract {
public:
    explicit FilterORBX(const OrbxConfig& config) : config_(config) {}
    // Whether this build can write the configuration.
    static bool IsSupported(const OrbxConfig& config);

    void GetBandGeometry(PageRecord* page) override;
    bool StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo* info) override;
    bool EndJob(PageRecord* page) override;
    bool StartPage(PageRecord* page) override;
    bool EndPage(PageRecord* page) override;
    bool WriteBand(PageRecord* page, BandBlock* block) override;
    void GetCoverage(int32_t plane, int32_t* ink, int32_t* total, int32_t* lines) override;
    void AddCoverage(int32_t plane, int32_t ink, int32_t total, int32_t lines) override;
    void FinishCoverage(int32_t plane, PageRecord* page, int32_t remainingLines) override;
    int32_t GetCoveredLines(PageRecord* page) override;
    // Hands the page this filter's band ledger, which every filter of the
    // page then uses.
    void AttachPageContext(PageRecord* page) override;

    // The ORBX compression code of a scheme: the scheme number itself.
    virtual int32_t MapCompressionCode(int32_t scheme) { return scheme; }
    // The media code of the page record.
    virtual int32_t MapMediaSource(int32_t paperCodeIsIndex, int32_t mediaSource);
    // Paper entry and printable size at the device resolution.
    virtual int32_t GetPaperInfo(PageRecord* page, int32_t* width, int32_t* height);

    const OrbxConfig& config() const { return config_; }
    int32_t pageCount() const { return pageCount_; }

protected:
    // A tagged data record: short form when id and length fit a byte.
    void WriteOrbxDataRecord(int32_t id, int32_t type, std::span<const uint8_t> data);
    // The record that carries a JBIG header (BIH) for the band data after it.
    void WriteOrbxJbigHeaderRecord(std::span<const uint8_t> bih);

    void WriteOrbxPageStart(const PageRecord& page);
    // Record mode 3: the page's resolutions and flags after its page record.
    void WriteOrbxPageExtension(const PageRecord& page);

    // At page start: the page's band ledger emptied (by the filter that
    // owns it).
    void StartBandLedger(PageRecord& page);
    // Whether the band has at most four planes (the language's colour ids),
    // each whole in the band's buffer.
    static bool HasWholePlanes(const BandBlock& block);
    // Whether the page takes the band: whole planes and a band number
    // inside the page that no filter of the page has taken. A band it does
    // not take is refused whole.
    bool MayTakeBand(const PageRecord& page, const BandBlock& block) const;
    // After the band was written: its number is the page's.
    void TakeBand(const PageRecord& page, const BandBlock& block);

private:
    void RebuildCoverage(const PageRecord& page);
    void CountCoverage(const PageRecord& page, const BandBlock& block, int32_t plane,
                       std::span<const uint8_t> bytes, bool blank);
    void WriteCoverageReport(const PageRecord& page, std::unique_ptr<OrbxCoverageRecord>& record);
    // Writes one plane's header (full or segment), data and sum; the colour
    // id is the part's component code in record mode 3.
    void WritePlaneRecord(const BandBlock& block, int32_t bandCount, int32_t colourId, int32_t code,
                          std::span<const uint8_t> data, bool segment);
    // Record mode 3: a record per byte component that is not blank
    // (orbx_multipart_records.cpp).
    bool WriteMultiPartBand(const PageRecord& page, const BandBlock& block, int32_t bandCount);

    OrbxConfig config_;
    std::unique_ptr<OrbxCoverageSample> coverageA_;
    std::unique_ptr<OrbxCoverageRecord> coverageB_;
    std::unique_ptr<OrbxCoverageRecord> coverageC_;
    int32_t pageCount_ = 0;
    std::unique_ptr<BufferedCompressor> compressor_;
    OrbxBandLedger bands_;
};

}  // namespace tvra
