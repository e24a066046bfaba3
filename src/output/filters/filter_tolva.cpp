/*
 * Writes a print job as PJL text around binary band records. StartJob sends the media settings and
 * enters the language, StartPage announces the page and creates its compressor, WriteBand adds at
 * most one record per band, and EndPage and EndJob close the page and the job. GetBandGeometry
 * settles the paper code, width and band height that StartPage and WriteBand read from the page
 * record, so it belongs before them. The compressor lives for one page, while the buffer for
 * inverted bands is kept and grows as needed.
 */
#include "output/filters/filter_tolva.h"

#include <cstring>
#include <new>
#include <string>

#include "output/compress/blank_band.h"
#include "output/compress/compression_scheme.h"
#include "output/page_record.h"
#include "platform/byte_order.h"

namespace tvra {
namespace {

constexpr char kUniversalExit[] = "\x1B%-12345X";
constexpr int32_t kPaperLegal = 5;
constexpr int32_t kPaperCustom = 256;
constexpr size_t kBandRecordHead = 12;

struct CodeName {
    int32_t code;
    const char* name;
};

const char* NameOf(const CodeName* table, size_t count, int32_t code, const char* otherwise) {
    for (size_t i = 0; i < count; ++i) {
        if (table[i].code == code) return table[i].name;
    }
    return otherwise;
}

// Takes the count from the array's type, so a table can gain rows without a change at its callers.
template <size_t N>
const char* NameOf(const CodeName (&table)[N], int32_t code, const char* otherwise) {
    return NameOf(table, N, code, otherwise);
}

constexpr CodeName kPaperTypes[] = {
    {1, "NORMAL"}, {2, "BOND"},  {3, "OHP"},      {4, "CARD"},   {5, "LABEL"}, {6, "USED"},
    {7, "COLOR"},  {8, "ENV"},   {9, "RECYCLED"}, {10, "THICK"}, {11, "THIN"}, {14, "COTTON"},
};

// Each name ends in a space because StartPage puts the source name straight after it: paper 9 from
// source 1 reads "A4 FIRST".
constexpr CodeName kPaperNames[] = {
    {5, "LEGAL "}, {9, "A4 "},  {7, "EXECUTIVE "}, {20, "COM10 "}, {37, "MONARCH "},
    {28, "C5 "},   {27, "DL "}, {13, "JISB5 "},    {34, "B5 "},    {11, "A5 "},
    {70, "A6 "},   {31, "C6 "}, {14, "FOLIO "},
};

constexpr CodeName kSources[] = {{1, "FIRST"}, {2, "SECOND"}, {4, "MANUAL"}, {6, "MPENV"}};

// Bytes of the printable line by paper code; custom paper prints as legal.
int32_t PaperLineBytes(int32_t code) {
    // Legal has no case of its own and takes the default, as does any code not listed.
    switch (code) {
        case 7: return 520;
        case 9: return 596;
        case 11: return 420;
        case 13: return 516;
        case 20:
        case 70: return 288;
        case 27: return 300;
        case 28: return 456;
        case 31: return 320;
        case 34: return 496;
        case 37: return 268;
        default: return 616;
    }
}

}  // namespace

int32_t FilterTOLVA::MapCompressionCode(int32_t scheme) {
    switch (scheme) {
        // WriteBand returns before writing a blank band, so its records do not carry this code.
        case kSchemeBlank: return 255;
        case kSchemeBitRunInverted:
        case kSchemeBitRun: return 4;
        case kSchemePackBitsExt: return 6;
        case kSchemePackBitsLine: return 3;
        default: return 0;
    }
}

int32_t FilterTOLVA::GetPaperWidth(int32_t* paperCode, int32_t xDpi, int32_t* width, int32_t*) {
    const int32_t bytes = PaperLineBytes(*paperCode);
    // The caller's code changes too, so that StartPage later names the page LEGAL; 256 is not in
    // kPaperNames and would come out as LETTER.
    if (*paperCode == kPaperCustom) *paperCode = kPaperLegal;
    // At 300 dpi half the bytes, rounded up to a multiple of 4.
    *width = xDpi == 300 ? 32 * ((bytes / 2 + 3) / 4) : 8 * bytes;
    return 1;
}

void FilterTOLVA::GetBandGeometry(PageRecord* page) {
    if (page == nullptr) return;
    int32_t width = 0;
    GetPaperWidth(&page->paperCode, page->xDpi, &width, nullptr);
    page->bandAreaWidth = width;
    page->bytesPerLine = (width + 7) / 8;
    page->banded = 1;
    // The height follows yDpi while the width above follows xDpi, so the two can differ in
    // resolution.
    page->bandHeight = page->yDpi == 300 ? 256 : 128;
}

void FilterTOLVA::WriteText(const char* text) { Write(text, std::strlen(text)); }

bool FilterTOLVA::StartJob(int32_t, int32_t, const JobHeaderInfo* info) {
    const JobHeaderInfo none{};
    const JobHeaderInfo& job = info != nullptr ? *info : none;
    WriteText(kUniversalExit);
    const std::string paper =
        std::string("@PJL SET PAPERTYPE = ") + NameOf(kPaperTypes, job.paperType, "OFF") + "\r\n";
    WriteText(paper.c_str());
    // Values other than 1 and 2 send no line, which leaves the printer's own setting alone.
    if (job.tonerSave == 1) WriteText("@PJL SET TONERSAVE = OFF\r\n");
    if (job.tonerSave == 2) WriteText("@PJL SET TONERSAVE = ON\r\n");
    static constexpr CodeName kDensities[] = {{0, "3"}, {1, "1"}, {2, "5"}};
    // The null fallback marks a density outside the table, for which no line is sent.
    if (const char* density = NameOf(kDensities, job.density, nullptr)) {
        WriteText(("@PJL SET DENSITY = " + std::string(density) + "\r\n").c_str());
    }
    WriteText("@PJL ENTER LANGUAGE = TOLVA\r\n");
    WriteText("$PJL JOB START\r\n");
    return true;
}

bool FilterTOLVA::StartPage(PageRecord* page) {
    compressor_.reset();
    if (page == nullptr) return false;
    WriteText(("$PJL RESOLUTION = " + std::to_string(page->xDpi) + "\r\n").c_str());
    WriteText(("$PJL COPIES = " + std::to_string(page->copies) + "\r\n").c_str());
    const std::string line = std::string("$PJL PAGE ") + NameOf(kPaperNames, page->paperCode, "LETTER ") +
                             NameOf(kSources, page->mediaSource, "AUTO") + "\r\n";
    WriteText(line.c_str());
    WriteText("$PJL BITMAP START\r\n");
    compressor_ = BufferedCompressor::Create(scheme_, 1);
    // A missing compressor does not fail the page here; WriteBand reports it at the first band
    // that has something to code.
    if (compressor_ != nullptr) compressor_->Init(page->bandAreaWidth, page->bandAreaHeight, 0);
    return true;
}

bool FilterTOLVA::WriteBand(PageRecord* page, BandBlock* block) {
    if (page == nullptr || block == nullptr) return false;
    const int64_t n = block->PlaneBytes();
    if (n <= 0) return true;
    if (static_cast<int64_t>(block->Plane(0).size()) != n) {
        ReportFailure();  // the band's buffer does not hold the band
        return false;
    }
    if (block->width > 0xFFFF || block->lines > 0xFFFF || block->bandNumber < 0 || block->bandNumber > 0xFFFF) {
        ReportFailure();  // more than the record's 16-bit fields can state
        return false;
    }
    const size_t bytes = static_cast<size_t>(n);
    // Tested before the compressor is needed, so blank bands pass even on a page without one. The
    // record's band number lets later bands keep their place.
    if (IsBlankBand({block->data, bytes})) return true;
    if (compressor_ == nullptr || page->bandHeight <= 0) {
        ReportFailure();
        return false;
    }
    // The buffer only grows, so most bands reuse it. After a failed allocation the capacity is 0,
    // and the next band tries again instead of writing through null.
    if (bytes > invertedCapacity_) {
        inverted_.reset(new (std::nothrow) uint8_t[bytes]);
        invertedCapacity_ = inverted_ != nullptr ? bytes : 0;
        if (inverted_ == nullptr) {
            ReportFailure();
            return false;
        }
    }
    // Dots become 1 bits.
    uint8_t* const band = inverted_.get();
    // Subtracting from 255 flips each bit: 0xF0 becomes 0x0F.
    for (size_t i = 0; i < bytes; ++i) band[i] = static_cast<uint8_t>(255 - block->data[i]);

    compressor_->SetParam(kParamBandNumber, block->bandNumber);
    // Rounds up so that a partial last band counts: 6600 lines in bands of 128 give 52. The 64-bit
    // sum cannot overflow.
    compressor_->SetParam(kParamBandCount,
                          static_cast<int32_t>((int64_t{page->bandAreaHeight} + page->bandHeight - 1) /
                                               page->bandHeight));
    compressor_->SetParam(kParamResolution, page->xDpi);
    compressor_->SetParam(kParamPreferLzw, block->planeMask == 1 ? 1 : 0);
    int32_t scheme = compressor_->Compress(band, block->width, block->lines, block->rowBytes);
    // A negative size is held at 0 here, as the cast would make it huge; the check below then
    // replaces the data.
    std::span<const uint8_t> data{compressor_->GetOutput(),
                                  static_cast<size_t>(std::max(compressor_->GetSize(), 0))};
    if (scheme == kSchemeBlank) return true;
    if (scheme == kCompressFailed || compressor_->GetSize() < 0) {
        // No buffer for the coder, or a coder that gave up: the band goes
        // out as it is.
        scheme = kSchemeUncompressed;
        // Sends the inverted copy, not the block's data, so dots are 1 bits in uncompressed
        // records too.
        data = {band, bytes};
    }
    uint8_t head[kBandRecordHead] = {};
    // The length counts the 8 head bytes after this field plus the data: 100 data bytes state 108,
    // and the record takes 112. Byte 7 stays zero.
    StoreBe32(head, static_cast<uint32_t>(data.size() + 8));
    StoreBe16(head + 4, static_cast<uint32_t>(block->bandNumber));
    head[6] = static_cast<uint8_t>(MapCompressionCode(scheme));
    StoreBe16(head + 8, static_cast<uint32_t>(block->lines));
    StoreBe16(head + 10, static_cast<uint32_t>(block->width));
    Write(head, sizeof head);
    Write(data);
    return true;
}

bool FilterTOLVA::EndPage(PageRecord*) {
    compressor_.reset();
    WriteText("$PJL PRINT 4\r\n");
    return true;
}

bool FilterTOLVA::EndJob(PageRecord*) {
    // Ends with the same exit sequence that opened the job, which leaves the TOLVA language.
    WriteText("$PJL EOJ\r\n$PJL SYNC\r\n$PJL RELEASE 0 2047\r\n$PJL GARBAGE\r\n\x1B%-12345X\r\n");
    return true;
}

}  // namespace tvra
