// A driver running whole printing jobs through the exported functions in
// processing mode 4: it starts the job, sends every page band by band as the
// library asks for them and keeps the printer stream that came back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tvra.h"

namespace tvra::testing {

class ModeFourJob {
public:
    using Bytes = std::vector<uint8_t>;

    // A job of emulation `emulation` whose bands are `format` (`formatId`)
    // in and out, at `dpi` in both directions.
    ModeFourJob(int32_t emulation, const std::string& format, int32_t formatId, int32_t dpi)
        : ModeFourJob(emulation, format, formatId, format, formatId, dpi) {}
    // Bands of `format` in, `outputFormat` out (the job buffer's format);
    // `creationOptions` joins the creation string after the emulation.
    ModeFourJob(int32_t emulation, const std::string& format, int32_t formatId,
                const std::string& outputFormat, int32_t outputFormatId, int32_t dpi,
                const std::string& creationOptions = "")
        : format_(formatId), outputFormat_(outputFormatId), dpi_(dpi) {
        const std::string creation = "N_EMULID=" + std::to_string(emulation) +
                                     (creationOptions.empty() ? "" : "," + creationOptions);
        handle_ = TVRA_CreateHandle(creation.c_str(), &info_);
        const std::string conversion = "ID_INPUTFORMAT=" + format + ",ID_OUTPUTFORMAT=" + outputFormat +
                                       ",N_XRES=" + std::to_string(dpi) +
                                       ",N_YRES=" + std::to_string(dpi);
        initialized_ = handle_ != nullptr &&
                       TVRA_InitializeConversion(handle_, conversion.c_str(), &conversion_) == 1;
    }
    ~ModeFourJob() {
        if (handle_ != nullptr) TVRA_ReleaseHandle(handle_);
    }
    ModeFourJob(const ModeFourJob&) = delete;
    ModeFourJob& operator=(const ModeFourJob&) = delete;

    bool Ready() const { return initialized_; }
    const ConversionInfo& Conversion() const { return conversion_; }

    // Sends one command with a job buffer of `capacity` bytes (0: what the
    // job asked for so far); what it wrote into the buffer joins the stream.
    int32_t Command(int32_t command, void* record, BandDescriptor* band = nullptr, int32_t capacity = 0) {
        if (capacity == 0) capacity = capacity_;
        BandDescriptor a{};
        BandDescriptor& use = band != nullptr ? *band : a;
        use.format = format_;
        use.outputCommand = command;
        use.commandFlag = 1;
        use.commandRecord = record;
        // Left uninitialised: a bitmap page's capacities run to hundreds of
        // megabytes, of which a command writes what it needs.
        const auto data = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::max(capacity, 1)));
        JobOutputBuffer b{outputFormat_, capacity, 0, data.get()};
        const int32_t result = TVRA_Process(handle_, TVRA_MODE_OUTPUT_COMMAND, &use, &b);
        lastLength = b.length;
        if (result == 1 && keepBytes) stream_.insert(stream_.end(), data.get(), data.get() + b.length);
        return result;
    }

    // Runs the job: `bandCount(told)` bands per page, where `told` is the
    // band the library asked for; band n of page p holds
    // `makeBand(p, n, told)` (padded with 0xFF to the band's buffer size).
    template <typename BandCount, typename MakeBand>
    bool Run(int32_t pages, BandCount bandCount, MakeBand makeBand, const JobBlock* pjl = nullptr) {
        JobRecord job{};
        job.pjlBlock1 = pjl;
        if (Command(TVRA_OUTPUT_START_JOB, &job) != 1) return false;
        endPageCapacity = job.endPageCapacity;
        int32_t endJobCapacity = job.endJobCapacity;
        for (int32_t p = 0; p < pages; ++p) {
            PageSetup setup{};
            setup.paperCode = paperCode;
            setup.xResolution = setup.yResolution = dpi_;
            setup.copies = copies;
            BandDescriptor told{};
            Size(job.startPageCapacity);
            if (Command(TVRA_OUTPUT_START_PAGE, &setup, &told) != 1) return false;
            width_ = told.width;
            bandAreaLines = setup.bandAreaLines;
            Size(setup.bandBufferSize);
            const int32_t bands = bandCount(told);
            for (int32_t n = 0; n < bands; ++n) {
                Bytes data = makeBand(p, n, told);
                if (WriteBand(told, n, data) != 1 && !bandsMayFail) return false;
                if (keepBytes) bandBytes_.insert(bandBytes_.end(), data.begin(), data.end());
            }
            EndPageRecord end{};
            Size(job.endPageCapacity);
            if (Command(TVRA_OUTPUT_END_PAGE, &end) != 1) return false;
            endJobCapacity = std::max(endJobCapacity, end.endJobCapacity);
            lastEndJobCapacity = end.endJobCapacity;
        }
        Size(endJobCapacity);
        return Command(TVRA_OUTPUT_END_JOB, nullptr) == 1;
    }

    // Sends band n of the page whose bands the library asked for as `told`,
    // holding `data` padded with 0xFF to the band's buffer size; band n
    // holds page lines from n * OwnLines(told) - told.contextAbove on.
    int32_t WriteBand(const BandDescriptor& told, int32_t n, Bytes& data) {
        data.resize(std::max(data.size(), static_cast<size_t>(told.bufferSize)), 0xFF);
        BandDescriptor band = told;
        band.data = data.data();
        band.filterIndex = 0;
        band.bandNumber = n;
        band.firstLine = n * OwnLines(told);
        band.driverLineTags = nullptr;
        return Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band);
    }

    // The lines of a band asked for as `told` that are its own, not the
    // context lines above and below it.
    static int32_t OwnLines(const BandDescriptor& told) {
        return told.lines - told.contextAbove - told.contextBelow;
    }

    // The buffer of the next command, from a written-back capacity.
    void Size(int32_t bytes) {
        if (exactBuffers) {
            capacity_ = bytes;
        } else {
            capacity_ = std::max(bytes, capacity_);
        }
    }

    // The job buffer of later commands holds at least `bytes`.
    void GrowBuffer(int32_t bytes) { capacity_ = std::max(capacity_, bytes); }

    const Bytes& Stream() const { return stream_; }
    const Bytes& BandBytes() const { return bandBytes_; }
    int32_t Width() const { return width_; }

    int32_t copies = 0;  // the page set-up's copies
    int32_t paperCode = 9;  // the page set-up's paper code
    // Each command's buffer holds exactly the capacity written back for it,
    // not the largest one asked for so far.
    bool exactBuffers = false;
    // A band whose write returns 0 does not end the job (the colour stage
    // drops white bands of some languages that way).
    bool bandsMayFail = false;
    // False keeps neither the stream nor the bands sent (for jobs measured,
    // not read back).
    bool keepBytes = true;
    int32_t bandAreaLines = 0;       // of the page last started
    int32_t lastEndJobCapacity = 0;  // written back by the last end page
    int32_t endPageCapacity = 0;     // written back by start job
    int32_t lastLength = 0;  // the length the last command wrote back (0 when none)

private:
    HandleInfo info_{};
    ConversionInfo conversion_{};
    void* handle_ = nullptr;
    bool initialized_ = false;
    int32_t format_;
    int32_t outputFormat_;
    int32_t dpi_;
    int32_t capacity_ = 4096;
    int32_t width_ = 0;
    Bytes stream_;
    Bytes bandBytes_;
};

}  // namespace tvra::testing
