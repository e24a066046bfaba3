// A4 RGB pages at 600 dpi through processing mode 4 into PDF (one JPEG image
// a page) and PCLm (a JPEG strip a band); beside them the bare JPEG
// compressor on the same bands, and Ghostscript writing the same image,
// given as a PostScript image, as PDF with DCT images.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/filter_factory.h"
#include "output/page_record.h"
#include "tvra.h"

namespace tvra {
namespace {

constexpr int32_t kDpi = 600;
constexpr int32_t kA4 = 9;
constexpr int32_t kRgb24 = 20;

// A photo-like page: gradients, soft shapes and a little texture.
std::vector<uint8_t> MakePage(int32_t width, int32_t height) {
    std::vector<uint8_t> page(size_t(width) * height * 3);
    uint32_t noise = 12345;
    size_t i = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int32_t grain = int32_t(noise >> 28) - 8;
            const int32_t dx = (x % 600) - 300, dy = (y % 700) - 350;
            const bool disc = dx * dx + dy * dy < 200 * 200;
            const int32_t r = x * 255 / width, g = y * 255 / height, b = disc ? 230 : (x + y) * 255 / (width + height);
            for (const int32_t v : {r, g, b}) page[i++] = uint8_t(std::clamp(v + grain, 0, 255));
        }
    }
    return page;
}

// The band area of an A4 page at 600 dpi, as the library asks for it.
struct PageShape {
    int32_t width = 0;
    int32_t lines = 0;
    int32_t bandLines = 0;
    int32_t bytesPerLine = 0;
    int32_t bufferSize = 0;
};

class DocumentJob {
public:
    explicit DocumentJob(int32_t emulation) {
        const std::string creation = "N_EMULID=" + std::to_string(emulation);
        HandleInfo info{};
        handle_ = TVRA_CreateHandle(creation.c_str(), &info);
        const std::string conversion = "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=RGB24,N_XRES=600,N_YRES=600";
        ConversionInfo converted{};
        ready_ = handle_ != nullptr && TVRA_InitializeConversion(handle_, conversion.c_str(), &converted) == 1;
        buffer_.resize(size_t(64) << 20);
    }
    ~DocumentJob() {
        if (handle_ != nullptr) TVRA_ReleaseHandle(handle_);
    }
    bool Ready() const { return ready_; }

    int32_t Command(int32_t command, void* record, BandDescriptor* band = nullptr) {
        BandDescriptor a{};
        BandDescriptor& use = band != nullptr ? *band : a;
        use.format = kRgb24;
        use.outputCommand = command;
        use.commandFlag = 1;
        use.commandRecord = record;
        JobOutputBuffer b{kRgb24, int32_t(buffer_.size()), 0, buffer_.data()};
        const int32_t result = TVRA_Process(handle_, TVRA_MODE_OUTPUT_COMMAND, &use, &b);
        if (result == 1) bytes_ += b.length;
        return result;
    }

    // One job of one page whose band area is cut from `page` (shape.width
    // pixels a line); the document's bytes, 0 on failure.
    int64_t RunPage(const std::vector<uint8_t>& page, PageShape& shape) {
        bytes_ = 0;
        JobRecord job{};
        if (Command(TVRA_OUTPUT_START_JOB, &job) != 1) return 0;
        PageSetup setup{};
        setup.paperCode = kA4;
        setup.xResolution = setup.yResolution = kDpi;
        setup.copies = 1;
        BandDescriptor told{};
        if (Command(TVRA_OUTPUT_START_PAGE, &setup, &told) != 1) return 0;
        shape = {told.width, setup.bandAreaLines, told.lines, told.bytesPerLine, told.bufferSize};
        std::vector<uint8_t> band(size_t(told.bufferSize), 0xFF);
        for (int32_t n = 0; n * told.lines < setup.bandAreaLines; ++n) {
            const int32_t lines = std::min(told.lines, setup.bandAreaLines - n * told.lines);
            const size_t bytes = size_t(told.bytesPerLine) * lines;
            if (!page.empty()) std::copy_n(page.begin() + ptrdiff_t(size_t(told.bytesPerLine) * n * told.lines), bytes, band.begin());
            BandDescriptor b = told;
            b.data = band.data();
            b.bandNumber = n;
            b.firstLine = n * told.lines;
            if (Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &b) != 1) return 0;
        }
        EndPageRecord end{};
        if (Command(TVRA_OUTPUT_END_PAGE, &end) != 1) return 0;
        if (Command(TVRA_OUTPUT_END_JOB, nullptr) != 1) return 0;
        return bytes_;
    }

private:
    void* handle_ = nullptr;
    bool ready_ = false;
    std::vector<uint8_t> buffer_;
    int64_t bytes_ = 0;
};

// Seconds and bytes a page (one page an iteration).
void ReportPage(benchmark::State& state, int64_t bytes) {
    state.counters["bytes_per_page"] = double(bytes);
    state.counters["s_per_page"] = benchmark::Counter(double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Fixture {
    PageShape shape;
    std::vector<uint8_t> page;
};

const Fixture& SharedPage() {
    static const Fixture fixture = [] {
        Fixture f;
        DocumentJob probe(10);
        probe.RunPage({}, f.shape);
        f.page = MakePage(f.shape.width, f.shape.lines);
        return f;
    }();
    return fixture;
}

void BM_Document(benchmark::State& state) {
    const Fixture& fixture = SharedPage();
    DocumentJob job(int32_t(state.range(0)));
    if (!job.Ready()) {
        state.SkipWithError("no document filter");
        return;
    }
    PageShape shape;
    int64_t bytes = 0;
    for (auto _ : state) bytes = job.RunPage(fixture.page, shape);
    if (bytes == 0) state.SkipWithError("job failed");
    ReportPage(state, bytes);
}
BENCHMARK(BM_Document)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The document layer alone: the filter driven directly, as the print-format
// stage drives it, on the same bands (no band path of the exports).
void BM_DocumentFilter(benchmark::State& state) {
    const Fixture& fixture = SharedPage();
    const PageShape& shape = fixture.shape;
    std::vector<uint8_t> output(size_t(64) << 20);
    PageRecord page;
    page.xDpi = page.yDpi = page.rasterXDpi = page.rasterYDpi = kDpi;
    page.pageWidth = 4960;
    page.pageHeight = 7014;
    page.printableWidth = page.bandAreaWidth = shape.width;
    page.printableHeight = page.bandAreaHeight = shape.lines;
    page.leftMargin = page.topMargin = page.rightMargin = page.bottomMargin = 100;
    page.outputBitsPerPixel = 24;
    page.colour = 1;
    page.paperCode = kA4;
    int64_t bytes = 0;
    const size_t row = size_t(shape.width) * 3;
    for (auto _ : state) {
        auto filter = CreateFilter(int32_t(state.range(0)));
        filter->SetOutput(&FilterAbstract::AppendToOutput, filter.get());
        bytes = 0;
        auto command = [&](auto&& run) {
            filter->BeginCommand(output.data(), int32_t(output.size()));
            run();
            bytes += filter->BytesWritten();
        };
        command([&] { filter->StartJob(kDpi, kDpi, nullptr); });
        filter->GetBandGeometry(&page);
        filter->AttachPageContext(&page);
        command([&] { filter->StartPage(&page); });
        for (int32_t n = 0; n * page.bandHeight < shape.lines; ++n) {
            BandBlock block;
            ResetBandBlock(block);
            const int32_t lines = std::min(page.bandHeight, shape.lines - n * page.bandHeight);
            block.data = const_cast<uint8_t*>(fixture.page.data()) + row * n * page.bandHeight;
            block.dataSize = row * lines;
            block.width = shape.width;
            block.lines = lines;
            block.rowBytes = int32_t(row);
            block.bitsPerPixel = 24;
            block.bandNumber = n;
            block.planes = 1;
            block.planeMask = 7;
            command([&] { filter->WriteBand(&page, &block); });
        }
        command([&] {
            filter->SetPageTotalBytes(filter->GetPageDataBytes() + filter->GetPageOverheadBytes());
            filter->EndPage(&page);
        });
        command([&] { filter->EndJob(&page); });
        if (filter->Failed()) state.SkipWithError("filter failed");
    }
    ReportPage(state, bytes);
}
BENCHMARK(BM_DocumentFilter)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The JPEG coding alone on the same bands: one image a page (scheme 200, as
// PDF) or one a band (scheme 22, as PCLm), with a compressor made for the
// page as the filters make theirs.
void BM_BareJpeg(benchmark::State& state) {
    const Fixture& fixture = SharedPage();
    const PageShape& shape = fixture.shape;
    const int32_t scheme = int32_t(state.range(0));
    int64_t bytes = 0;
    const size_t row = size_t(shape.width) * 3;
    for (auto _ : state) {
        auto compressor = BufferedCompressor::Create(scheme, scheme == kSchemeJPEGDocument ? 24 : 1);
        bytes = 0;
        compressor->SetParam(kParamBandHeight, shape.bandLines);
        compressor->SetParam(kParamResolution, kDpi);
        if (scheme == kSchemeJPEGDocument) {
            compressor->Init(shape.width, shape.lines, 0);
            bytes += compressor->GetSize();
        }
        for (int32_t n = 0; n * shape.bandLines < shape.lines; ++n) {
            const int32_t lines = std::min(shape.bandLines, shape.lines - n * shape.bandLines);
            compressor->SetParam(kParamBandNumber, n);
            compressor->Compress(fixture.page.data() + row * n * shape.bandLines, shape.width, lines,
                                 int32_t(row));
            bytes += compressor->GetSize();
        }
        if (scheme == kSchemeJPEGDocument) {
            compressor->Finish();
            bytes += compressor->GetSize();
        }
        benchmark::DoNotOptimize(bytes);
    }
    ReportPage(state, bytes);
}
BENCHMARK(BM_BareJpeg)->Arg(kSchemeJPEGDocument)->Arg(kSchemeJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ghostscript's pdfwrite on the same image, DCT-coded and not downsampled;
// the time of the whole run (reading the PostScript file included).
void BM_Ghostscript(benchmark::State& state) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("no Ghostscript");
        return;
    }
    const Fixture& fixture = SharedPage();
    const PageShape& shape = fixture.shape;
    const auto folder = std::filesystem::temp_directory_path() / "tvra-bench-documents";
    std::filesystem::create_directories(folder);
    const auto ps = folder / "page.ps";
    const auto pdf = folder / "page.pdf";
    {
        std::FILE* file = std::fopen(ps.c_str(), "wb");
        std::fprintf(file,
                     "%%!PS-Adobe-3.0\n<< /PageSize [%.2f %.2f] >> setpagedevice\n"
                     "%.2f %.2f translate %.4f %.4f scale\n/DeviceRGB setcolorspace\n"
                     "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n"
                     "/ImageMatrix [%d 0 0 -%d 0 %d] /DataSource currentfile >> image\n",
                     4960 * 72.0 / kDpi, 7014 * 72.0 / kDpi, 100 * 72.0 / kDpi, 100 * 72.0 / kDpi,
                     shape.width * 72.0 / kDpi, shape.lines * 72.0 / kDpi, shape.width, shape.lines,
                     shape.width, shape.lines, shape.lines);
        std::fwrite(fixture.page.data(), 1, fixture.page.size(), file);
        std::fprintf(file, "\nshowpage\n");
        std::fclose(file);
    }
    const std::string command =
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dAutoFilterColorImages=false "
        "-dColorImageFilter=/DCTEncode -dDownsampleColorImages=false -o '" + pdf.string() + "' '" +
        ps.string() + "' > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("Ghostscript failed");
    }
    ReportPage(state, int64_t(std::filesystem::file_size(pdf)));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Ghostscript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tvra
