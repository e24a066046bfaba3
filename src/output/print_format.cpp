#include "output/print_format.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "interface/conversion_options.h"
#include "output/filter_factory.h"
#include "output/filters/document_formats.h"
#include "output/filters/filter_orbx_packet.h"
#include "output/filters/filter_pcl6.h"
#include "output/filters/filter_pclm.h"
#include "output/filters/filter_pdf.h"
#include "output/filters/filter_pwg.h"
#include "output/filters/raw_bitmap.h"
#include "output/format_negotiation.h"
#include "output/job_comments.h"
#include "output/paper_sizes.h"
#include "output/print_format_param.h"

namespace tvra {
namespace {

constexpr int32_t kEmulationPdf = 10;
constexpr int32_t kEmulationPclm = 20;
constexpr int32_t kEmulationPwg = 30;
constexpr int32_t kEmulationContoneByContent = 41;
constexpr int32_t kEmulationContoneSpeed = 43;
constexpr int32_t kEmulationOrbxPacket = 201;
constexpr int32_t kEmulationOrbxLevels = 206;
constexpr int32_t kEmulationRawBitmap = 1001;

// What StartJob writes back: the capacities that later commands need.
constexpr int32_t kPwgStartPageCapacity = 2820;
constexpr int32_t kPdfEndJobReserve = 512;
constexpr int32_t kPdfPageReserve = 110;
constexpr int32_t kPclmBandReserve = 64;
constexpr int32_t kPclmBandStageParam = 96;
constexpr int32_t kPclmEndJobReserve = 512;
constexpr int32_t kPclmPageReserve = 110;
constexpr int32_t kCommentBufferBytes = 1024;

bool HasCapacity(const JobOutputBuffer& buffer, int64_t minimum) {
    return buffer.data != nullptr && buffer.capacity >= minimum;
}

// Size of a present job block; -1 for a negative size.
int64_t BlockSize(const JobBlock* block) {
    if (block == nullptr) return 0;
    return block->size < 0 ? -1 : block->size;
}

void TakeBlock(const JobBlock* block, const uint8_t*& data, int32_t& size) {
    if (block == nullptr || block->data == nullptr || block->size <= 0) return;
    data = block->data;
    size = block->size;
}

int32_t ClampTo32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Bands of `lines` lines in bands of `bandHeight`, the last one partial.
int64_t BandsOf(int64_t lines, int64_t bandHeight) {
    return bandHeight > 0 && lines > 0 ? (lines + bandHeight - 1) / bandHeight : 0;
}

// Strips of the tallest paper of the table at `dpi` in 128-line bands.
int64_t TallestPaperStrips(int32_t dpi) {
    return LargestOverPapers(dpi, dpi, [](int32_t, int32_t height) { return BandsOf(height, 128); });
}

}  // namespace

// What one page adds to the end job's reserve, for the largest page a job at
// the options' resolution can start.
int64_t CPrintFormat::PageReserveBound(const ConversionOptions* options) const {
    if (emulationId_ == kEmulationPdf) return kPdfPageReserve;
    if (emulationId_ == kEmulationPclm) {
        return kPclmPageReserve +
               kPclmBandReserve * TallestPaperStrips(options != nullptr ? options->yDpi : 600);
    }
    return 0;
}

CPrintFormat::CPrintFormat(int32_t emulationId) : emulationId_(emulationId) {
    ResetPageRecord(page_);
}

int32_t CPrintFormat::InitializeConversion(const char* ctsPath, ConversionOptions* options,
                                           StageDescriptor& stage) {
    stage.enabled = 0;
    if (const auto flags = ReadPrintFormatParam(options, ctsPath)) pageFlags_ = *flags;
    const std::optional<StageFormats> formats =
        NegotiateStageFormats(emulationId_, stage.pipelineInput, stage.requestedFormat);
    // A document codes its bands as JPEG images: other formats would give
    // a document of wrong colours or no image.
    const bool taken = formats && (!IsDocumentEmulation(emulationId_) || DocumentTakesFormat(formats->output));
    if (taken && IsFilterAvailable(emulationId_)) {
        stage.enabled = 1;
        stage.inputFormat = formats->input;
        stage.outputFormat = formats->output;
    }
    enabled_ = stage.enabled != 0;
    stage.extraLines = 0;
    return stage.enabled;
}

void CPrintFormat::Begin(int32_t index, const JobOutputBuffer& buffer) {
    filters_[index]->BeginCommand(buffer.data, buffer.capacity);
}

int32_t CPrintFormat::Finish(int32_t index, JobOutputBuffer& buffer) {
    if (filters_[index]->Failed()) return 0;
    buffer.length = filters_[index]->BytesWritten();
    return 1;
}

bool CPrintFormat::CreateFilters(int32_t count) {
    try {
        filters_.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        filters_.clear();
        return false;
    }
    for (std::unique_ptr<FilterAbstract>& filter : filters_) {
        filter = CreateFilter(emulationId_);
        if (filter == nullptr) {
            filters_.clear();
            return false;
        }
        filter->SetOutput(&FilterAbstract::AppendToOutput, filter.get());
    }
    return true;
}

int32_t CPrintFormat::StartJob(JobRecord& job, JobOutputBuffer& buffer, const char* ctsPath,
                               const char* ucsPath, const ConversionOptions* options) {
    if (emulationId_ == 0 || !enabled_ || buffer.data == nullptr) return 0;
    const int64_t block1 = BlockSize(job.pjlBlock1);
    const int64_t block2 = BlockSize(job.pjlBlock2);
    const int64_t overlay = BlockSize(job.overlay);
    if (block1 < 0 || block2 < 0 || overlay < 0 || job.filterCount < 0) return 0;
    if (!HasCapacity(buffer, kStartJobCapacity + block1 + block2 + overlay)) return 0;

    std::array<uint8_t, kCommentBufferBytes> comments{};
    int32_t commentsLength = 0;
    if (options != nullptr) {
        commentsLength = FormatJobComments(comments.data(), kJobCommentCapacity,
                                           ReadCtsDescription(ctsPath, ucsPath), *options);
    }

    // A job started without the previous one ended replaces its filters.
    filters_.clear();
    jobStarted_ = false;
    pageStarted_ = false;
    if (!CreateFilters(std::max(job.filterCount, 1))) return 0;

    JobHeaderInfo info;
    TakeBlock(job.pjlBlock1, info.pjlBlock1, info.pjlBlock1Size);
    TakeBlock(job.pjlBlock2, info.pjlBlock2, info.pjlBlock2Size);
    if (commentsLength > 0) {
        info.comments = comments.data();
        info.commentsLength = commentsLength;
    }
    info.paperType = job.paperType;
    info.tonerSave = options != nullptr ? options->tonerSave : 0;
    info.density = job.density;

    FilterAbstract& first = *filters_[0];
    Begin(0, buffer);
    first.StartJob(options != nullptr ? options->xDpi : 0, options != nullptr ? options->yDpi : 0,
                   &info);
    if (job.overlay != nullptr && job.overlay->data != nullptr && job.overlay->size > 0) {
        first.WriteOverlay(job.overlay->data, job.overlay->size);
    }
    if (first.Failed()) {
        filters_.clear();
        return 0;
    }

    job.startPageCapacity = kStartPageCapacity;
    job.endPageCapacity = kEndPageCapacity;
    job.endJobCapacity = kEndJobCapacity;
    // A page end completes a page whose bands stopped early: what the
    // largest paper of the table at the job's resolution needs.
    const int32_t jobXDpi = options != nullptr ? options->xDpi : 600;
    const int32_t jobYDpi = options != nullptr ? options->yDpi : 600;
    auto endPageNeeds = [](int64_t bytes) { return ClampTo32(std::max<int64_t>(kEndPageCapacity, bytes)); };
    if (emulationId_ == kEmulationPdf) {
        // The page's image completed with white bands.
        job.endPageCapacity = endPageNeeds(FilterPDF::LargestEndPageCapacity(jobXDpi, jobYDpi));
        endJobReserve_ = kPdfEndJobReserve;
    } else if (emulationId_ == kEmulationPclm) {
        job.endPageCapacity = endPageNeeds(FilterPCLm::LargestEndPageCapacity(jobXDpi, jobYDpi));
        // The page start writes about 96 bytes a strip: enough for the
        // tallest paper, and for the page as the record stands.
        const int64_t bands = std::max(BandsOf(page_.bandAreaHeight, page_.bandHeight),
                                       TallestPaperStrips(options != nullptr ? options->yDpi : 600));
        job.startPageCapacity = ClampTo32(kStartPageCapacity + kPclmBandStageParam * bands);
        endJobReserve_ = kPclmEndJobReserve;
    } else if (emulationId_ == kEmulationPwg) {
        job.startPageCapacity = kPwgStartPageCapacity;
        // The white lines of a page that got no band, as its filter counts.
        job.endPageCapacity = endPageNeeds(FilterPWG::EndPageCapacity(jobXDpi, jobYDpi));
    } else if (emulationId_ == kEmulationRawBitmap) {
        // The white rows of a page that got no band.
        job.endPageCapacity = endPageNeeds(BitmapEndPageCapacity(jobXDpi, jobYDpi));
    } else if (emulationId_ == kEmulationOrbxPacket) {
        // The last packets of every plane.
        const int32_t planes = options != nullptr ? std::clamp(options->outputPlanes, 1, 4) : 4;
        job.endPageCapacity =
            endPageNeeds(FilterORBXPacket::LargestEndPageBytes(page_.packetCapacity, planes, jobXDpi));
    }
    // An end job that finds a page open ends it first: its capacity covers
    // both commands.
    endPageCapacity_ = job.endPageCapacity;
    openPageReserve_ = ClampTo32(int64_t{endPageCapacity_} + PageReserveBound(options));
    job.endJobCapacity =
        ClampTo32(std::max<int64_t>(job.endJobCapacity, endJobReserve_) + openPageReserve_);
    jobStarted_ = Finish(0, buffer) == 1;
    return jobStarted_ ? 1 : 0;
}

int32_t CPrintFormat::StartPage(PageSetup& setup, JobOutputBuffer& buffer,
                                const ConversionOptions* options, StageDescriptor& stage) {
    // A page still open stays the page of the bands: the driver ends it, or
    // the job, before another starts.
    if (pageStarted_) return 0;
    setup.bandAreaLines = 0;
    if (!HasCapacity(buffer, kStartPageCapacity) || !jobStarted_ || filters_.empty()) return 0;
    if (!BuildPageRecord(emulationId_, &page_, &setup, options, &stage)) return 0;

    FilterAbstract& first = *filters_[0];
    first.GetBandGeometry(&page_);
    first.AttachPageContext(&page_);
    // A page without a band area holds no line: no language can state it.
    if (page_.bandAreaWidth <= 0 || page_.bandAreaHeight <= 0) return 0;

    stage.width = page_.bandAreaWidth;
    if (page_.banded == 0) {
        setup.banded = 0;
        stage.lines = page_.bandAreaHeight;
    } else {
        setup.banded = 1;
        stage.lines = page_.bandHeight;
    }

    stage.stageParam = 0;
    switch (emulationId_) {
        case 2: case 6: case 7: {
            const int64_t bandBytes = int64_t{page_.bandHeight} * page_.bytesPerLine;
            stage.stageParam = ClampTo32(bandBytes + (bandBytes >> 1));
            break;
        }
        case 40: case 41: case 42: case 43:
            stage.stageParam = ClampTo32(FilterPCL6::BandCapacity(page_));
            break;
        case kEmulationPdf:
            // A page whose end the written-back capacity could not take,
            // should its bands stop early, does not start.
            if (FilterPDF::EndPageCapacity(page_) > endPageCapacity_) return 0;
            stage.stageParam = ClampTo32(FilterPDF::BandCapacity(page_));
            stage.runAlways = 1;
            endJobReserve_ = ClampTo32(int64_t{endJobReserve_} + kPdfPageReserve);
            break;
        case kEmulationPclm: {
            if (FilterPCLm::EndPageCapacity(page_) > endPageCapacity_) return 0;
            // Every strip, the last partial one too, and the page's own
            // table entries and kid reference.
            const int64_t bands = BandsOf(page_.bandAreaHeight, stage.lines);
            endJobReserve_ =
                ClampTo32(int64_t{endJobReserve_} + kPclmPageReserve + kPclmBandReserve * bands);
            stage.stageParam =
                ClampTo32(std::max(kPclmBandStageParam * bands, FilterPCLm::BandCapacity(page_)));
            stage.runAlways = 1;
            break;
        }
        case kEmulationPwg:
            // As for the documents: a page whose end, should no band come,
            // would need more than start job wrote back does not start.
            if (FilterPWG::BlankPageBytes(page_) > endPageCapacity_) return 0;
            stage.runAlways = 1;
            stage.stageParam = ClampTo32(FilterPWG::BandCapacity(page_));
            break;
        case kEmulationRawBitmap:
            if (BitmapBlankPageBytes(page_) > endPageCapacity_) return 0;
            stage.stageParam = ClampTo32(BitmapBandCapacity(page_));
            break;
        case kEmulationOrbxPacket:
            if (FilterORBXPacket::EndPageBytes(page_.packetCapacity, page_.outputPlanes, page_.bandAreaWidth) >
                endPageCapacity_) {
                return 0;
            }
            stage.stageParam =
                ClampTo32((int64_t{page_.packetCapacity} + 128) * page_.outputPlanes);
            break;
        default:
            break;
    }

    // Every filter writes its page start from the start of the buffer.
    bool lost = false;
    for (size_t i = 0; i < filters_.size(); ++i) {
        Begin(static_cast<int32_t>(i), buffer);
        filters_[i]->StartPage(&page_);
        lost = lost || filters_[i]->Failed();
    }
    if (lost) return 0;
    std::copy(pageFlags_.begin(), pageFlags_.end(), setup.pageFlags);
    // The band area in the page's band lines; the band engine restates it
    // at the driver's resolution.
    setup.bandAreaLines = ClampTo32(first.BandAreaLines(page_));
    pageStarted_ = Finish(0, buffer) == 1;
    return pageStarted_ ? 1 : 0;
}

int32_t CPrintFormat::WriteBand(const OutputBandRecord& band, JobOutputBuffer& buffer,
                                const ConversionOptions* options, const StageDescriptor& stage) {
    if (!HasCapacity(buffer, stage.bufferSize) || !pageStarted_ || filters_.empty()) return 0;
    if (band.filterIndex < 0 || band.filterIndex >= FilterCount()) return 0;
    // A band the stages before did not bring into the page's format (a
    // stage without a converter passes the driver's band on) would be
    // written as if it were.
    if (band.format != stage.inputFormat) return 0;
    if (band.width < 0 || band.lines < 0 || band.bytesPerLine < 0 || band.bufferSize < 0 ||
        stage.bitsPerPixel < 0 || stage.planes < 0) {
        return 0;
    }
    const int64_t rowBytes = std::max<int64_t>(
        (int64_t{band.width} * stage.bitsPerPixel + 7) / 8, band.bytesPerLine);
    if (rowBytes > std::numeric_limits<int32_t>::max()) return 0;

    uint8_t planeMask = 7;
    if (band.lineTags != nullptr) {
        planeMask = 0;
        for (int32_t line = 0; line < band.lines; ++line) planeMask |= band.lineTags[line];
    }

    BandBlock block;
    ResetBandBlock(block);
    block.data = band.data;
    block.dataSize = band.data != nullptr ? static_cast<size_t>(band.bufferSize) : 0;
    block.width = band.width;
    block.lines = band.lines;
    block.rowBytes = static_cast<int32_t>(rowBytes);
    block.bitsPerPixel = stage.bitsPerPixel;
    block.bandNumber = band.bandNumber;
    block.planeGap = 0;
    block.format = band.format;
    block.planes = stage.planes;
    block.planeMask = planeMask;
    block.firstDeviceLine = band.firstDeviceLine;

    if (emulationId_ == kEmulationContoneSpeed) {
        block.contentHint = 2;
    } else if (emulationId_ == kEmulationContoneByContent) {
        if (options != nullptr && options->docType == 1) {
            block.contentHint = ClassifyBand(band, planeMask) != 0 ? 2 : 0;
        } else if (planeMask != 1) {
            block.contentHint = ClassifyBand(band, planeMask);
        }
    } else if (emulationId_ == kEmulationOrbxLevels && band.side != nullptr && planeMask != 1) {
        uint8_t cells[4];
        std::memcpy(cells, &band.side->cellValues, sizeof cells);
        block.bandBytes[3] = band.side->kSolid != 0 ? 0 : cells[0];
        block.bandBytes[0] = cells[1];
        block.bandBytes[1] = cells[2];
        block.bandBytes[2] = cells[3];
    }

    // A page of PWG raster or of a bitmap is one run of lines, and a page of
    // packets one coded image per plane, that the first filter counts and
    // closes: every filter's bands are written by it.
    const bool oneRunPerPage = emulationId_ == kEmulationPwg || emulationId_ == kEmulationRawBitmap ||
                               emulationId_ == kEmulationOrbxPacket;
    const int32_t index = oneRunPerPage ? 0 : static_cast<int32_t>(band.filterIndex);
    if (!FitBandToArea(page_, filters_[index]->BandAreaLines(page_), block)) return 0;
    Begin(index, buffer);
    filters_[index]->WriteBand(&page_, &block);
    return Finish(index, buffer);
}

int32_t CPrintFormat::EndPage(EndPageRecord& record, JobOutputBuffer& buffer) {
    if (!HasCapacity(buffer, kEndPageCapacity) || !pageStarted_ || filters_.empty()) return 0;
    Begin(0, buffer);
    ClosePage(record);
    record.endJobCapacity =
        (emulationId_ == kEmulationPdf || emulationId_ == kEmulationPclm)
            ? ClampTo32(int64_t{endJobReserve_} + openPageReserve_)
            : 0;
    return Finish(0, buffer);
}

void CPrintFormat::ClosePage(const EndPageRecord& record) {
    FilterAbstract& first = *filters_[0];
    std::copy_n(record.endOfPageBytes, 3, page_.endOfPageBytes.begin());
    page_.endOfPageBytes[3] = 0;
    page_.endOfPageValue = record.endOfPageValue;

    int64_t total = int64_t{first.GetPageDataBytes()} + first.GetPageOverheadBytes();
    std::array<int32_t, 4> coverage{};
    for (int32_t plane = 0; plane < page_.outputPlanes; ++plane) {
        for (size_t i = 1; i < filters_.size(); ++i) {
            int32_t a = 0;
            int32_t b = 0;
            filters_[i]->GetCoverage(plane, &a, &b, &coverage[plane]);
            first.AddCoverage(plane, a, b, coverage[plane]);
        }
        int32_t covered = 0;
        first.GetCoverage(plane, nullptr, nullptr, &covered);
        const int64_t remaining = int64_t{first.GetCoveredLines(&page_)} - covered;
        first.FinishCoverage(plane, &page_, ClampTo32(std::max<int64_t>(remaining, 0)));
    }
    // The page's bytes: every filter's once, whatever the planes.
    for (size_t i = 1; i < filters_.size(); ++i) total += filters_[i]->GetPageDataBytes();
    first.SetPageTotalBytes(ClampTo32(total));

    first.EndPage(&page_);
    // A page end that wrote nothing leaves the page open, for an end page
    // with a larger buffer or the job's end.
    pageStarted_ = first.Failed();
}

int32_t CPrintFormat::EndJob(JobOutputBuffer& buffer) {
    // A page the driver left open is ended first, as an end page without
    // end-of-page values would end it, so that the job closes a whole page.
    const int64_t pageEnd = pageStarted_ ? std::max(endPageCapacity_, kEndPageCapacity) : 0;
    if (!HasCapacity(buffer, pageEnd + std::max(kEndJobCapacity, endJobReserve_)) || !jobStarted_ ||
        filters_.empty()) {
        return 0;
    }
    Begin(0, buffer);
    if (pageStarted_) {
        EndPageRecord record{};
        std::fill_n(record.endOfPageBytes, 3, uint8_t{0xFF});
        record.endOfPageValue = 0xFFFF;
        ClosePage(record);
    }
    if (!filters_[0]->Failed()) filters_[0]->EndJob(&page_);
    const int32_t ended = Finish(0, buffer);
    if (ended == 1) {
        jobStarted_ = false;
        pageStarted_ = false;
    }
    return ended;
}

}  // namespace tvra
