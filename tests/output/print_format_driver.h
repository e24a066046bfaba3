// Drives the print-format service through its entry as the band engine of
// processing mode 4 does: creates it for an emulation, negotiates the stage,
// and sends job, page and band commands with hand-made records, collecting
// the job stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "interface/conversion_options.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"
#include "interface/service_entries.h"
#include "tvra.h"

namespace tvra::testing {

// Keeps the slot, options and stage alive between commands, so a test can send job, page and band
// commands in whatever order it wants to check. The constructor sends create and initialize, the
// destructor release.
class PrintFormatDriver {
public:
    explicit PrintFormatDriver(int32_t emulationId, int32_t inputFormat = kGray8,
                               int32_t outputFormat = kGray8) {
        slot_.options[0] = emulationId;
        options_.inputFormat = inputFormat;
        options_.outputFormat = outputFormat;
        options_.xDpi = 600;
        options_.yDpi = 600;
        options_.outputPlanes = GetPlaneCount(outputFormat);
        options_.outputBitsPerPixel = GetBitsPerPixel(outputFormat);
        // Create runs without options: this is the one call that passes a null options pointer, so
        // the formats set above first reach the service with the next command.
        created_ = Call(kCommandCreate, nullptr, nullptr, nullptr, false);
        stage_.pipelineInput = inputFormat;
        stage_.requestedFormat = outputFormat;
        // After this the stage holds the negotiated formats and its enabled flag. The result is
        // dropped because it is 0 even for a stage that takes part.
        Call(kCommandInitializeConversion, nullptr, nullptr, &stage_);
    }
    ~PrintFormatDriver() { Call(kCommandRelease, nullptr, nullptr, nullptr); }

    // The context is new for each command; what must last from one command to the next lives in
    // the members it points to.
    int32_t Call(int32_t command, void* a, void* b, StageDescriptor* stage, bool options = true) {
        ServiceContext context;
        context.ctsPath = ctsPath_;
        context.options = options ? &options_ : nullptr;
        context.slot = &slot_;
        context.stage = stage;
        return PrintFormatService(command, a, b, &context);
    }

    // Each command writes into a fresh buffer of `capacity` bytes; what it
    // wrote is appended to the stream.
    int32_t Command(int32_t command, void* record, int32_t capacity, StageDescriptor* stage) {
        // At least one byte is allocated even for capacity 0, while the buffer record still states
        // the capacity asked for. The 0xEE fill makes bytes that were counted but never written
        // stand out.
        std::vector<uint8_t> data(static_cast<size_t>(std::max(capacity, 1)), 0xEE);
        // Length starts at -1, so a command that touched nothing can be told from one that wrote 0
        // bytes.
        buffer_ = JobOutputBuffer{options_.outputFormat, capacity, -1, data.data()};
        const int32_t result = Call(command, record, &buffer_, stage);
        if (result != 0 && buffer_.length > 0) {
            stream_.insert(stream_.end(), data.begin(), data.begin() + buffer_.length);
        }
        return result;
    }

    int32_t StartJob(JobRecord& job, int32_t capacity = 4096) {
        return Command(kCommandStartJob, &job, capacity, nullptr);
    }

    // Starts the page and sizes the stage as the band engine does.
    int32_t StartPage(PageSetup& setup, int32_t capacity = 4096) {
        // Planes and depth follow the negotiated input format and must be set before the command,
        // which receives the stage.
        stage_.planes = GetPlaneCount(stage_.inputFormat);
        stage_.bitsPerPixel = GetBitsPerPixel(stage_.inputFormat);
        const int32_t result = Command(kCommandStartPage, &setup, capacity, &stage_);
        // Width and lines are read only after the command, as the driver never sets them itself.
        stage_.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(stage_.width, stage_.outputFormat));
        // One band plus 40960 bytes, or stageParam if that is larger: a band size of 38400 gives
        // at least 79360.
        stage_.bufferSize = static_cast<int32_t>(std::max<int64_t>(
            GetBandBufferSize(stage_.lines, stage_.bytesPerLine, stage_.width, stage_.outputFormat) +
                40960,
            stage_.stageParam));
        setup.bandBufferSize = stage_.bufferSize;
        return result;
    }

    // A band of the stage's geometry; `fill(x, y)` gives byte x of page line y.
    template <typename Fill>
    int32_t WriteBand(int32_t bandNumber, Fill fill, int32_t filterIndex = 0,
                      int32_t capacity = -1) {
        band_.assign(static_cast<size_t>(stage_.bytesPerLine) * stage_.lines, 0);
        for (int32_t y = 0; y < stage_.lines; ++y) {
            for (int32_t x = 0; x < stage_.bytesPerLine; ++x) {
                band_[static_cast<size_t>(y) * stage_.bytesPerLine + x] =
                    fill(x, bandNumber * stage_.lines + y);
            }
        }
        return WriteBandBytes(bandNumber, band_, filterIndex, capacity);
    }

    // A band of the stage's geometry whose buffer is `data` (every plane).
    int32_t WriteBandBytes(int32_t bandNumber, std::vector<uint8_t>& data, int32_t filterIndex = 0,
                           int32_t capacity = -1) {
        OutputBandRecord record;
        record.format = stage_.outputFormat;
        record.width = stage_.width;
        record.lines = stage_.lines;
        record.bytesPerLine = stage_.bytesPerLine;
        record.bufferSize = static_cast<int32_t>(data.size());
        record.data = data.data();
        record.filterIndex = filterIndex;
        record.bandNumber = bandNumber;
        record.firstDeviceLine = bandNumber * stage_.lines;
        // A negative capacity stands for the stage's buffer size; 0 is passed on as it is.
        return Command(kCommandWriteBand, &record, capacity < 0 ? stage_.bufferSize : capacity,
                       &stage_);
    }

    int32_t EndPage(EndPageRecord& record, int32_t capacity = 4096) {
        return Command(kCommandEndPage, &record, capacity, nullptr);
    }
    int32_t EndJob(int32_t capacity = 4096) { return Command(kCommandEndJob, nullptr, capacity, nullptr); }

    bool Created() const { return created_ != 0; }
    StageDescriptor& Stage() { return stage_; }
    ConversionOptions& Options() { return options_; }
    ServiceSlot& Slot() { return slot_; }
    // Only the plain values may be read here, since the data pointer refers to a vector that ended
    // with its command.
    const JobOutputBuffer& LastBuffer() const { return buffer_; }
    const std::vector<uint8_t>& Stream() const { return stream_; }
    // Counts from the next command on. The constructor has already negotiated with a null path.
    void SetCtsPath(const char* path) { ctsPath_ = path; }

private:
    int32_t created_ = 0;
    ServiceSlot slot_;
    ConversionOptions options_;
    StageDescriptor stage_;
    JobOutputBuffer buffer_{};
    std::vector<uint8_t> band_;
    std::vector<uint8_t> stream_;
    const char* ctsPath_ = nullptr;
};

}  // namespace tvra::testing
