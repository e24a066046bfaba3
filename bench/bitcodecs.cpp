// The bit and byte band coders on halftoned A4 pages at 600 dpi (4960 x
// 7016, 620 bytes a line): JBIG per 128-line band (scheme 19) and per page
// (the stream compressor) against libjbig's T.85 encoder with the same
// options, and the run-length schemes 13, 14, 70, 71, 80, 81 and 101-103
// with the cost of measuring on its own. Input bytes per second; "ratio" is
// input over output, "KB" the coded page, "same" 1 when libjbig wrote the
// same bytes as ours.
//
// Pages: the PBM files named in TVRA_BENCH_PAGES (comma-separated), for
// example the sample page screened by the stand-in; without it, an ordered
// dither of a photo-like page.
#include <benchmark/benchmark.h>

extern "C" {
#include <jbig85.h>
}

#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/compress/band_fixtures.h"
#include "output/compress/bit_run_codec.h"
#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/packbits_lines.h"
#include "output/compress/pbm_image.h"
#include "output/compress/scheme_choice.h"
#include "output/compress/stream_compressor.h"

namespace {

using Bytes = std::vector<uint8_t>;
// A page of 7016 lines makes 55 bands: 54 of 128 lines and a last one of 104, so a band's own line
// count has to be used, not this constant.
constexpr int32_t kBandLines = 128;

struct Page {
    std::string name;
    int32_t bytesPerLine = 0;
    int32_t lines = 0;
    Bytes plane;  // 1 = no colorant
    // The pointer stays valid only while `plane` is not resized. `top` is a line, not a band
    // number: the third band of a 620-byte page starts at 256 x 620 = 158720.
    const uint8_t* Band(int32_t top) const { return plane.data() + static_cast<size_t>(top) * bytesPerLine; }
};

// A P4 PBM, complemented to the library's sense.
bool ReadPbm(const std::string& path, Page& page) {
    std::ifstream file(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto image = tvra::testing::ParsePbm(bytes);
    // Nothing has been written to `page` yet, so on false the caller still holds an empty page,
    // and Pages() leaves it out.
    if (!image) return false;
    page.bytesPerLine = static_cast<int32_t>((image->width + 7) / 8);
    page.lines = static_cast<int32_t>(image->height);
    page.plane = image->raster;
    // P4 codes black as 1, while the plane has 1 for no colorant. Jbig85Image flips the bits back
    // for libjbig.
    for (auto& b : page.plane) b = static_cast<uint8_t>(~b);
    const size_t slash = path.find_last_of('/');
    page.name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return true;
}

// The list is built on the first call and lives until the program ends, which lets the registered
// benchmarks hold references to its pages.
const std::vector<Page>& Pages() {
    static const std::vector<Page> pages = [] {
        std::vector<Page> list;
        if (const char* names = std::getenv("TVRA_BENCH_PAGES")) {
            std::string all = names;
            // find gives npos when no comma is left, and min turns that into the end of the
            // string. For "a,b" the passes start at 0 and 2; the next start, 4, is past the size 3
            // and ends the loop.
            for (size_t start = 0; start <= all.size();) {
                const size_t comma = std::min(all.find(',', start), all.size());
                Page page;
                if (ReadPbm(all.substr(start, comma - start), page)) list.push_back(std::move(page));
                start = comma + 1;
            }
        }
        // Also reached when the variable is set but none of its files could be parsed, so there is
        // at least one page to measure.
        if (list.empty()) {
            Page page{"dither", 620, 7016, {}};
            for (int32_t top = 0; top < page.lines; top += kBandLines) {
                const Bytes band = tvra::testing::HalftonedBand(620, std::min(kBandLines, page.lines - top),
                                                                static_cast<uint32_t>(top));
                page.plane.insert(page.plane.end(), band.begin(), band.end());
            }
            list.push_back(std::move(page));
        }
        return list;
    }();
    return pages;
}

// libjbig hands over its output in pieces through this callback, and `file` is the pointer given
// to jbg85_enc_init. It appends, so a reused vector must be cleared before the next image.
void Collect(unsigned char* start, size_t length, void* file) {
    auto* out = static_cast<Bytes*>(file);
    out->insert(out->end(), start, start + length);
}

// libjbig's T.85 image of `lines` lines from `top`.
void Jbig85Image(const Page& page, int32_t top, int32_t lines, int options, Bytes& out, Bytes& jbigSense) {
    // `jbigSense` is scratch owned by the caller, so repeated calls can reuse its memory. Filling
    // it is part of the time measured for libjbig.
    const size_t size = static_cast<size_t>(page.bytesPerLine) * lines;
    jbigSense.resize(size);
    const uint8_t* source = page.Band(top);
    for (size_t i = 0; i < size; ++i) jbigSense[i] = static_cast<uint8_t>(~source[i]);
    jbg85_enc_state state;
    jbg85_enc_init(&state, static_cast<unsigned long>(page.bytesPerLine) * 8, static_cast<unsigned long>(lines),
                   Collect, &out);
    // A stripe height equal to the image height makes the image one stripe, and the final 0 leaves
    // out the search for an adaptive template move. In `options`, 0x40 selects the two-line
    // template and 0x08 adds typical prediction.
    jbg85_enc_options(&state, options, static_cast<unsigned long>(lines), 0);
    for (int32_t y = 0; y < lines; ++y) {
        unsigned char* line = jbigSense.data() + static_cast<size_t>(y) * page.bytesPerLine;
        // The encoder takes its context from the two lines before, which must still be in memory
        // in libjbig's sense. The first two lines pass null for those that do not exist.
        jbg85_enc_lineout(&state, line, y >= 1 ? line - page.bytesPerLine : nullptr,
                          y >= 2 ? line - 2 * page.bytesPerLine : nullptr);
    }
}

// `coded` is the size of one pass over the page, not the sum over the iterations; the byte rate
// does the multiplying itself.
void Report(benchmark::State& state, const Page& page, size_t coded) {
    const size_t bytes = page.plane.size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["ratio"] = static_cast<double>(bytes) / static_cast<double>(coded);
    state.counters["KB"] = static_cast<double>(coded) / 1000.0;
}

// Calls `band(top, lines)` from the top of the page down and adds up what it returns. OursPerPage
// relies on that order, as its bands form one stream.
template <typename Band>
size_t EachBand(const Page& page, Band band) {
    size_t coded = 0;
    for (int32_t top = 0; top < page.lines; top += kBandLines) {
        coded += band(top, std::min(kBandLines, page.lines - top));
    }
    return coded;
}

void OursPerBand(benchmark::State& state, const Page& page, bool typical) {
    auto compressor = tvra::BufferedCompressor::Create(tvra::kSchemeJBIG, 1);
    compressor->SetParam(tvra::kParamJbigNoTypicalPrediction, typical ? 0 : 1);
    auto code = [&](int32_t top, int32_t lines) {
        compressor->Compress(page.Band(top), page.bytesPerLine * 8, lines, page.bytesPerLine);
        return static_cast<size_t>(compressor->GetSize());
    };
    size_t coded = 0;
    for (auto _ : state) coded = EachBand(page, code);
    Report(state, page, coded);
    // The same bytes as the reference, band by band.
    Bytes reference;
    Bytes scratch;
    bool same = true;
    // This pass comes after the timed loop, so neither libjbig nor the comparison enters the
    // figures. The lambda returns 0 only because EachBand needs something to add.
    EachBand(page, [&](int32_t top, int32_t lines) {
        reference.clear();
        Jbig85Image(page, top, lines, typical ? 0x48 : 0x40, reference, scratch);
        compressor->Compress(page.Band(top), page.bytesPerLine * 8, lines, page.bytesPerLine);
        same = same && Bytes(compressor->GetOutput(), compressor->GetOutput() + compressor->GetSize()) == reference;
        return size_t{0};
    });
    state.counters["same"] = same ? 1 : 0;
}

void ReferencePerBand(benchmark::State& state, const Page& page, bool typical) {
    Bytes out;
    Bytes scratch;
    size_t coded = 0;
    for (auto _ : state) {
        coded = EachBand(page, [&](int32_t top, int32_t lines) {
            out.clear();
            Jbig85Image(page, top, lines, typical ? 0x48 : 0x40, out, scratch);
            return out.size();
        });
    }
    Report(state, page, coded);
}

void OursPerPage(benchmark::State& state, const Page& page) {
    size_t coded = 0;
    tvra::StreamCompressor compressor(tvra::kSchemeJBIG);
    for (auto _ : state) {
        // The size is read after Init, after each band and after Finish, so bytes that come ahead
        // of the first band or only at the end count towards the coded page.
        compressor.Init(page.bytesPerLine * 8, page.lines, 0);
        coded = static_cast<size_t>(compressor.GetSize());
        coded += EachBand(page, [&](int32_t top, int32_t lines) {
            compressor.Compress(page.Band(top), page.bytesPerLine * 8, lines, page.bytesPerLine);
            return static_cast<size_t>(compressor.GetSize());
        });
        compressor.Finish();
        coded += static_cast<size_t>(compressor.GetSize());
    }
    Report(state, page, coded);
}

void ReferencePerPage(benchmark::State& state, const Page& page) {
    Bytes out;
    Bytes scratch;
    for (auto _ : state) {
        out.clear();
        Jbig85Image(page, 0, page.lines, 0x48, out, scratch);
    }
    Report(state, page, out.size());
}

void Scheme(benchmark::State& state, const Page& page, int32_t scheme) {
    auto compressor = tvra::BufferedCompressor::Create(scheme, 1);
    size_t coded = 0;
    for (auto _ : state) {
        coded = EachBand(page, [&](int32_t top, int32_t lines) {
            const int32_t ran = compressor->Compress(page.Band(top), page.bytesPerLine * 8, lines, page.bytesPerLine);
            // Failure shows in the return value or as a negative size, and both are tested. A full
            // band sent raw counts 128 x 620 = 79360 bytes.
            const int32_t size = compressor->GetSize();
            // A coder that gave up sends the band raw.
            return ran == tvra::kCompressFailed || size < 0 ? static_cast<size_t>(lines) * page.bytesPerLine
                                                           : static_cast<size_t>(size);
        });
    }
    Report(state, page, coded);
}

// Measuring alone: what the automatic choice spends before it codes.
void Measure(benchmark::State& state, const Page& page, int32_t kind) {
    size_t total = 0;
    for (auto _ : state) {
        total = EachBand(page, [&](int32_t top, int32_t lines) {
            const uint8_t* band = page.Band(top);
            // The cases follow the order of `measures` in the registration below. The casts give
            // the branches one type, without which the lambda's return type could not be deduced.
            switch (kind) {
                case 0: return static_cast<size_t>(tvra::CompressPackBitsExtLines(
                    nullptr, 0, lines, band, page.bytesPerLine, tvra::kPackBitsMeasure));
                case 1: return static_cast<size_t>(tvra::CompressPackBitsLines(
                    nullptr, 0, lines, band, page.bytesPerLine, tvra::kPackBitsMeasure));
                case 2: return static_cast<size_t>(tvra::CompressBitRun(
                    nullptr, 0, band, tvra::kBitRunMeasure | tvra::kBitRunComplement, lines, page.bytesPerLine));
                // This adds up choices, not sizes, so `total` serves here only to keep the calls
                // from being optimised away.
                default: return static_cast<size_t>(
                    tvra::ChooseScheme(tvra::kSchemeAutoExtOrInvRun, band, lines, page.bytesPerLine));
            }
        });
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.plane.size()));
}

// The initialiser runs during static initialisation, so the benchmarks are registered before main
// starts. std::cref keeps each registration from copying the page with its whole plane.
const int kRegistered = [] {
    for (const Page& page : Pages()) {
        const std::string at = "/" + page.name;
        benchmark::RegisterBenchmark(("jbig19_band_ours" + at).c_str(), OursPerBand, std::cref(page), false)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("jbig19_band_libjbig" + at).c_str(), ReferencePerBand, std::cref(page), false)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("jbig19_band_tp_ours" + at).c_str(), OursPerBand, std::cref(page), true)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("jbig19_band_tp_libjbig" + at).c_str(), ReferencePerBand, std::cref(page), true)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("jbig_page_stream_ours" + at).c_str(), OursPerPage, std::cref(page))->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("jbig_page_libjbig" + at).c_str(), ReferencePerPage, std::cref(page))->Unit(benchmark::kMillisecond);
        for (const int32_t scheme : {13, 14, 70, 71, 80, 81, 101, 102, 103}) {
            benchmark::RegisterBenchmark(("scheme_" + std::to_string(scheme) + at).c_str(), Scheme, std::cref(page), scheme)
                ->Unit(benchmark::kMillisecond);
        }
        const char* measures[] = {"measure_14", "measure_71", "measure_13", "choose_101"};
        for (int kind = 0; kind < 4; ++kind) {
            benchmark::RegisterBenchmark((std::string(measures[kind]) + at).c_str(), Measure, std::cref(page), kind)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}();

}  // namespace
