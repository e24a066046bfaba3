// Plays a hostile printer driver through the exported functions: creation
// and conversion strings made mostly of real keys and values, then raster
// bands (processing mode 3) and whole printing jobs (processing mode 4) whose
// record fields all come from the input. The driver lies about geometry but
// not about memory: every buffer it hands over has exactly the size its
// record declares, so any read or write beyond it is the library's.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "interface/pixel_format.h"
#include "output/oracle/stream_oracle.h"
#include "platform/dump_folder.h"
#include "tvra.h"

namespace {

// Draws values from the fuzz input; zeros once it is used up.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    uint32_t Word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
        return value;
    }
    // Once the input is used up, the driver behaves: no more chances taken,
    // values as usual, so that its jobs and pages still come to an end.
    bool Chance(uint8_t outOf) { return Remaining() > 0 && Byte() % outOf == 0; }
    // A value in [low, high].
    int32_t Range(int32_t low, int32_t high) {
        const uint32_t span = static_cast<uint32_t>(int64_t{high} - low + 1);
        const uint32_t raw = span <= 256 ? Byte() : (span <= 65536 ? (Byte() << 8 | Byte()) : Word());
        return static_cast<int32_t>(low + int64_t{raw % span});
    }
    // Mostly `usual`, sometimes near it, now and then anything.
    int32_t Around(int32_t usual) {
        if (Remaining() == 0) return usual;
        switch (Byte() % 8) {
            case 0: return static_cast<int32_t>(Word());
            case 1:
                return static_cast<int32_t>(std::clamp<int64_t>(int64_t{usual} + Range(-4, 4), INT32_MIN,
                                                                INT32_MAX));
            case 2: return usual / 2;
            default: return usual;
        }
    }
    // As Around, but within [-most, most], so that one input stays small.
    int32_t Small(int32_t usual, int32_t most) {
        const int32_t value = Around(usual);
        return value < -most || value > most ? value % (most + 1) : value;
    }
    template <typename T, size_t N>
    const T& Pick(const T (&choices)[N]) {
        return choices[Byte() % N];
    }
    std::string Text(size_t most) {
        std::string text;
        const size_t length = Byte() % (most + 1);
        for (size_t i = 0; i < length; ++i) {
            const char c = static_cast<char>(Byte());
            text += c == 0 ? ' ' : c;
        }
        return text;
    }
    std::vector<uint8_t> Bytes(size_t count) {
        std::vector<uint8_t> bytes(count);
        for (uint8_t& b : bytes) b = Byte();
        return bytes;
    }
    size_t Remaining() const { return size_ - position_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

struct OptionChoice {
    const char* key;
    std::vector<const char*> values;
};

const char* const kFormats[] = {
    "BLACK1",   "BLACK2",     "BLACK4",     "GRAY8",      "GRAY8INV",   "GRAY8PO8",  "RGB24",
    "BGR24",    "BGRO32",     "BGRA32",     "RGBO32",     "RGBA32",     "ORGB32",    "ARGB32",
    "OBGR32",   "ABGR32",     "CMYK32",     "KCMY32",     "CMYK32PO8",  "KCMY1X4",   "KCMY2X4",
    "KCMY4X4",  "KCMY8X4",    "\"KCMY8X4pO8\"", "GRAY8PE8", "GRAYE16",  "BGRE32",    "RGBE32",
    "ERGB32",   "EBGR32",     "CMYK32PE8",  "GRAY8DIRECT", "CMYK32DIRECT", "71",     "5"};
const int32_t kFormatIds[] = {0,  4,  7,  10, 11, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                              34, 40, 44, 47, 60, 70, 80, 81, 85, 86, 87, 88, 89, 9998, 9999, 71, 5};
static_assert(sizeof kFormats / sizeof kFormats[0] == sizeof kFormatIds / sizeof kFormatIds[0]);

// The printer languages that have filters; 1002 dumps into a folder of the
// fuzzer's own.
const int32_t kEmulations[] = {0, 30, 140, 150, 160, 163, 164, 200, 904, 1000, 1001, 1002};

const OptionChoice kCreationOptions[] = {
    {"ID_SIMD", {"ON", "OFF"}},
    {"ID_GRAYSCALEENHANCEMENT", {"ON", "OFF"}},
    {"ID_EXTTABLE", {"EXT3D", "0", "2"}},
    {"ID_FINEEDGE", {"ON", "OFF"}},
    {"ID_TRAPPING", {"OFF", "MINIMUM", "MEDIUM", "MAXIMUM", "7"}},
    {"ID_EDGEENHANCE", {"OFF", "NORMAL", "MAXIMUM", "3"}},
    {"ID_PATTERNOPT", {"ON", "OFF"}},
    {"ID_RGBIP", {"OFF", "SHARPEN", "SMOOTHING", "IBCE", "4"}},
    {"S_LIBPREFIXNAME", {"\"TV\"", "\"\"", "\"../x\""}},
};

const OptionChoice kConversionOptions[] = {
    {"ID_RGBCOLOR", {"STANDARD", "VIVID", "DEVICE", "CORP", "AMERICAN", "EUROPEAN",
                            "ORIENTAL", "DOTCODE", "USER", "5"}},
    {"ID_QUALITY", {"DRAFT2", "DRAFT", "NORMAL", "BEST", "BEST2", "9"}},
    {"ID_PAPERTYPE", {"NORMAL", "OHP", "THICK", "PHOTO220", "0", "99"}},
    {"ID_EPENV", {"NN", "LL", "HH", "3"}},
    {"ID_DUPLEX", {"SIMPLEX", "DUPLEX"}},
    {"ID_CURLMODE", {"ON", "OFF"}},
    {"ID_DARKENTEXT", {"OFF", "NORMAL", "HIGH", "0", "4"}},
    {"ID_HALFTONELPI", {"DEFAULT", "NORMAL", "ENHANCED", "DETAILED", "4"}},
    {"ID_CONVERSIONMODE", {"PRINT", "PREVIEW", "PSEMUL", "PCLEMUL", "4"}},
    {"ID_RESOLUTION", {"6X6X1", "6X6X2", "6X6X4", "12X6X1", "12X12X1", "12X6X2", "12X6X4",
                              "12X6X2L", "12X12X2", "12X12X4", "1"}},
    {"ID_SAVEMODE", {"ON", "OFF"}},
    {"ID_PSEUDOMODE", {"ON", "OFF"}},
    {"ID_DOCTYPE", {"STANDARD", "PHOTO", "BUSINESS", "CAD", "WEBPAGE", "5"}},
    {"N_XRES", {"150", "300", "600", "1200", "0", "-600", "7"}},
    {"N_YRES", {"150", "300", "600", "1200", "0", "-600", "7"}},
    {"N_SRCXR", {"150", "300", "600", "0", "13"}},
    {"N_SRCYR", {"150", "300", "600", "0", "13"}},
    {"N_SOURCEHEIGHT", {"1", "64", "100", "0", "-1", "2147483647"}},
    {"N_RENDERLINE", {"0", "1", "-1", "64"}},
    {"N_BRIGHTNESS", {"0", "50", "-50", "1000"}},
    {"N_CONTRAST", {"0", "50", "-50", "1000"}},
    {"N_SATURATION", {"0", "50", "-50"}},
    {"N_RCBALANCE", {"0", "10", "-10"}},
    {"N_GMBALANCE", {"0", "10", "-10"}},
    {"N_BYBALANCE", {"0", "10", "-10"}},
    {"N_TONERSAVE", {"0", "1", "50", "100"}},
    {"N_BLACKOPT", {"0", "1", "2", "255"}},
};

// Appends "KEY=VALUE" items drawn from `options`, now and then a raw one.
void AddItems(InputReader& in, std::string& text, const OptionChoice* options, size_t count,
              int most) {
    const int items = in.Range(0, most);
    for (int i = 0; i < items; ++i) {
        if (in.Chance(16)) {
            text += "," + in.Text(24);
            continue;
        }
        if (in.Chance(64)) {
            // A long raw item: a short piece repeated up to 64 Ki times, so
            // that strings of a megabyte come from small inputs.
            const std::string piece = "," + in.Text(24);
            for (int32_t repeats = in.Range(0, 65535); repeats > 0; --repeats) text += piece;
            continue;
        }
        const OptionChoice& option = options[in.Byte() % count];
        text += ",";
        text += option.key;
        text += "=";
        text += in.Chance(12) ? std::to_string(static_cast<int32_t>(in.Word()))
                              : option.values[in.Byte() % option.values.size()];
    }
}

// Never destroyed: the exit handler that removes the folder needs its name.
const std::string& DumpFolder() {
    static const std::string* folder = [] {
        auto* path = new std::string("/tmp/tvra_pipeline_fuzz_" + std::to_string(getpid()));
        tvra::platform::SetDumpFolderForTesting(*path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(DumpFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

std::string CreationString(InputReader& in, int32_t emulation) {
    std::string text = "S_LIBFULLPATH=\"" + DumpFolder() + "\"";
    text += ",N_EMULID=" + std::to_string(emulation);
    AddItems(in, text, kCreationOptions, sizeof kCreationOptions / sizeof kCreationOptions[0], 6);
    return text;
}

// `resolution`, when not 0, is the device resolution a job is printed at.
std::string ConversionString(InputReader& in, int32_t inputFormat, int32_t outputFormat,
                             int32_t resolution) {
    std::string text = std::string("ID_INPUTFORMAT=") + kFormats[inputFormat] +
                       ",ID_OUTPUTFORMAT=" + kFormats[outputFormat];
    if (resolution != 0) {
        text += ",N_XRES=" + std::to_string(resolution) + ",N_YRES=" + std::to_string(resolution);
    }
    AddItems(in, text, kConversionOptions, sizeof kConversionOptions / sizeof kConversionOptions[0],
             8);
    return text;
}

// Formats that drivers send, and formats that come back.
const int32_t kLikelyInputs[] = {3, 6, 16, 16, 6, 9, 28, 30};
const int32_t kLikelyOutputs[] = {19, 19, 22, 16, 0, 20, 21, 1};

int32_t FormatIndex(InputReader& in, const int32_t (&likely)[8]) {
    return in.Chance(4) ? in.Byte() % (sizeof kFormats / sizeof kFormats[0]) : in.Pick(likely);
}

constexpr int64_t kMostBandBytes = 1 << 20;
// The library chooses the bands of a job from the page; they may be larger.
constexpr int64_t kMostJobBandBytes = 4 << 20;

// A buffer of exactly `size` bytes (none for a size of 0 or less).
std::vector<uint8_t> Buffer(InputReader& in, int64_t size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(std::clamp<int64_t>(size, 0, kMostJobBandBytes)));
    const uint8_t fill = in.Byte();
    if (in.Chance(2)) {
        std::fill(bytes.begin(), bytes.end(), fill);
    } else {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(fill + i * 7);
    }
    return bytes;
}

uint8_t* DataOf(std::vector<uint8_t>& bytes) { return bytes.empty() ? nullptr : bytes.data(); }

// Raster bands of processing mode 3.
void SendRasterBands(InputReader& in, void* handle, int32_t inputFormat, int32_t outputFormat,
                     const ConversionInfo& info) {
    const int bands = in.Range(1, 4);
    const int32_t width = in.Range(1, 640);
    for (int band = 0; band < bands && in.Remaining() > 0; ++band) {
        BandDescriptor a{};
        a.format = in.Chance(16) ? kFormatIds[in.Byte() % (sizeof kFormatIds / 4)] : inputFormat;
        a.width = in.Chance(8) ? in.Around(width) : width;
        const int32_t context = std::max(info.extraLines, 0);
        const int32_t own = in.Range(1, 96);
        a.contextAbove = in.Around(context);
        a.contextBelow = in.Around(context);
        a.lines = in.Around(own + 2 * context);
        a.bytesPerLine = in.Around(static_cast<int32_t>(
            std::min<int64_t>(tvra::GetBytesPerLine(std::max(a.width, 0), a.format), 1 << 20)));
        const int64_t natural = tvra::GetBandBufferSize(std::max(a.lines, 0), std::max(a.bytesPerLine, 0),
                                                        std::max(a.width, 0), a.format);
        a.bufferSize = in.Around(static_cast<int32_t>(std::min<int64_t>(natural, kMostBandBytes)));
        if (a.bufferSize > kMostBandBytes) a.bufferSize = static_cast<int32_t>(kMostBandBytes);
        std::vector<uint8_t> bytes = Buffer(in, a.bufferSize);
        a.data = DataOf(bytes);

        BandDescriptor b{};
        b.format = in.Chance(16) ? kFormatIds[in.Byte() % (sizeof kFormatIds / 4)] : outputFormat;
        b.width = in.Around(a.width);
        b.lines = in.Around(own);
        b.bytesPerLine = in.Around(static_cast<int32_t>(
            std::min<int64_t>(tvra::GetBytesPerLine(std::max(b.width, 0), b.format), 1 << 20)));
        b.bufferSize = in.Around(static_cast<int32_t>(std::min<int64_t>(
            tvra::GetBandBufferSize(std::max(b.lines, 0), std::max(b.bytesPerLine, 0),
                                    std::max(b.width, 0), b.format),
            kMostBandBytes)));
        // The library's band for the result is no larger than the driver
        // declares: keeping that small keeps the input fast.
        b.bufferSize = std::min<int32_t>(b.bufferSize, kMostBandBytes);
        if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &a, &b) != 0 && b.data != nullptr &&
            b.bufferSize > 0) {
            // What came back must be readable to its last byte.
            volatile uint8_t last = b.data[b.bufferSize - 1];
            (void)last;
        }
    }
}

struct JobBlockBytes {
    std::vector<uint8_t> bytes;
    JobBlock block{};
};

const JobBlock* MaybeBlock(InputReader& in, JobBlockBytes& holder) {
    if (!in.Chance(3)) return nullptr;
    holder.bytes = in.Chance(2) ? in.Bytes(in.Range(0, 64)) : Buffer(in, in.Range(0, 3000));
    holder.block.size = static_cast<int32_t>(holder.bytes.size());
    holder.block.data = DataOf(holder.bytes);
    return &holder.block;
}

// Output buffer of one command: capacity from the input, exactly allocated.
struct OutputBytes {
    std::vector<uint8_t> bytes;
    JobOutputBuffer buffer{};

    void Reset(InputReader& in, int32_t format, int32_t wanted) {
        int32_t capacity = in.Around(std::max(wanted, 4096));
        capacity = std::clamp<int32_t>(capacity, -1, static_cast<int32_t>(kMostBandBytes) * 4);
        bytes.assign(static_cast<size_t>(std::max(capacity, 0)), 0);
        buffer.format = format;
        buffer.capacity = capacity;
        buffer.length = 0;
        buffer.data = DataOf(bytes);
    }
    void Check() const {
        if (buffer.length < 0 || buffer.length > std::max(buffer.capacity, 0)) std::abort();
    }
};

// The printer stream of one job: what every command that succeeded handed
// back. A job whose start failed must get nothing (unless an earlier job of
// the handle is still open, which its commands then go on with); a job that
// started and ended must read as its language says, whatever its pages got
// (the job's end ends a page left open).
class JobStream {
public:
    JobStream(int32_t emulation, bool earlierJobOpen) : emulation_(emulation), earlierJobOpen_(earlierJobOpen) {}

    // Takes what the command handed back; returns its result.
    int32_t Take(int32_t result, const OutputBytes& output) {
        if (result != 0 && output.buffer.length > 0) {
            bytes_.insert(bytes_.end(), output.bytes.begin(), output.bytes.begin() + output.buffer.length);
        }
        return result;
    }
    void JobStarted(bool started) { started_ = started; }

    // A malformed stream is a finding.
    void Judge(bool jobEnded) const {
        if (!started_) {
            if (!bytes_.empty() && !earlierJobOpen_) Fail("commands after a failed start job wrote bytes");
            return;
        }
        if (!jobEnded) return;  // the driver left the job open
        const tvra::testing::StreamVerdict verdict =
            tvra::testing::StreamOracle::Instance().Check(emulation_, bytes_);
        if (!verdict.wellFormed) Fail(verdict.reason.c_str());
    }

    // Whether the job the handle is in is still open once this one is done.
    bool LeftOpen(bool jobEnded) const { return !jobEnded && (started_ || earlierJobOpen_); }

private:
    [[noreturn]] void Fail(const char* why) const {
        std::fprintf(stderr, "malformed job stream of emulation %d (%zu bytes): %s\n", emulation_,
                     bytes_.size(), why);
        std::abort();
    }

    int32_t emulation_;
    bool earlierJobOpen_;
    std::vector<uint8_t> bytes_;
    bool started_ = false;
};

const int32_t kPaperCodes[] = {9, 9, 1, 2, 11, 26};
const int32_t kResolutions[] = {150, 300, 600, 600, 300, 75, 0, 1200};
const int32_t kJobResolutions[] = {150, 300, 600, 75};

// Returns whether the handle's job is left open.
bool SendPrintJob(InputReader& in, void* handle, int32_t emulation, int32_t pages, bool jobOpen,
                  int32_t inputFormat, int32_t outputFormat, int32_t resolution) {
    const int32_t outFormat =
        in.Chance(16) ? kFormatIds[in.Byte() % (sizeof kFormatIds / 4)] : outputFormat;
    OutputBytes output;
    JobStream stream(emulation, jobOpen);

    JobBlockBytes pjl1, pjl2, overlay;
    JobRecord job{};
    job.filterCount = in.Chance(4) ? in.Range(-1, 9) : in.Range(0, 2);
    job.paperType = in.Byte();
    job.density = in.Byte();
    job.pjlBlock1 = MaybeBlock(in, pjl1);
    job.pjlBlock2 = MaybeBlock(in, pjl2);
    job.overlay = MaybeBlock(in, overlay);
    BandDescriptor command{};
    command.format = inputFormat;
    command.commandFlag = in.Chance(16) ? 0 : 1;
    command.outputCommand = TVRA_OUTPUT_START_JOB;
    command.commandRecord = &job;
    output.Reset(in, outFormat, 0);
    stream.JobStarted(
        stream.Take(TVRA_Process(handle, TVRA_MODE_OUTPUT_COMMAND, &command, &output.buffer), output) != 0);
    output.Check();
    const int32_t filters = std::max(job.filterCount, 1);

    int32_t endJobCapacity = job.endJobCapacity;
    for (int page = 0; page < pages; ++page) {
        PageGeometry geometry{};
        PageSetup setup{};
        setup.paperCodeIsIndex = in.Chance(4) ? 1 : 0;
        setup.paperCode = in.Chance(4) ? in.Range(-1, 300) : in.Pick(kPaperCodes);
        setup.mediaSource = in.Range(0, 8);
        setup.xResolution = in.Chance(8)   ? in.Small(600, 2400)
                            : in.Chance(2) ? resolution
                                           : in.Pick(kResolutions);
        setup.yResolution = in.Chance(2) ? setup.xResolution : in.Pick(kResolutions);
        setup.pageWidth = in.Chance(4) ? in.Small(2000, 20000) : 0;
        setup.pageHeight = in.Chance(4) ? in.Small(2000, 20000) : 0;
        setup.copies = in.Range(0, 3);
        for (int32_t& value : setup.passThrough) value = in.Around(0);
        setup.orientation = in.Range(0, 2);
        if (in.Chance(2)) {
            geometry.bandAreaWidth = in.Small(in.Range(1, 800), 6000);
            geometry.bandAreaHeight = in.Small(in.Range(1, 800), 6000);
            geometry.printableWidth = in.Small(geometry.bandAreaWidth, 6000);
            geometry.printableHeight = in.Small(geometry.bandAreaHeight, 6000);
            geometry.leftMargin = in.Small(0, 6000);
            geometry.topMargin = in.Small(0, 6000);
            geometry.values7To8[0] = in.Around(0);
            geometry.values7To8[1] = in.Around(0);
            geometry.useOverlay = in.Range(0, 1);
            geometry.duplexMode = in.Range(0, 3);
            for (int32_t& value : geometry.values11To14) value = in.Around(0);
            const std::vector<uint8_t> names = in.Bytes(64);
            std::memcpy(geometry.mediaTypeName, names.data(), 32);
            std::memcpy(geometry.mediaSizeName, names.data() + 32, 32);
            setup.geometry = &geometry;
        }
        BandDescriptor told = command;
        told.outputCommand = TVRA_OUTPUT_START_PAGE;
        told.commandRecord = &setup;
        output.Reset(in, outFormat, job.startPageCapacity);
        const int32_t started =
            stream.Take(TVRA_Process(handle, TVRA_MODE_OUTPUT_COMMAND, &told, &output.buffer), output);
        output.Check();

        const int bands = started != 0 ? in.Range(0, 4) : in.Range(0, 1);
        const int32_t context = told.contextAbove;
        const int32_t own = std::max(told.lines - 2 * context, 1);
        // Band numbers mostly count from 0, now and then from further down
        // the page, so that the last bands and those past it come up.
        const int32_t firstBand = in.Chance(4) ? in.Range(0, 300) : 0;
        for (int band = 0; band < bands && in.Remaining() > 0; ++band) {
            BandDescriptor a{};
            a.format = in.Chance(16) ? kFormatIds[in.Byte() % (sizeof kFormatIds / 4)] : told.format;
            a.width = in.Chance(8) ? in.Around(told.width) : told.width;
            a.lines = in.Chance(8) ? in.Around(told.lines) : told.lines;
            a.bytesPerLine = in.Chance(8) ? in.Around(told.bytesPerLine) : told.bytesPerLine;
            a.bufferSize = in.Chance(8) ? in.Around(told.bufferSize) : told.bufferSize;
            if (int64_t{a.bufferSize} > kMostJobBandBytes) continue;  // too big for one input
            a.contextAbove = in.Chance(8) ? in.Around(context) : context;
            a.contextBelow = in.Chance(8) ? in.Around(context) : context;
            std::vector<uint8_t> bytes = Buffer(in, a.bufferSize);
            a.data = DataOf(bytes);
            a.filterIndex = in.Chance(8) ? in.Range(-1, filters) : in.Range(0, filters - 1);
            const int32_t number = firstBand + band;
            a.side = reinterpret_cast<void*>(static_cast<intptr_t>(in.Around(number)));
            a.firstLine = in.Chance(8) ? in.Around(number * own) : number * own;
            a.outputCommand = TVRA_OUTPUT_WRITE_BAND;
            std::vector<uint8_t> tags;
            if (in.Chance(3) && a.lines > 0 && a.lines <= kMostBandBytes) {
                tags = in.Chance(2) ? in.Bytes(static_cast<size_t>(a.lines))
                                    : std::vector<uint8_t>(static_cast<size_t>(a.lines), 1);
                a.driverLineTags = tags.data();
            }
            output.Reset(in, outFormat, setup.bandBufferSize);
            stream.Take(TVRA_Process(handle, TVRA_MODE_OUTPUT_COMMAND, &a, &output.buffer), output);
            output.Check();
        }

        // Now and then the driver leaves the page open: the next page does
        // not start, and the job's end ends it.
        if (in.Chance(8)) continue;
        EndPageRecord endPage{};
        const std::vector<uint8_t> endBytes = in.Bytes(3);
        std::memcpy(endPage.endOfPageBytes, endBytes.data(), 3);
        endPage.endOfPageValue = static_cast<uint16_t>(in.Word());
        BandDescriptor end = command;
        end.outputCommand = TVRA_OUTPUT_END_PAGE;
        end.commandRecord = &endPage;
        output.Reset(in, outFormat, job.endPageCapacity);
        stream.Take(TVRA_Process(handle, TVRA_MODE_OUTPUT_COMMAND, &end, &output.buffer), output);
        output.Check();
        endJobCapacity = std::max(endJobCapacity, endPage.endJobCapacity);
    }

    BandDescriptor end = command;
    end.outputCommand = TVRA_OUTPUT_END_JOB;
    end.commandRecord = nullptr;
    end.commandFlag = 0;
    output.Reset(in, outFormat, endJobCapacity);
    const int32_t jobEnded =
        stream.Take(TVRA_Process(handle, TVRA_MODE_OUTPUT_COMMAND, &end, &output.buffer), output);
    output.Check();
    stream.Judge(jobEnded != 0);
    return stream.LeftOpen(jobEnded != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    InputReader in(data, size);
    const int32_t emulation = in.Chance(8) ? in.Range(0, 1100) : in.Pick(kEmulations);
    // Drawn this early so that short inputs reach jobs of several pages too.
    const int32_t pages = in.Range(1, 4);
    const std::string creation = CreationString(in, emulation);
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(creation.c_str(), &handleInfo);
    if (handle == nullptr) return 0;

    const int32_t inputIndex = FormatIndex(in, kLikelyInputs);
    const int32_t outputIndex = FormatIndex(in, kLikelyOutputs);
    // A job mostly names the device resolution; raster bands mostly not.
    const bool job = in.Chance(2);
    const int32_t resolution = in.Chance(job ? 8 : 2) ? 0 : in.Pick(kJobResolutions);
    const std::string conversion = ConversionString(in, inputIndex, outputIndex, resolution);
    ConversionInfo info{};
    std::vector<uint8_t> table;
    if (in.Chance(16)) {
        table = in.Bytes(in.Range(0, 4096));
        info.externalTable = DataOf(table);
        info.externalTableSize = table.size();
    }
    const int rounds = in.Range(1, 2);
    bool jobOpen = false;
    for (int round = 0; round < rounds && in.Remaining() > 0; ++round) {
        if (TVRA_InitializeConversion(handle, conversion.c_str(), &info) == 0) break;
        const int32_t inputFormat = kFormatIds[inputIndex];
        const int32_t outputFormat = kFormatIds[outputIndex];
        if (job) {
            jobOpen = SendPrintJob(in, handle, emulation, pages, jobOpen, inputFormat, outputFormat,
                                   resolution);
        } else {
            SendRasterBands(in, handle, inputFormat, outputFormat, info);
        }
    }
    TVRA_ReleaseHandle(handle);
    return 0;
}
