// Seeded hostile printing jobs through the exported functions, a few hundred
// per printer language: random page sizes and resolutions; bands too many,
// too few, too tall, too short, out of order, repeated and empty; pages whose
// start fails and that get bands and an end anyway; several filters sharing
// a page. The bands pass the stages unchanged, so every job's stream must be
// well formed and hold exactly the bands the library accepted. A failure
// names its seed, so that it reproduces.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "interface/pixel_format.h"
#include "output/mode_four_job.h"
#include "output/oracle/stream_oracle.h"
#include "output/paper_sizes.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::JobExpectation;
using testing::SentBand;

struct Language {
    int32_t emulation;
    std::vector<std::pair<const char*, int32_t>> formats;  // name and id, in and out
    std::vector<int32_t> resolutions;
};

// Formats are picked evenly from the list: the band coders of the ORBX
// emulations are what costs time, so 1-bit black comes up most.
const Language kLanguages[] = {
    {140, {{"KCMY1X4", 40}, {"BLACK1", 0}, {"BLACK1", 0}, {"BLACK1", 0}, {"BLACK1", 0}, {"BLACK1", 0}}, {300}},
    {150, {{"KCMY1X4", 40}, {"BLACK1", 0}, {"BLACK1", 0}, {"BLACK1", 0}, {"BLACK1", 0}, {"BLACK1", 0}}, {300}},
    {160, {{"KCMY1X4", 40}, {"BLACK1", 0}, {"BLACK1", 0}}, {300, 600}},
    {163, {{"KCMY1X4", 40}, {"BLACK1", 0}}, {300, 600, 1200}},
    {164, {{"KCMY1X4", 40}, {"BLACK1", 0}, {"BLACK1", 0}}, {300, 600}},
    {165, {{"KCMY1X4", 40}, {"BLACK1", 0}, {"BLACK1", 0}}, {300, 600}},
    {166, {{"KCMY1X4", 40}, {"BLACK1", 0}, {"BLACK1", 0}}, {300, 600}},
    {200, {{"KCMY1X4", 40}, {"BLACK1", 0}, {"BLACK1", 0}, {"BLACK1", 0}}, {300}},
    {904, {{"KCMY1X4", 40}, {"BLACK1", 0}}, {300, 600}},
    {100, {{"BLACK1", 0}}, {300, 600}},
    {105, {{"BLACK1", 0}}, {300, 600}},
    {110, {{"BLACK1", 0}}, {300, 600}},
    {130, {{"KCMY1X4", 40}, {"BLACK1", 0}, {"BLACK1", 0}}, {300}},
    {141, {{"KCMY1X4", 40}, {"BLACK1", 0}, {"BLACK1", 0}}, {300}},
    {161, {{"KCMY1X4", 40}, {"BLACK1", 0}}, {300, 600}},
    {162, {{"KCMY1X4", 40}, {"BLACK1", 0}}, {300, 600}},
    {201, {{"KCMY1X4", 40}, {"BLACK1", 0}}, {300, 600}},
    {202, {{"KCMY1X4", 40}, {"BLACK1", 0}}, {300, 600}},
    {204, {{"KCMY1X4", 40}, {"BLACK1", 0}}, {300, 600}},
    {205, {{"KCMY1X4", 40}, {"BLACK1", 0}}, {300, 600}},
    {206, {{"KCMY1X4", 40}, {"BLACK1", 0}}, {300, 600}},
    {30, {{"GRAY8", 10}, {"RGB24", 20}}, {150, 300}},
    {10, {{"GRAY8", 10}, {"RGB24", 20}}, {150, 300}},
    {20, {{"GRAY8", 10}, {"RGB24", 20}}, {150, 300}},
    {2, {{"GRAY8", 10}, {"RGB24", 20}}, {150, 300}},
    {40, {{"GRAY8", 10}, {"RGB24", 20}}, {150}},
    {41, {{"GRAY8", 10}, {"RGB24", 20}}, {150}},
    {42, {{"GRAY8", 10}, {"RGB24", 20}}, {150}},
    {1000, {{"KCMY1X4", 40}, {"GRAY8", 10}}, {300, 600}},
    {1001, {{"RGB24", 20}}, {300}},
};

enum class Scenario {
    kRegular, kTooMany, kTooFew, kTooTall, kTooShort, kOutOfOrder, kRepeated, kEmpty, kFailedStart,
    kGaps, kReversed, kLeftOpen, kCount
};

const char* Name(Scenario s) {
    static const char* const kNames[] = {"regular", "too many", "too few", "too tall", "too short",
                                         "out of order", "repeated", "empty", "failed start page",
                                         "gaps", "reversed", "left open"};
    return kNames[static_cast<int>(s)];
}

// One job's driver: every command's output joins the stream; the bands the
// library accepts, as they reach the filters, join the expectation.
class HostileJob {
public:
    HostileJob(const Language& language, const char* format, int32_t formatId, int32_t dpi)
        : emulation_(language.emulation), format_(formatId), dpi_(dpi),
          job_(language.emulation, format, formatId, dpi) {}

    bool ready() const { return job_.Ready(); }
    const Bytes& stream() const { return job_.Stream(); }
    const JobExpectation& expectation() const { return expected_; }
    std::string log() const { return log_; }

    int32_t Command(int32_t command, void* record, BandDescriptor* band, int32_t capacity) {
        return job_.Command(command, record, band, capacity);
    }

    void Run(std::mt19937& random) {
        auto pick = [&](int32_t low, int32_t high) {
            return std::uniform_int_distribution<int32_t>(low, high)(random);
        };
        JobRecord job{};
        const bool shared = pick(0, 5) == 0;
        job.filterCount = shared ? pick(2, 3) : pick(0, 1);
        const int32_t filters = std::max(job.filterCount, 1);
        if (Command(TVRA_OUTPUT_START_JOB, &job, nullptr, 4096) != 1) {
            log_ += "start job failed; ";
            return;
        }
        capacity_ = std::max(job.startPageCapacity, 4096);
        endPageCapacity_ = job.endPageCapacity;
        int32_t endJobCapacity = job.endJobCapacity;
        log_ += std::to_string(filters) + " filters; ";
        const int32_t pages = pick(0, 3) == 0 ? 3 : pick(1, 2);
        int32_t startedPages = 0;
        BandDescriptor told{};
        for (int32_t p = 0; p < pages; ++p) {
            const auto scenario = static_cast<Scenario>(pick(0, static_cast<int>(Scenario::kCount) - 1));
            // The page: mostly a custom size a few bands high, now and then
            // the smallest paper of the table; its band area is a whole
            // number of bands or ends in a part band.
            const int32_t bandHeight = emulation_ < 1000 && emulation_ != 30 && dpi_ == 300 ? 64 : 128;
            const int32_t margin = ScalePaperUnits(50, dpi_);
            PageSetup setup{};
            setup.xResolution = setup.yResolution = dpi_;
            setup.copies = pick(0, 2);
            int64_t area = 0;
            if (pick(0, 39) == 0 && dpi_ == 300 && scenario != Scenario::kFailedStart) {
                setup.paperCode = 72;  // the smallest paper of the table
                const PaperSize& paper = PaperSizeAt(PaperIndexOf(72));
                area = ScalePaperUnits(paper.height - 2 * paper.margin, dpi_);
            } else {
                setup.paperCode = kCustomPaperCode;
                area = int64_t{bandHeight} * pick(1, 3) + (pick(0, 1) == 0 ? pick(1, bandHeight - 1) : 0);
                setup.pageWidth = pick(8, 600) + 2 * margin;
                setup.pageHeight = static_cast<int32_t>(area) + 2 * margin;
            }
            int32_t startCapacity = capacity_;
            if (scenario == Scenario::kFailedStart) {
                if (pick(0, 1) == 0) {
                    setup.pageHeight = -pick(1, 100);
                } else {
                    startCapacity = 16;  // below what start page needs
                }
            }
            const int32_t bandCount = static_cast<int32_t>((area + bandHeight - 1) / bandHeight);
            const bool ragged = area % bandHeight != 0;
            BandDescriptor page{};
            const bool started = Command(TVRA_OUTPUT_START_PAGE, &setup, &page, startCapacity) == 1;
            if (started) {
                told = page;
                ++startedPages;
                bandCapacity_ = std::max(setup.bandBufferSize, 4096);
            } else if (scenario != Scenario::kFailedStart) {
                log_ += "page " + std::to_string(p) + " (" + std::to_string(setup.pageWidth) + " x " +
                        std::to_string(setup.pageHeight) + ", paper " + std::to_string(setup.paperCode) +
                        ") did not start; ";
                continue;
            }
            if (told.lines <= 0) told = Guess(setup, bandHeight);

            std::vector<int32_t> numbers(static_cast<size_t>(bandCount));
            std::iota(numbers.begin(), numbers.end(), 0);
            switch (scenario) {
                case Scenario::kTooMany:
                    for (int32_t extra = pick(1, 3); extra > 0; --extra) numbers.push_back(bandCount + extra - 1);
                    numbers.push_back(pick(bandCount, 300));
                    break;
                case Scenario::kTooFew: numbers.resize(static_cast<size_t>(pick(0, bandCount - 1))); break;
                case Scenario::kOutOfOrder: std::shuffle(numbers.begin(), numbers.end(), random); break;
                case Scenario::kReversed: std::reverse(numbers.begin(), numbers.end()); break;
                case Scenario::kGaps:
                    // Blank bands a driver skips: about one in three.
                    numbers.erase(std::remove_if(numbers.begin(), numbers.end(),
                                                 [&](int32_t) { return pick(0, 2) == 0; }),
                                  numbers.end());
                    break;
                case Scenario::kLeftOpen: numbers.resize(static_cast<size_t>(pick(0, bandCount))); break;
                case Scenario::kRepeated: {
                    std::vector<int32_t> twice;
                    for (const int32_t n : numbers) twice.insert(twice.end(), {n, n});
                    numbers = twice;
                    break;
                }
                default: break;
            }
            log_ += "page " + std::to_string(p) + " " + Name(scenario) + ", " + std::to_string(bandCount) +
                    " bands" + (ragged ? " (last part)" : "") + "; ";

            for (size_t i = 0; i < numbers.size(); ++i) {
                int32_t lines = told.lines;
                if (scenario == Scenario::kTooTall) lines += pick(1, told.lines);
                if (scenario == Scenario::kTooShort) lines = pick(1, told.lines - 1 > 0 ? told.lines - 1 : 1);
                const bool blank = scenario == Scenario::kEmpty;
                SendBand(random, told, numbers[i], lines, static_cast<int32_t>(i) % filters, blank,
                         started ? startedPages - 1 : -1, setup.bandAreaLines);
            }
            // A page left open is ended by the job's end; the pages after it
            // do not start.
            if (scenario == Scenario::kLeftOpen) continue;
            EndPageRecord end{};
            if (Command(TVRA_OUTPUT_END_PAGE, &end, nullptr, endPageCapacity_) != 1 && started) {
                log_ += "end page failed; ";
            }
            endJobCapacity = std::max(endJobCapacity, end.endJobCapacity);
        }
        if (Command(TVRA_OUTPUT_END_JOB, nullptr, nullptr, endJobCapacity) != 1) log_ += "end job failed; ";
    }

private:
    // A band of the page that failed to start, for a driver that goes on.
    BandDescriptor Guess(const PageSetup& setup, int32_t bandHeight) const {
        BandDescriptor band{};
        band.width = std::max(setup.pageWidth, 8);
        band.lines = bandHeight;
        band.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(band.width, format_));
        band.bufferSize = static_cast<int32_t>(
            GetBandBufferSize(band.lines, band.bytesPerLine, band.width, format_));
        return band;
    }

    // Sends band `number` of `lines` lines; records it when accepted.
    void SendBand(std::mt19937& random, const BandDescriptor& told, int32_t number, int32_t lines,
                  int32_t filter, bool blank, int32_t page, int32_t areaLines) {
        const int32_t planes = GetPlaneCount(format_);
        const int32_t rowBytes = told.bytesPerLine;
        const size_t planeBytes = static_cast<size_t>(rowBytes) * lines;
        const int64_t size = GetBandBufferSize(lines, rowBytes, told.width, format_);
        Bytes data(static_cast<size_t>(std::max<int64_t>(size, 0)), 0xFF);
        // Sparse marks: a few runs in some planes, so that coding stays quick.
        std::uniform_int_distribution<size_t> at(0, std::max<size_t>(planeBytes, 1) - 1);
        for (int32_t p = 0; p < planes && !blank; ++p) {
            if (random() % 4 != 0) continue;  // a blank plane
            for (int run = 0; run < 6; ++run) {
                const size_t start = at(random);
                const size_t n = std::min<size_t>(random() % 64 + 1, planeBytes - start);
                for (size_t i = 0; i < n; ++i) data[p * planeBytes + start + i] = static_cast<uint8_t>(random());
            }
        }
        BandDescriptor band = told;
        band.lines = lines;
        band.bufferSize = static_cast<int32_t>(data.size());
        band.data = data.data();
        band.filterIndex = filter;
        band.side = reinterpret_cast<void*>(static_cast<intptr_t>(number));
        band.firstLine = number * told.lines;
        band.driverLineTags = nullptr;
        if (Command(TVRA_OUTPUT_WRITE_BAND, nullptr, &band, bandCapacity_) != 1) return;
        // What the filters see: the page's band height cut to the band area
        // that start page reported, the driver's lines first and white
        // below them.
        const int32_t inside = std::clamp(areaLines - number * told.lines, 0, told.lines);
        SentBand sent{page, number, inside, rowBytes, {}};
        const size_t keep = static_cast<size_t>(std::min(lines, inside)) * rowBytes;
        for (int32_t p = 0; p < planes; ++p) {
            Bytes plane(static_cast<size_t>(rowBytes) * inside, 0xFF);
            std::copy_n(data.begin() + static_cast<long>(p * planeBytes), keep, plane.begin());
            sent.planes.push_back(std::move(plane));
        }
        expected_.bands.push_back(std::move(sent));
    }

    int32_t emulation_;
    int32_t format_;
    int32_t dpi_;
    testing::ModeFourJob job_;
    int32_t capacity_ = 4096;
    int32_t bandCapacity_ = 4096;
    int32_t endPageCapacity_ = 0;
    JobExpectation expected_;
    std::string log_;
};

constexpr int32_t kJobsPerLanguage = 150;

class HostileJobPropertyTest : public ::testing::TestWithParam<Language> {};

TEST_P(HostileJobPropertyTest, EveryStreamReadsAsItsLanguageSays) {
    const Language& language = GetParam();
    int32_t failures = 0;
    for (int32_t i = 0; i < kJobsPerLanguage && failures < 5; ++i) {
        const uint32_t seed = static_cast<uint32_t>(language.emulation * 10000 + i);
        std::mt19937 random(seed);
        const auto& [format, formatId] = language.formats[random() % language.formats.size()];
        const int32_t dpi = language.resolutions[random() % language.resolutions.size()];
        HostileJob job(language, format, formatId, dpi);
        ASSERT_TRUE(job.ready()) << language.emulation << " " << format << " at " << dpi;
        job.Run(random);
        const testing::StreamVerdict verdict =
            testing::StreamOracle::Instance().Check(language.emulation, job.stream(), &job.expectation());
        if (verdict.wellFormed) continue;
        ++failures;
        ADD_FAILURE() << "seed " << seed << ", " << format << " at " << dpi << " dpi: " << verdict.reason
                      << "\n  job: " << job.log();
    }
}

INSTANTIATE_TEST_SUITE_P(PrinterLanguages, HostileJobPropertyTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return "Emulation" + std::to_string(info.param.emulation);
                         });

}  // namespace
}  // namespace tvra
