/*
 * Writes a job as PJL lines followed by a PCL XL stream, and picks the settings of each PCL XL
 * emulation. StartJob opens the session and data source, WriteOverlay can then store a stream for
 * the pages to run, StartPage and EndPage frame each page, and EndJob closes what StartJob opened.
 * The bytes go through writer_, whose callback ToOutput passes them to the base's Write.
 * GetBandGeometry has to run before StartPage, which takes the seed row's size from bytesPerLine
 * and the colour space from outputFormat.
 */
#include "output/filters/filter_pcl6.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "output/contone_formats.h"
#include "output/page_record.h"
#include "output/print_format.h"

namespace tvra {
namespace {

constexpr std::string_view kUniversalExit = "\x1b%-12345X";
constexpr std::string_view kPageBitmapLine = "@PJL SET PAGEBITMAP = ON\r\n";
constexpr std::string_view kUserColourLine = "@PJL SET RGBCOLOR=USERDEFINED\r\n";
constexpr std::string_view kEnterLanguageLine = "@PJL ENTER LANGUAGE = PCLXL\r\n";
constexpr std::string_view kCommentWord = "Comment ";
constexpr int32_t kBandHeight = 128;
constexpr int32_t kLongestJobComments = 341;
constexpr int32_t kSessionBytes = 16 + 9;  // BeginSession, OpenDataSource
// What WriteOverlay adds besides the stream header and the overlay's own
// bytes: BeginStream, two ReadStream with their data heads, EndStream.
constexpr int32_t kOverlayFramingBytes = 14 + 2 * (8 + 5) + 1;

// Pairs of Windows paper code and PCL XL media size, such as 9 (A4) to 2. A code without a pair
// makes StartPage send a custom size, unless the page names its size.
constexpr std::array<std::pair<int32_t, int32_t>, 25> kMediaSizes{{
    {1, 0},   {3, 4},   {5, 1},   {6, 25},  {7, 3},   {8, 5},   {9, 2},   {11, 16}, {12, 10},
    {13, 11}, {20, 6},  {27, 9},  {28, 8},  {30, 46}, {31, 23}, {34, 12}, {37, 7},  {52, 43},
    {53, 42}, {54, 41}, {55, 44}, {56, 45}, {58, 14}, {59, 26}, {70, 17},
}};

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A page text of up to 32 bytes, not necessarily terminated.
std::span<const uint8_t> PageText(const std::array<char, 32>& text) {
    const auto end = std::find(text.begin(), text.end(), '\0');
    return {reinterpret_cast<const uint8_t*>(text.data()),
            static_cast<size_t>(end - text.begin())};
}

// Saturates instead of wrapping: negative values become 0 and values above the 32-bit maximum
// become that maximum, so callers can compute in 64 bits.
int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// The stream header line, as the job and the overlay stream state it.
std::string StreamHeaderLine(std::string_view blanks) {
    std::string line(kPcl6StreamHeader);
    line += kCommentWord;
    line += kPcl6Notice;
    line += blanks;
    line += '\n';
    return line;
}

}  // namespace

FilterPCL6::FilterPCL6(bool pageBitmap, Pcl6Compression compression)
    : pageBitmap_(pageBitmap), compression_(compression), writer_(&FilterPCL6::ToOutput, this) {}

void FilterPCL6::ToOutput(void* context, const uint8_t* data, size_t length) {
    static_cast<FilterPCL6*>(context)->Write(data, length);
}

void FilterPCL6::GetBandGeometry(PageRecord* page) {
    if (page == nullptr) return;
    // The page is printed from the bands this filter is handed: their
    // format, not the one the driver named for the conversion's output,
    // gives the colour space and the bytes of a line.
    if (IsContoneFormat(page->bandFormat)) {
        page->outputFormat = page->bandFormat;
        page->outputBitsPerPixel = GetBitsPerPixel(page->bandFormat);
    }
    // Lines are padded to 4 bytes and the widths then grow to fill them: 4961 pixels of 8 bits are
    // 39688 bits, rounded up to 1241 words or 4964 bytes, so the width becomes 4964. At 24 bits
    // the line has 14884 bytes and the width stays 4961, as a part of a pixel is dropped.
    const int64_t bits = page->outputBitsPerPixel;
    page->bytesPerLine = Clamp32((int64_t{page->bandAreaWidth} * bits + 31) / 32 * 4);
    page->banded = 1;
    page->bandHeight = kBandHeight;
    if (bits > 0) {
        page->bandAreaWidth = Clamp32(int64_t{page->bytesPerLine} * 8 / bits);
        page->printableWidth = Clamp32((int64_t{page->printableWidth} * bits + 31) / 32 * 4 * 8 / bits);
    }
}

bool FilterPCL6::StartJob(int32_t xDpi, int32_t yDpi, const JobHeaderInfo* info) {
    writer_.Raw(kUniversalExit);
    // Sums the text this filter adds itself, leaving out the driver's blocks. The overlay's
    // framing and header are reserved whether or not an overlay follows. Optional lines are added
    // as they are written, before the comments are measured.
    size_t fixedBytes = kUniversalExit.size() + kEnterLanguageLine.size() +
                        StreamHeaderLine("  ").size() + kSessionBytes +
                        kOverlayFramingBytes + StreamHeaderLine(" ").size();
    if (pageBitmap_) {
        writer_.Raw(kPageBitmapLine);
        fixedBytes += kPageBitmapLine.size();
    }
    if (info != nullptr) {
        if (info->pjlBlock1 != nullptr && info->pjlBlock1Size > 0) {
            writer_.Raw({info->pjlBlock1, static_cast<size_t>(info->pjlBlock1Size)});
        }
        if (info->pjlBlock2 != nullptr && info->pjlBlock2Size > 0) {
            writer_.Raw(kUserColourLine);
            writer_.Raw({info->pjlBlock2, static_cast<size_t>(info->pjlBlock2Size)});
            fixedBytes += kUserColourLine.size();
        }
        // The start of a job may take 512 bytes besides the driver's blocks
        // and overlay: the comments go only when they fit in what is left.
        const int32_t length = info->commentsLength;
        // Comments go whole or not at all: with a capacity of 512 and a fixed sum of 300, 212
        // bytes still go and 213 do not.
        if (info->comments != nullptr && length > 0 && length <= kLongestJobComments &&
            fixedBytes + static_cast<size_t>(length) <= static_cast<size_t>(kStartJobCapacity)) {
            writer_.Raw({info->comments, static_cast<size_t>(length)});
        }
    }
    writer_.Raw(kEnterLanguageLine);
    writer_.Raw(StreamHeaderLine("  "));
    writer_.BeginSession(static_cast<uint32_t>(xDpi), static_cast<uint32_t>(yDpi));
    writer_.OpenDataSource();
    return true;
}

bool FilterPCL6::WriteOverlay(const uint8_t* data, int32_t size) {
    if (data == nullptr || size <= 0) return false;
    const std::string header = StreamHeaderLine(" ");
    // Stored under the name that StartPage runs with ExecStream. Each ReadStream states the exact
    // length of the data after it. kOverlayFramingBytes counts these operators, so a change here
    // must be made there too.
    writer_.BeginStream(pclxl::kOverlayStreamName);
    writer_.ReadStream(static_cast<uint32_t>(header.size()));
    writer_.EmbeddedData(Bytes(header));
    writer_.ReadStream(static_cast<uint32_t>(size));
    writer_.EmbeddedData({data, static_cast<size_t>(size)});
    writer_.EndStream();
    return true;
}

// Changes *code only when a pair matches; an index counts as a PCL XL media size already and stays
// as it is.
bool FilterPCL6::MapPaperCode(int32_t isIndex, int32_t* code) {
    if (code == nullptr) return false;
    if (isIndex != 0) return true;
    for (const auto& [windows, mediaSize] : kMediaSizes) {
        if (windows == *code) {
            *code = mediaSize;
            return true;
        }
    }
    return false;
}

// Several sources share a value (2, 262 and 266 all give 5), so the mapping cannot be turned back.
// Unlisted sources give 1, automatic selection in PCL XL.
int32_t FilterPCL6::MapMediaSource(int32_t isIndex, int32_t source) {
    if (isIndex != 0) return source;
    switch (source) {
        case 1: return 4;
        case 2: return 5;
        case 4: return 2;
        case 6: return 3;
        case 257: return 7;
        case 258: return 8;
        case 259: return 9;
        case 260: case 261: return 3;
        case 262: return 5;
        case 263: return 7;
        case 264: return 8;
        case 265: return 9;
        case 266: return 5;
        case 267: return 7;
        case 268: return 8;
        case 269: return 9;
        default: return 1;
    }
}

bool FilterPCL6::StartPage(PageRecord* page) {
    hasSeedRow_ = false;
    if (page == nullptr) return false;
    // The custom size divides by the resolutions.
    if (page->xDpi <= 0 || page->yDpi <= 0) {
        ReportFailure();
        return false;
    }
    using namespace pclxl;
    // In PCL XL a value precedes its attribute and the attributes precede their operator, so what
    // is written from here on belongs to the BeginPage below. Duplex mode 1 reads passThrough[0]
    // and mode 2 passThrough[1]; any value there but 0 or 1 leaves the attribute out.
    const int32_t side = page->passThrough[0];
    const int32_t sideChoice = page->passThrough[1];
    if (page->duplexMode == 0) {
        writer_.UByte(0);
        writer_.Attribute(kSimplexPageMode);
    } else if (page->duplexMode == 1 && (side == 0 || side == 1)) {
        writer_.UByte(static_cast<uint32_t>(side));
        writer_.Attribute(kDuplexPageMode);
    } else if (page->duplexMode == 2 && (sideChoice == 0 || sideChoice == 1)) {
        writer_.UByte(static_cast<uint32_t>(sideChoice));
        writer_.Attribute(kDuplexPageSide);
    }
    const std::span<const uint8_t> mediaType = PageText(page->mediaTypeName);
    if (!mediaType.empty()) {
        writer_.UByteArray(mediaType);
        writer_.Attribute(kMediaType);
    }
    const uint32_t source =
        static_cast<uint32_t>(MapMediaSource(page->paperCodeIsIndex, page->mediaSource));
    const std::span<const uint8_t> mediaSize = PageText(page->mediaSizeName);
    int32_t paper = page->paperCode;
    // A size name wins over the paper code, which is mapped only when there is no name. When the
    // mapping fails the custom size is sent: 2480 dots at 300 dpi give 2480 x 254 / 300 = 2099,
    // the fraction dropped.
    if (!mediaSize.empty() || !MapPaperCode(page->paperCodeIsIndex, &paper)) {
        if (!mediaSize.empty()) {
            writer_.UByteArray(mediaSize);
            writer_.Attribute(kMediaSize);
        } else {
            // Tenths of a millimetre.
            writer_.UInt16Xy(static_cast<uint32_t>(int64_t{page->pageWidth} * 254 / page->xDpi),
                             static_cast<uint32_t>(int64_t{page->pageHeight} * 254 / page->yDpi));
            writer_.Attribute(kCustomMediaSize);
            writer_.UByte(2);
            writer_.Attribute(kCustomMediaSizeUnits);
        }
        writer_.UByte(0);
        writer_.Attribute(kOrientation);
        writer_.UByte(source);
        writer_.Attribute(kMediaSource);
        writer_.Operator(kBeginPage);
    } else {
        writer_.BeginPage(static_cast<uint32_t>(paper), source);
    }
    writer_.SetPageOrigin(page->leftMargin, page->topMargin);
    writer_.SetPageScale(1.0f, 1.0f);
    // PushGS and PopGS bring back the origin and scale set above, whatever the overlay does to the
    // graphics state.
    if (page->useOverlay != 0) {
        writer_.PushGS();
        writer_.ExecStream(kOverlayStreamName);
        writer_.PopGS();
    }
    writer_.SetROP();
    // Gray bands with an object plane are gray images as well.
    writer_.SetColorSpace(IsContoneGray(page->outputFormat) ? kGray : kRgb);
    // The seed row is one line of zeros. If memory runs out the page still starts, and hasSeedRow_
    // stays false to say that there is no row.
    if (page->bytesPerLine > 0) {
        try {
            seedRow_.assign(static_cast<size_t>(page->bytesPerLine), 0);
            hasSeedRow_ = true;
        } catch (const std::bad_alloc&) {
            seedRow_.clear();
        }
    }
    return true;
}

bool FilterPCL6::EndPage(PageRecord* page) {
    seedRow_.clear();
    seedRow_.shrink_to_fit();
    hasSeedRow_ = false;
    // Only the low 16 bits of the copy count are passed on, so 65537 becomes 1. Without a page
    // record one copy is asked for.
    writer_.EndPage(page != nullptr ? static_cast<uint32_t>(page->copies) & 0xFFFF : 1);
    return true;
}

bool FilterPCL6::EndJob(PageRecord*) {
    // Closes in the reverse order of StartJob; the exit sequence comes last because it leaves PCL
    // XL.
    writer_.CloseDataSource();
    writer_.EndSession();
    writer_.Raw(kUniversalExit);
    return true;
}

namespace {

struct Pcl6Settings {
    bool pageBitmap = false;
    Pcl6Compression compression = Pcl6Compression::kByFormat;
};

// Ties each emulation to its settings for the functions below. CreateFilter lists the same
// numbers: one added only here would go to the ORBX filter there, and one added only there would
// get null.
std::optional<Pcl6Settings> SettingsOf(int32_t emulationId) {
    switch (emulationId) {
        case 2: case 7: return Pcl6Settings{false, Pcl6Compression::kByFormat};
        case 6: return Pcl6Settings{false, Pcl6Compression::kDeltaRow};
        case 40: return Pcl6Settings{true, Pcl6Compression::kDeltaRow};
        case 41: return Pcl6Settings{true, Pcl6Compression::kJpegByHint};
        case 42: case 43: return Pcl6Settings{true, Pcl6Compression::kJpeg};
        default: return std::nullopt;
    }
}

}  // namespace

bool IsPcl6Emulation(int32_t emulationId) { return SettingsOf(emulationId).has_value(); }

std::optional<Pcl6Compression> Pcl6CompressionByFormat(int32_t format) {
    if (format == kGray8) return Pcl6Compression::kRunLength;
    if (format == kRgb24) return Pcl6Compression::kDeltaRow;
    return std::nullopt;
}

bool Pcl6CodesFormat(int32_t emulationId, int32_t format) {
    const std::optional<Pcl6Settings> settings = SettingsOf(emulationId);
    if (!settings || !IsContoneFormat(format)) return false;
    // A fixed compression takes every contone format, while kByFormat takes only those without an
    // object plane. So kRgb24Pe8 is refused for emulation 2 and accepted for 6.
    return settings->compression != Pcl6Compression::kByFormat ||
           Pcl6CompressionByFormat(format).has_value();
}

std::unique_ptr<FilterAbstract> CreatePcl6Filter(int32_t emulationId) {
    const std::optional<Pcl6Settings> settings = SettingsOf(emulationId);
    if (!settings) return nullptr;
    return std::unique_ptr<FilterAbstract>(
        new (std::nothrow) FilterPCL6(settings->pageBitmap, settings->compression));
}

}  // namespace tvra
