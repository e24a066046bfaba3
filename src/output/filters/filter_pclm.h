// PCLm documents: every band of a page becomes one strip, a complete JPEG
// image framed as an image object, followed by a small contents object. The
// strips' lengths go into the page's strip-length list, through which the
// writer places them in the cross-reference table at the page end.
#pragma once

#include <cstdint>
#include <memory>

#include "output/compress/compressor.h"
#include "output/compress/pclm_file.h"
#include "output/filter_abstract.h"
#include "output/filters/document_band_order.h"

namespace tvra {

class FilterPCLm : public FilterAbstract {
public:
    FilterPCLm();
    ~FilterPCLm() override;

    void GetBandGeometry(PageRecord* page) override;
    bool StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo* info) override;
    bool EndJob(PageRecord* page) override;
    bool StartPage(PageRecord* page) override;
    bool EndPage(PageRecord* page) override;
    bool WriteBand(PageRecord* page, BandBlock* block) override;
    // Lends the writer's strip-length list to the page: the page's bands
    // record their lengths there, whichever filter writes them.
    void AttachPageContext(PageRecord* page) override;

    // The paper entry and printable size at the device resolution.
    int32_t GetPaperInfo(PageRecord* page, int32_t* width, int32_t* height);

private:
    void TakeWriterFailure();

    std::unique_ptr<ICompressor> compressor_;
    std::unique_ptr<CPCLmFile> writer_;
    int32_t scheme_;
    int32_t strips_ = 0;
};

}  // namespace tvra
