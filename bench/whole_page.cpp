// One A4 page at 600 dpi (4960 x 7016 RGB of photo, text and graphics, made
// in code) through processing mode 4 for every printer language, with and
// without edge enhancement, through the scalar and the SSE2 kernel sets;
// beside it Ghostscript rendering the same page image to halftoned CMYK bits
// (bitcmyk) and to 8-bit RGB PWG raster (pwgraster) at 600 dpi, and the driver
// stand-in running the same job as a whole process. Each page reports its
// megapixels per second, its stream size and its speed over Ghostscript's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "support/mixed_content_page.h"
#include "tvra.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 4960;
constexpr int32_t kHeight = 7016;
constexpr int32_t kDpi = 600;
constexpr int32_t kPaperA4 = 9;
constexpr double kPageMegapixels = kWidth * double{kHeight} / 1e6;

const tvra::testing::MixedContentPage& Page() {
    static const tvra::testing::MixedContentPage page(kWidth, kHeight);
    return page;
}

// The page as a binary PPM, written once for Ghostscript and the stand-in.
const std::string& PagePpm() {
    static const std::string path = [] {
        const std::string p = "/tmp/tvra_bench_whole_page.ppm";
        if (FILE* f = std::fopen(p.c_str(), "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
            std::fwrite(Page().Pixels().data(), 1, Page().Pixels().size(), f);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}

// A PostScript page that draws the PPM's pixels over the whole A4 sheet;
// the PPM header is read past before the image.
const std::string& PagePostScript() {
    static const std::string path = [] {
        const std::string p = "/tmp/tvra_bench_whole_page.ps";
        const int32_t header = std::snprintf(nullptr, 0, "P6\n%d %d\n255\n", kWidth, kHeight);
        if (FILE* f = std::fopen(p.c_str(), "w")) {
            std::fprintf(f,
                         "%%!PS\n/pixels (%s) (r) file def\npixels %d string readstring pop pop\n"
                         "/DeviceRGB setcolorspace\n595.2 841.92 scale\n"
                         "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n"
                         "   /ImageMatrix [%d 0 0 -%d 0 %d] /DataSource pixels >> image\nshowpage\n",
                         PagePpm().c_str(), header, kWidth, kHeight, kWidth, kHeight, kHeight);
            std::fclose(f);
        }
        return p;
    }();
    return path;
}

struct Language {
    const char* name;
    int32_t emulation;
    const char* output;  // the conversion's output format
    int32_t outputId;
    bool halftoned;  // edge enhancement acts on it
};

constexpr Language kLanguages[] = {
    {"Orbx160", 160, "KCMY1X4", 40, true},    {"Orbx150", 150, "KCMY1X4", 40, true},
    {"OrbxJbig162", 162, "KCMY1X4", 40, true}, {"Tolva100", 100, "BLACK1", 0, true},
    {"PwgRgb", 30, "RGB24", 20, false},       {"Pdf", 10, "RGB24", 20, false},
    {"Pclm", 20, "RGB24", 20, false},         {"PclXlDeltaRow40", 40, "RGB24", 20, false},
    {"PclXlJpeg42", 42, "RGB24", 20, false},
};

std::string CreationOptions(const Language& language, bool edge, bool simd) {
    return "N_EMULID=" + std::to_string(language.emulation) + ",ID_EDGEENHANCE=" + (edge ? "NORMAL" : "OFF") +
           ",ID_SIMD=" + (simd ? "ON" : "OFF");
}

std::string ConversionString(const Language& language) {
    return std::string("ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=") + language.output + ",N_XRES=600,N_YRES=600";
}

// Wall and processor seconds, this process's or its children's: on a busy
// machine the processor seconds are the steadier figure.
struct Seconds {
    double wall = 0;
    double cpu = 0;
};

double ProcessorSeconds(bool children) {
    if (children) {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Adds the seconds of one timed step to a sum.
class StepTimer {
public:
    StepTimer(Seconds& sum, bool children)
        : sum_(sum), children_(children), wall_(Clock::now()), cpu_(ProcessorSeconds(children)) {}
    ~StepTimer() {
        sum_.wall += std::chrono::duration<double>(Clock::now() - wall_).count();
        sum_.cpu += ProcessorSeconds(children_) - cpu_;
    }
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

private:
    Seconds& sum_;
    bool children_;
    Clock::time_point wall_;
    double cpu_;
};

// Ghostscript's seconds a page, by device; 0 until measured.
Seconds& GhostscriptSeconds(const std::string& device) {
    static Seconds bitcmyk;
    static Seconds pwgraster;
    return device == "bitcmyk" ? bitcmyk : pwgraster;
}

// Megapixels a second of the page by processor time and speed over
// Ghostscript's rendering of it (contone languages against PWG raster,
// halftoned ones against halftoned CMYK), by processor and wall time.
void ReportPage(benchmark::State& state, Seconds sum, int64_t streamBytes, bool contone) {
    const double pages = static_cast<double>(state.iterations());
    const Seconds page{sum.wall / pages, sum.cpu / pages};
    state.counters["page_MPps"] = kPageMegapixels / page.cpu;
    state.counters["stream_MB"] = static_cast<double>(streamBytes) / 1e6;
    const Seconds peer = GhostscriptSeconds(contone ? "pwgraster" : "bitcmyk");
    if (peer.cpu > 0 && page.cpu > 0) state.counters["x_gs"] = peer.cpu / page.cpu;
    if (peer.wall > 0 && page.wall > 0) state.counters["x_gs_wall"] = peer.wall / page.wall;
}

// Runs `command` once an iteration as a process of its own; returns the
// seconds of all runs and the size of the file `out` it wrote (removed
// afterwards), or nothing when a run failed.
std::optional<std::pair<Seconds, int64_t>> TimeProcess(benchmark::State& state, const std::string& command,
                                                       const std::string& out) {
    Seconds sum;
    for (auto _ : state) {
        StepTimer timer(sum, true);
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("the command failed: " + command).c_str());
            return std::nullopt;
        }
    }
    int64_t bytes = 0;
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes = std::ftell(f);
        std::fclose(f);
    }
    std::remove(out.c_str());
    return std::pair{sum, bytes};
}

void BM_Ghostscript(benchmark::State& state, const std::string& device) {
    const std::string out = "/tmp/tvra_bench_whole_page." + device;
    // PWG raster as our PWG jobs write it: 8-bit sRGB (Ghostscript's default
    // is 1-bit black).
    const std::string colour = device == "pwgraster" ? " -dcupsColorSpace=19 -dcupsBitsPerColor=8" : "";
    const std::string command = "gs -q -dNOSAFER -dBATCH -dNOPAUSE -sDEVICE=" + device + colour +
                                " -r600 -g4960x7016 -sOutputFile=" + out + " " + PagePostScript() +
                                " >/dev/null 2>&1";
    const auto run = TimeProcess(state, command, out);
    if (!run) return;
    const double pages = static_cast<double>(state.iterations());
    GhostscriptSeconds(device) = Seconds{run->first.wall / pages, run->first.cpu / pages};
    state.counters["page_MPps"] = kPageMegapixels / GhostscriptSeconds(device).cpu;
    state.counters["stream_MB"] = static_cast<double>(run->second) / 1e6;
}

// A driver of one handle in processing mode 4 that sends the page band by
// band and counts the stream's bytes.
class PageJob {
public:
    PageJob(const Language& language, bool edge, bool simd) : outputFormat_(language.outputId) {
        handle_ = TVRA_CreateHandle(CreationOptions(language, edge, simd).c_str(), &info_);
        ready_ = handle_ != nullptr &&
                 TVRA_InitializeConversion(handle_, ConversionString(language).c_str(), &conversion_) == 1;
    }
    ~PageJob() {
        if (handle_ != nullptr) TVRA_ReleaseHandle(handle_);
    }
    PageJob(const PageJob&) = delete;
    PageJob& operator=(const PageJob&) = delete;

    bool Ready() const { return ready_; }

    // The stream's length; 0 when a job or page command failed. A band the
    // library does not take (a white one, for some languages) is left out.
    int64_t Run() {
        total_ = 0;
        JobRecord job{};
        if (!Command(TVRA_OUTPUT_START_JOB, &job)) return 0;
        Grow(std::max({job.startPageCapacity, job.endPageCapacity, job.endJobCapacity}));
        PageSetup setup{};
        setup.paperCode = kPaperA4;
        setup.xResolution = setup.yResolution = kDpi;
        setup.copies = 1;
        BandDescriptor told{};
        if (!Command(TVRA_OUTPUT_START_PAGE, &setup, &told) || told.lines <= 0) return 0;
        Grow(setup.bandBufferSize);
        band_.assign(static_cast<size_t>(std::max(told.bufferSize, 0)), 0xFF);
        const size_t rowBytes = static_cast<size_t>(std::min(told.width, kWidth)) * 3;
        // Each band carries the context lines the library asked for above
        // and below its own lines.
        const int32_t ownLines = told.lines - told.contextAbove - told.contextBelow;
        if (ownLines <= 0) return 0;
        const int32_t bands = (setup.bandAreaLines + ownLines - 1) / ownLines;
        for (int32_t n = 0; n < bands; ++n) {
            BandDescriptor band = told;
            const int32_t first = n * ownLines - told.contextAbove;
            if (first >= 0 && first + told.lines <= kHeight) {
                // Inside the page: the band is a view of its rows, as a
                // driver rendering the whole page would hand it over.
                constexpr int32_t kStride = kWidth * 3;
                band.data = const_cast<uint8_t*>(Page().Row(first));
                band.bytesPerLine = kStride;
                band.bufferSize = kStride * told.lines;
            } else {
                CutBand(told, first, rowBytes);
                band.data = band_.data();
            }
            band.filterIndex = 0;
            band.bandNumber = n;
            band.firstLine = n * ownLines;
            band.driverLineTags = nullptr;
            Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band);
        }
        EndPageRecord end{};
        if (!Command(TVRA_OUTPUT_END_PAGE, &end)) return 0;
        Grow(end.endJobCapacity);
        if (!Command(TVRA_OUTPUT_END_JOB, nullptr)) return 0;
        return total_;
    }

private:
    // The band of lines from `first` on in the band buffer, white outside the page.
    void CutBand(const BandDescriptor& told, int32_t first, size_t rowBytes) {
        for (int32_t y = 0; y < told.lines; ++y) {
            const int32_t line = first + y;
            uint8_t* row = band_.data() + static_cast<size_t>(y) * told.bytesPerLine;
            std::fill_n(row, told.bytesPerLine, uint8_t{0xFF});
            if (line >= 0 && line < kHeight) std::copy_n(Page().Row(line), rowBytes, row);
        }
    }

    void Grow(int32_t bytes) {
        const size_t want = std::max<size_t>(static_cast<size_t>(std::max(bytes, 0)), size_t{1} << 16);
        if (want > output_.size()) output_.resize(want);
    }
    bool Command(int32_t command, void* record, BandDescriptor* band = nullptr) {
        BandDescriptor none{};
        BandDescriptor& use = band != nullptr ? *band : none;
        use.format = 20;
        use.outputCommand = command;
        use.commandFlag = 1;
        use.commandRecord = record;
        JobOutputBuffer b{outputFormat_, static_cast<int32_t>(output_.size()), 0, output_.data()};
        const bool done = TVRA_Process(handle_, TVRA_MODE_OUTPUT_COMMAND, &use, &b) == 1;
        if (done) total_ += b.length;
        return done;
    }

    HandleInfo info_{};
    ConversionInfo conversion_{};
    void* handle_ = nullptr;
    bool ready_ = false;
    int32_t outputFormat_;
    Bytes output_ = Bytes(size_t{1} << 16);
    Bytes band_;
    int64_t total_ = 0;
};

void BM_Page(benchmark::State& state, const Language& language, bool edge, bool simd) {
    Page();
    PageJob job(language, edge, simd);
    if (!job.Ready()) {
        state.SkipWithError("the conversion does not start");
        return;
    }
    int64_t bytes = 0;
    Seconds sum;
    for (auto _ : state) {
        {
            StepTimer timer(sum, false);
            bytes = job.Run();
        }
        if (bytes == 0) {
            state.SkipWithError("a job command failed");
            return;
        }
    }
    ReportPage(state, sum, bytes, !language.halftoned);
}

// The stand-in reading the PPM and running the job as a process of its own.
void BM_StandIn(benchmark::State& state, const Language& language, bool edge) {
    const std::string out = "/tmp/tvra_bench_whole_page_stand_in.prn";
    const std::string command = std::string(TVRA_DRIVER_PATH) + " --create '" +
                                CreationOptions(language, edge, false) + "' --convert '" +
                                ConversionString(language) + "' --mode 4 --input " + PagePpm() +
                                " --output " + out + " >/dev/null 2>&1";
    const auto run = TimeProcess(state, command, out);
    if (run) ReportPage(state, run->first, run->second, !language.halftoned);
}

// Ghostscript first, so that every page after it reports its ratio.
bool RegisterAll() {
    for (const char* device : {"bitcmyk", "pwgraster"}) {
        benchmark::RegisterBenchmark((std::string("Ghostscript/") + device).c_str(),
                                     [device](benchmark::State& s) { BM_Ghostscript(s, device); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
    for (const Language& language : kLanguages) {
        for (const bool simd : {false, true}) {
            for (const bool edge : {false, true}) {
                if (edge && !language.halftoned) continue;  // the same job as without
                const std::string name = std::string("Page/") + language.name + (edge ? "/edge" : "/plain") +
                                         (simd ? "/sse2" : "/scalar");
                benchmark::RegisterBenchmark(name.c_str(), [&language, edge, simd](benchmark::State& s) {
                    BM_Page(s, language, edge, simd);
                })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(1.0);
            }
        }
    }
    for (const Language& language : kLanguages) {
        for (const bool edge : {false, true}) {
            if (edge && !language.halftoned) continue;
            const std::string name = std::string("StandIn/") + language.name + (edge ? "/edge" : "/plain");
            benchmark::RegisterBenchmark(name.c_str(),
                                         [&language, edge](benchmark::State& s) { BM_StandIn(s, language, edge); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
        }
    }
    return true;
}

const bool kRegistered = RegisterAll();

}  // namespace
