// The print-format stage's state: the emulation, the printer-language
// filters of the current job and the page record. Negotiates the stage's
// formats at set-up and drives the filters per job, page and band, each
// command writing into the driver's job buffer from its start.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "interface/pipeline_types.h"
#include "output/filter_abstract.h"
#include "output/page_record.h"
#include "tvra.h"

namespace tvra {

struct ConversionOptions;

// Minimum capacities of the job buffer per command.
inline constexpr int32_t kStartJobCapacity = 512;
inline constexpr int32_t kStartPageCapacity = 1024;
inline constexpr int32_t kEndPageCapacity = 128;
inline constexpr int32_t kEndJobCapacity = 128;

class CPrintFormat {
public:
    explicit CPrintFormat(int32_t emulationId);
    virtual ~CPrintFormat() = default;
    CPrintFormat(const CPrintFormat&) = delete;
    CPrintFormat& operator=(const CPrintFormat&) = delete;

    // Sets the stage's formats for the emulation; returns the enabled flag.
    int32_t InitializeConversion(const char* ctsPath, ConversionOptions* options,
                                 StageDescriptor& stage);

    // The job commands: 1 on success, 0 when a check fails or output was
    // lost (the buffer overflowed, an allocation or an encoder failed). A
    // page command outside a started job, a band or page end outside a
    // started page and a job end without a started job write nothing and
    // return 0, as does a band that lies past the page's band area.
    int32_t StartJob(JobRecord& job, JobOutputBuffer& buffer, const char* ctsPath,
                     const char* ucsPath, const ConversionOptions* options);
    int32_t StartPage(PageSetup& setup, JobOutputBuffer& buffer, const ConversionOptions* options,
                      StageDescriptor& stage);
    int32_t WriteBand(const OutputBandRecord& band, JobOutputBuffer& buffer,
                      const ConversionOptions* options, const StageDescriptor& stage);
    int32_t EndPage(EndPageRecord& record, JobOutputBuffer& buffer);
    int32_t EndJob(JobOutputBuffer& buffer);
    // Forgets the open page: its start never reached the driver, so no band,
    // page end or job end is to write for it.
    void DropPage() { pageStarted_ = false; }

    // The content class of a contone band for emulation 41: 0 (text and
    // graphics), 1, 2 or 4 (picture-like, the JPEG quality choice).
    static int32_t ClassifyBand(const OutputBandRecord& band, uint8_t planeMask);

    int32_t EmulationId() const { return emulationId_; }
    int32_t FilterCount() const { return static_cast<int32_t>(filters_.size()); }
    FilterAbstract* Filter(int32_t index) const { return filters_[index].get(); }
    const PageRecord& Page() const { return page_; }
    const std::array<uint8_t, 4>& PageFlags() const { return pageFlags_; }
    void SetPageFlags(const std::array<uint8_t, 4>& flags) { pageFlags_ = flags; }
    int32_t EndJobReserve() const { return endJobReserve_; }

private:
    bool CreateFilters(int32_t count);
    // Starts a command of filter `index` on the job buffer.
    void Begin(int32_t index, const JobOutputBuffer& buffer);
    // Writes the filter's byte count back; 0 when the filter lost output.
    int32_t Finish(int32_t index, JobOutputBuffer& buffer);
    // Ends the open page on filter 0, whose command has begun.
    void ClosePage(const EndPageRecord& record);
    int64_t PageReserveBound(const ConversionOptions* options) const;

    int32_t emulationId_;
    bool enabled_ = false;  // the conversion's formats have a filter
    std::vector<std::unique_ptr<FilterAbstract>> filters_;
    int32_t endJobReserve_ = 0;
    int32_t endPageCapacity_ = kEndPageCapacity;  // as start job wrote it back
    // What a page started after the last page end, and left open, adds to
    // the job's end: its page end and its share of the end-job reserve.
    int32_t openPageReserve_ = kEndPageCapacity;
    std::array<uint8_t, 4> pageFlags_{0x00, 0x01, 0x01, 0x01};
    PageRecord page_;
    bool jobStarted_ = false;   // from a successful StartJob to EndJob
    bool pageStarted_ = false;  // from a successful StartPage to EndPage
};

}  // namespace tvra
