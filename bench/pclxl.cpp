// PCL XL jobs of an A4 page at 600 dpi (4960 x 7016 RGB, made in code:
// text lines, a photo-like area, white margins) through processing mode 4,
// for emulation 2 (delta row), 40 (delta row with the page-bitmap frame) and
// 42 (JPEG); Ghostscript's pxlcolor device writing PCL XL of the same image
// as the peer; and the band classifier beside delta-row coding of one band.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "interface/pipeline_types.h"
#include "output/compress/delta_row.h"
#include "output/print_format.h"
#include "tvra.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 4960;
constexpr int32_t kHeight = 7016;
constexpr int32_t kDpi = 600;

// One pixel of the page: text on white above and below a photo-like area.
void PagePixel(int32_t x, int32_t y, uint8_t* rgb) {
    const bool margin = x < 200 || x >= kWidth - 200 || y < 200 || y >= kHeight - 200;
    if (margin) {
        rgb[0] = rgb[1] = rgb[2] = 255;
    } else if (y > 2500 && y < 4500) {
        // The product wraps in 32-bit unsigned arithmetic and the shift keeps its top four bits,
        // so h is noise from 0 to 15 that depends only on the pixel's position and repeats from
        // run to run.
        const uint32_t h = (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) >> 28;
        // With the margins cut off and y between 2501 and 4499, none of the three sums leaves the
        // byte range: red runs from 85 to at most 213, green from 63 to at most 144, blue from 105
        // to at most 211. Wider constants would wrap and put hard edges into the smooth area.
        rgb[0] = static_cast<uint8_t>(80 + x / 40 + h);
        rgb[1] = static_cast<uint8_t>(60 + y / 30 - 80 + h);
        rgb[2] = static_cast<uint8_t>(200 - x / 50 + h);
    } else {
        // Text lines repeat every 60 rows, with 40 rows of marks and 20 blank. Rows 0, 13, 26 and
        // 39 of a line are horizontal strokes, the x and y term adds slanted ones, and every fifth
        // 300-pixel column stays white.
        const bool ink = (y % 60) < 40 && ((x / 7 + y / 5) % 6 == 0 || (y % 60) % 13 == 0) && (x / 300) % 5 != 4;
        rgb[0] = rgb[1] = rgb[2] = ink ? 0 : 255;
    }
}

const Bytes& Page() {
    // Built on the first call and shared by all benchmarks here; about 104 MB (4960 x 3 x 7016
    // bytes).
    static const Bytes page = [] {
        Bytes p(static_cast<size_t>(kWidth) * 3 * kHeight);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) PagePixel(x, y, &p[(static_cast<size_t>(y) * kWidth + x) * 3]);
        }
        return p;
    }();
    return page;
}

// A mode-4 driver of one handle; returns the job's stream bytes, 0 on a
// failed command.
class PclXlDriver {
public:
    explicit PclXlDriver(int32_t emulation) {
        const std::string creation = "N_EMULID=" + std::to_string(emulation);
        handle_ = TVRA_CreateHandle(creation.c_str(), &info_);
        const std::string conversion = "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=RGB24,N_XRES=600,N_YRES=600";
        // The null test comes first, so no conversion is started on a handle that was not created.
        ready_ = handle_ != nullptr && TVRA_InitializeConversion(handle_, conversion.c_str(), &conversion_) == 1;
    }
    ~PclXlDriver() {
        // Tests the handle and not ready_, so a handle whose conversion failed to start is
        // released too.
        if (handle_ != nullptr) TVRA_ReleaseHandle(handle_);
    }
    bool Ready() const { return ready_; }

    int64_t RunJob() {
        total_ = 0;
        JobRecord job{};
        if (!Command(TVRA_OUTPUT_START_JOB, &job)) return 0;
        PageSetup setup{};
        setup.paperCode = 9;
        setup.xResolution = setup.yResolution = kDpi;
        setup.copies = 1;
        BandDescriptor told{};
        // Both records are read back after this command: setup for the output size and the
        // printable lines, told for the band geometry that the loop below relies on.
        if (!Command(TVRA_OUTPUT_START_PAGE, &setup, &told)) return 0;
        Grow(setup.bandBufferSize);
        // Where the told width exceeds the page's, the bytes right of the copied pixels are never
        // written again and keep this white.
        band_.assign(static_cast<size_t>(told.bufferSize), 0xFF);
        const Bytes& page = Page();
        const int32_t bands = (setup.bandAreaLines + told.lines - 1) / told.lines;
        for (int32_t n = 0; n < bands; ++n) {
            const int32_t copyWidth = std::min(told.width, kWidth);
            for (int32_t y = 0; y < told.lines; ++y) {
                const int64_t line = int64_t{n} * told.lines + y;
                uint8_t* row = band_.data() + static_cast<size_t>(y) * told.bytesPerLine;
                if (line >= kHeight) {
                    // The buffer still holds the previous band here, so rows below the page must
                    // be whitened again. In the 128-line example these are rows 104 to 127 of the
                    // last band.
                    std::fill(row, row + told.bytesPerLine, 0xFF);
                    continue;
                }
                std::copy_n(page.data() + static_cast<size_t>(line) * kWidth * 3, copyWidth * 3, row);
            }
            // Starts from the told geometry for each band, because Command writes its own fields
            // into the descriptor it is given.
            BandDescriptor band = told;
            band.data = band_.data();
            band.filterIndex = 0;
            band.bandNumber = n;
            band.firstLine = n * told.lines;
            band.driverLineTags = nullptr;
            if (!Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band)) return 0;
        }
        EndPageRecord end{};
        if (!Command(TVRA_OUTPUT_END_PAGE, &end)) return 0;
        if (!Command(TVRA_OUTPUT_END_JOB, nullptr)) return 0;
        return total_;
    }

private:
    void Grow(int32_t bytes) {
        // Only ever enlarges, so later jobs of the same driver reuse the memory.
        if (static_cast<size_t>(bytes) > output_.size()) output_.resize(static_cast<size_t>(bytes));
    }
    // Sends one command and counts it as done only when the library returns 1. Commands without a
    // band get a zeroed descriptor. Each call offers output_ from its start with length 0; the
    // stream is not kept, only its lengths are summed in total_.
    bool Command(int32_t command, void* record, BandDescriptor* band = nullptr) {
        Grow(1 << 16);
        BandDescriptor a{};
        BandDescriptor& use = band != nullptr ? *band : a;
        use.format = 20;
        use.outputCommand = command;
        use.commandFlag = 1;
        use.commandRecord = record;
        JobOutputBuffer b{20, static_cast<int32_t>(output_.size()), 0, output_.data()};
        const bool done = TVRA_Process(handle_, TVRA_MODE_OUTPUT_COMMAND, &use, &b) == 1;
        total_ += b.length;
        return done;
    }

    HandleInfo info_{};
    ConversionInfo conversion_{};
    void* handle_ = nullptr;
    bool ready_ = false;
    Bytes output_;
    Bytes band_;
    int64_t total_ = 0;
};

void BM_PclXlPage(benchmark::State& state) {
    PclXlDriver driver(static_cast<int32_t>(state.range(0)));
    if (!driver.Ready()) {
        state.SkipWithError("the emulation does not start");
        return;
    }
    // Makes the page before the loop, so that its construction is not timed with the first job.
    Page();
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes = driver.RunJob();
        if (bytes == 0) {
            state.SkipWithError("a command failed");
            return;
        }
    }
    state.counters["stream_MB"] = static_cast<double>(bytes) / 1e6;
    // Throughput counts raw page pixels, not stream bytes, so it compares directly with the
    // Ghostscript benchmark.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Page().size()));
}
BENCHMARK(BM_PclXlPage)->Arg(2)->Arg(40)->Arg(42)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Ghostscript's PCL XL colour device on the same page, from a PostScript
// wrapper around the raw pixels.
void BM_GhostscriptPxlcolor(benchmark::State& state) {
    const std::string raw = "/tmp/tvra_bench_pclxl_page.rgb";
    const std::string ps = "/tmp/tvra_bench_pclxl_page.ps";
    const std::string out = "/tmp/tvra_bench_pclxl_page.pxl";
    if (FILE* f = std::fopen(raw.c_str(), "wb")) {
        std::fwrite(Page().data(), 1, Page().size(), f);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(ps.c_str(), "w")) {
        // The scale is the page in points: 4960 x 72 / 600 = 595.2 and 7016 x 72 / 600 = 841.92.
        // The negative height in ImageMatrix flips the image, since the pixels start at the top
        // row while PostScript's y axis points up.
        std::fprintf(f,
                     "%%!PS\n/DeviceRGB setcolorspace\n595.2 841.92 scale\n"
                     "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n"
                     "   /ImageMatrix [%d 0 0 -%d 0 %d] /DataSource (%s) (r) file >> image\nshowpage\n",
                     kWidth, kHeight, kWidth, kHeight, kHeight, raw.c_str());
        std::fclose(f);
    }
    // NOSAFER lets the PostScript program open the raw pixel file. The resolution and size are
    // spelled out here and must follow kDpi, kWidth and kHeight.
    const std::string command = "gs -q -dNOSAFER -dBATCH -dNOPAUSE -sDEVICE=pxlcolor -r600 -g4960x7016 "
                                "-sOutputFile=" + out + " " + ps + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gs with pxlcolor did not run");
            // Leaves the loop instead of returning, so the temporary files are still removed
            // below.
            break;
        }
    }
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        state.counters["stream_MB"] = static_cast<double>(std::ftell(f)) / 1e6;
        std::fclose(f);
    }
    std::remove(raw.c_str());
    std::remove(ps.c_str());
    std::remove(out.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Page().size()));
}
// Wall time is needed because the work happens in a child process, whose processor time is not
// part of this one's.
BENCHMARK(BM_GhostscriptPxlcolor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One 128-line band of the page from line `first`: the classifier against
// delta-row coding of the same band.
Bytes PageBand(int32_t first) {
    // `first` may be at most 6888 (7016 - 128); beyond that the end iterator would pass the page's
    // end.
    const size_t line = static_cast<size_t>(kWidth) * 3;
    return Bytes(Page().begin() + static_cast<long>(first * line),
                 Page().begin() + static_cast<long>((first + 128) * line));
}

void BM_ClassifyBand(benchmark::State& state) {
    Bytes band = PageBand(static_cast<int32_t>(state.range(0)));
    tvra::OutputBandRecord record;
    record.format = 20;
    record.width = kWidth;
    record.lines = 128;
    record.bytesPerLine = kWidth * 3;
    record.bufferSize = static_cast<int32_t>(band.size());
    record.data = band.data();
    for (auto _ : state) benchmark::DoNotOptimize(tvra::CPrintFormat::ClassifyBand(record, 7));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.size()));
}
BENCHMARK(BM_ClassifyBand)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_DeltaRowBand(benchmark::State& state) {
    const Bytes band = PageBand(static_cast<int32_t>(state.range(0)));
    const int32_t rowBytes = kWidth * 3;
    // Sized for the bound on the coded length and allocated outside the timed loop.
    Bytes out(static_cast<size_t>(tvra::DeltaRowBound(static_cast<int64_t>(band.size()), rowBytes)));
    Bytes seed(static_cast<size_t>(rowBytes));
    for (auto _ : state) {
        // The seed row stands for the row before the band's first, and the coder gets it through a
        // writable pointer. Clearing it gives every iteration the same start; the cost is 14880
        // bytes against a band of 1904640.
        std::fill(seed.begin(), seed.end(), 0);
        benchmark::DoNotOptimize(tvra::CompressDeltaRow(out.data(), static_cast<int32_t>(out.size()),
                                                        static_cast<int32_t>(band.size()), band.data(),
                                                        rowBytes, seed.data()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.size()));
}
BENCHMARK(BM_DeltaRowBand)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
