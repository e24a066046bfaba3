// The bands of a PCL XL page: one image per band, its data coded before
// anything of the image is written, so that a band that cannot be coded
// leaves no trace in the stream.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "output/compress/buffered_compressor.h"
#include "output/contone_formats.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/delta_row.h"
#include "output/compress/packbits_padded.h"
#include "output/filters/filter_pcl6.h"
#include "output/page_record.h"
#include "platform/byte_order.h"

namespace tvra {
namespace {

// A comment record of the object plane is a ubyte_array: 16-bit length.
constexpr size_t kLargestPlaneRecord = 65535;
// The 16-byte name, then the line count and the coded byte count as 32-bit words: 16 + 4 + 4.
constexpr size_t kPlaneDataHead = 24;
// The 16-byte name and five 32-bit words end at byte 36; the other 32 bytes are sent as zeros.
constexpr size_t kPlaneBeginBytes = 68;
constexpr size_t kPlaneNameBytes = 16;

bool IsWhite(std::span<const uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

// The name must fit in 16 bytes. The field is cleared first because callers pass uninitialised
// arrays and the name is copied without its terminator.
void PutName(uint8_t* at, const char* name) {
    std::memset(at, 0, kPlaneNameBytes);
    std::memcpy(at, name, std::strlen(name));
}

// One byte a pixel, rounded up to a multiple of four: a width of 1001 gives 1004.
int64_t PlaneRowBytes(const PageRecord& page) { return (int64_t{page.bandAreaWidth} + 3) / 4 * 4; }

// Operators and attributes of one image: cursor, BeginImage, ReadImage,
// the data head and EndImage.
constexpr int64_t kImageFramingBytes = 8 + 26 + 15 + 5 + 1;
// A Comment operator around its array: C8 C1 n n ... F8 81 47.
constexpr int64_t kCommentFramingBytes = 7;
// The JPEG coder's worst case per 8 x 8 block, and its headers.
constexpr int64_t kJpegBlockBytes = 416;
constexpr int64_t kJpegHeaderBytes = 4096;

}  // namespace

// Adds the framing, the largest of the three codings and the object plane. The plane is counted
// for every page, as nothing here tells whether the filter sends one. Negative page sizes count as
// zero.
int64_t FilterPCL6::BandCapacity(const PageRecord& page) {
    const int64_t lines = std::max(page.bandHeight, 0);
    const int64_t rowBytes = std::max(page.bytesPerLine, 0);
    const int64_t width = std::max(page.bandAreaWidth, 0);
    const int64_t bytes = lines * rowBytes;
    const int64_t components = page.outputBitsPerPixel > 8 ? 3 : 1;
    // Partial blocks count as whole ones. An RGB band of 4960 x 128 has 620 x 16 blocks of three
    // components: 416 * 3 * 620 * 16 + 4096 = 12384256 bytes.
    const int64_t jpeg =
        kJpegBlockBytes * components * ((width + 7) / 8) * ((lines + 7) / 8) + kJpegHeaderBytes;
    const int64_t rows = std::max({DeltaRowBound(bytes, static_cast<int32_t>(rowBytes)),
                                   PackBitsPaddedBound(bytes), jpeg});
    // The object plane: begin and end records, and at worst one data
    // record a line.
    const int64_t planeRow = PlaneRowBytes(page);
    const int64_t plane = DeltaRowBound(lines * planeRow, static_cast<int32_t>(planeRow)) +
                          kPlaneBeginBytes + kPlaneNameBytes + 2 * kCommentFramingBytes +
                          lines * (kPlaneDataHead + kCommentFramingBytes);
    return kImageFramingBytes + rows + plane;
}

// Buffers grow and keep their size from band to band, so one may be larger than asked for and hold
// bytes of an earlier band. The limit lets sizes and capacities be passed to the coders as
// int32_t.
bool FilterPCL6::Grow(std::vector<uint8_t>& buffer, int64_t size) {
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) return false;
    if (buffer.size() >= static_cast<size_t>(size)) return true;
    try {
        buffer.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Fills the placement only on success. The 64-bit arithmetic lets the range checks come after the
// products.
bool FilterPCL6::PlaceBand(const PageRecord& page, const BandBlock& block,
                           BandPlacement& placement) const {
    // The scale from raster to device lines needs a band area.
    if (page.bandAreaHeight <= 0) return false;
    // Whole device lines per raster line, the remainder dropped: 6600 / 3300 gives 2. A printable
    // height below the band area gives 0 and is refused.
    const int64_t scale = page.printableHeight / page.bandAreaHeight;
    if (scale < 1) return false;
    // The band's first line and the clip are raster lines; the image is
    // placed and sized in device lines.
    const int64_t first = block.firstDeviceLine;
    const int64_t lines = std::min<int64_t>(block.lines, int64_t{page.bandAreaHeight} - first);
    const int64_t y = scale * first;
    if (first < 0 || lines <= 0 || y > std::numeric_limits<int16_t>::max() ||
        scale * lines > 0xFFFF) {
        return false;
    }
    placement.y = static_cast<int32_t>(y);
    placement.lines = static_cast<int32_t>(lines);
    placement.scale = static_cast<int32_t>(scale);
    return true;
}

// Leaves the band in rows_, where both CodeRows and CodeJpeg read it. The pixels of a line must
// fit in the page's line and in the driver's own, so no copy runs into the next row.
bool FilterPCL6::StageRows(const PageRecord& page, const BandBlock& block, int32_t lines) {
    // The printer reads lines of the page's padded length, the fill coded
    // as zeros, whatever the length of the driver's lines.
    const int64_t pixelBytes = int64_t{block.bitsPerPixel} * block.width / 8;
    const int64_t rowBytes = page.bytesPerLine;
    if (pixelBytes <= 0 || pixelBytes > rowBytes || pixelBytes > block.rowBytes ||
        !Grow(rows_, rowBytes * lines)) {
        return false;
    }
    for (int32_t line = 0; line < lines; ++line) {
        uint8_t* row = rows_.data() + line * rowBytes;
        std::memcpy(row, block.data + int64_t{line} * block.rowBytes, static_cast<size_t>(pixelBytes));
        // rows_ is reused, so without this the fill would carry bytes of an earlier band. With
        // 3003 pixel bytes and a page line of 3004, one byte is cleared.
        std::memset(row + pixelBytes, 0, static_cast<size_t>(rowBytes - pixelBytes));
    }
    return true;
}

// Codes what StageRows left in rows_. The result is a view of compressionBuffer_, valid until the
// next band is coded. Delta row starts from seedRow_, which the caller must have cleared.
bool FilterPCL6::CodeRows(const PageRecord& page, int32_t lines, bool deltaRow,
                          std::span<const uint8_t>& coded) {
    const int32_t rowBytes = page.bytesPerLine;
    const int64_t bytes = int64_t{lines} * rowBytes;
    const int64_t bound = deltaRow ? DeltaRowBound(bytes, rowBytes) : PackBitsPaddedBound(bytes);
    // At least twice the raw size is asked for, so once this succeeds the raw byte count fits
    // int32_t as well.
    if (!Grow(compressionBuffer_, std::max(bound, 2 * bytes))) return false;
    const int32_t capacity = static_cast<int32_t>(compressionBuffer_.size());
    const int32_t size =
        deltaRow ? CompressDeltaRow(compressionBuffer_.data(), capacity, static_cast<int32_t>(bytes),
                                    rows_.data(), rowBytes, seedRow_.data())
                 : CompressPackBitsPadded(rows_.data(), static_cast<int32_t>(bytes),
                                          compressionBuffer_.data(), capacity);
    if (size < 0) return false;
    coded = {compressionBuffer_.data(), static_cast<size_t>(size)};
    return true;
}

// Sets up a new coder for each band and reads the rows staged in rows_. An empty result counts as
// a failure, like a refused one.
bool FilterPCL6::CodeJpeg(const PageRecord& page, const BandBlock& block, int32_t lines,
                          std::span<const uint8_t>& coded) {
    std::unique_ptr<BufferedCompressor> jpeg =
        BufferedCompressor::Create(kSchemeJPEG, page.outputBitsPerPixel);
    if (jpeg == nullptr || page.bandHeight <= 0) return false;
    jpeg->SetParam(kParamBandHeight, page.bandHeight);
    jpeg->Init(page.bandAreaWidth, page.bandAreaHeight, 0);
    jpeg->SetParam(kParamJpegQuality, block.contentHint);
    jpeg->SetParam(kParamBandNumber, block.bandNumber);
    // Rounded up, so a short last band counts: 3300 lines in bands of 128 make 26, the last with
    // 100 lines. The check of bandHeight above keeps the divisor positive.
    jpeg->SetParam(kParamBandCount,
                   static_cast<int32_t>((int64_t{page.bandAreaHeight} + page.bandHeight - 1) /
                                        page.bandHeight));
    jpeg->SetParam(kParamResolution, page.xDpi);
    jpeg->SetParam(5, block.planeMask == 1 ? 1 : 0);
    jpeg->SetParam(6, 1);
    if (jpeg->Compress(rows_.data(), block.width, lines, page.bytesPerLine) == kCompressFailed) {
        return false;
    }
    const uint8_t* output = jpeg->GetOutput();
    const int32_t size = jpeg->GetSize();
    if (output == nullptr || size <= 0) return false;
    try {
        // The coder is destroyed on return, while the caller writes the data later, so the bytes
        // are copied into a member.
        jpegData_.assign(output, output + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    coded = jpegData_;
    return true;
}

// Settles the configured coding for this band alone; compression_ stays as it is, so with
// kJpegByHint one page can mix JPEG and delta-row bands.
bool FilterPCL6::CodeImage(const PageRecord& page, const BandBlock& block, int32_t lines,
                           std::span<const uint8_t>& coded, uint8_t& method) {
    Pcl6Compression compression = compression_;
    if (compression == Pcl6Compression::kByFormat) {
        const std::optional<Pcl6Compression> byFormat = Pcl6CompressionByFormat(block.format);
        if (!byFormat) return false;
        compression = *byFormat;
    } else if (compression == Pcl6Compression::kJpegByHint) {
        compression = block.contentHint != 0 ? Pcl6Compression::kJpeg : Pcl6Compression::kDeltaRow;
    }
    // An image's first delta row is coded against a line of zeros. CodeObjectPlane may just have
    // used the same seed row, so it is cleared here again.
    std::fill(seedRow_.begin(), seedRow_.end(), 0);
    switch (compression) {
        case Pcl6Compression::kDeltaRow:
            method = pclxl::kCompressDeltaRow;
            return CodeRows(page, lines, true, coded);
        case Pcl6Compression::kRunLength:
            method = pclxl::kCompressRunLength;
            return CodeRows(page, lines, false, coded);
        case Pcl6Compression::kJpeg:
            method = pclxl::kCompressJpeg;
            return CodeJpeg(page, block, lines, coded);
        default:
            return false;
    }
}

// Codes the plane line by line into one run of bytes in planeBuffer_ and notes in planeChunks_
// where to cut it into records. WriteObjectPlane sends them later, so a failure here leaves the
// stream untouched.
bool FilterPCL6::CodeObjectPlane(const PageRecord& page, const BandBlock& block) {
    planeChunks_.clear();
    const int64_t width = page.bandAreaWidth;
    const int64_t rowBytes = PlaneRowBytes(page);
    const std::span<const uint8_t> plane = block.Plane(1);
    // The seed row has the length of the page's image lines and is borrowed here, so a plane line
    // must fit in it. The plane's own lines are packed, `width` bytes apart.
    if (width <= 0 || rowBytes > static_cast<int64_t>(seedRow_.size()) ||
        static_cast<int64_t>(plane.size()) < width * block.lines || !Grow(planeLine_, rowBytes) ||
        !Grow(planeBuffer_, DeltaRowBound(rowBytes * block.lines, static_cast<int32_t>(rowBytes)))) {
        return false;
    }
    // Each copy below overwrites only `width` bytes, so the fill at the end of the line stays zero
    // throughout.
    std::fill(planeLine_.begin(), planeLine_.end(), 0);
    std::fill(seedRow_.begin(), seedRow_.end(), 0);
    PlaneChunk chunk;
    size_t used = 0;
    try {
        for (int32_t line = 0; line < block.lines; ++line) {
            std::memcpy(planeLine_.data(), plane.data() + line * width, static_cast<size_t>(width));
            const int32_t size = CompressDeltaRow(
                planeBuffer_.data() + used, static_cast<int32_t>(planeBuffer_.size() - used),
                static_cast<int32_t>(rowBytes), planeLine_.data(), static_cast<int32_t>(rowBytes),
                seedRow_.data());
            // Records hold whole lines, so a line that codes to more than 65535 - 24 = 65511 bytes
            // fits in none and the plane is refused.
            if (size < 0 || kPlaneDataHead + static_cast<size_t>(size) > kLargestPlaneRecord) {
                return false;
            }
            // Closes the record when this line would overfill it: 24 + 65000 + 600 is past 65535,
            // so the line opens a new one. The check above keeps a first line from getting here,
            // so no empty chunk is stored. The seed row is not cleared between chunks.
            if (kPlaneDataHead + chunk.bytes + static_cast<size_t>(size) > kLargestPlaneRecord) {
                planeChunks_.push_back(chunk);
                chunk = PlaneChunk{used, 0, 0};
            }
            chunk.bytes += static_cast<size_t>(size);
            chunk.lines += 1;
            used += static_cast<size_t>(size);
        }
        if (chunk.lines > 0) planeChunks_.push_back(chunk);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Needs the chunks of a successful CodeObjectPlane for the same band. A begin record gives the
// plane's size, one record follows per chunk, and an end record closes it.
void FilterPCL6::WriteObjectPlane(const PageRecord& page, const BandBlock& block) {
    uint8_t begin[kPlaneBeginBytes] = {};
    PutName(begin, "BEGINPBINFO");
    StoreLe32(begin + 16, 1);
    StoreLe32(begin + 20, static_cast<uint32_t>(page.bandAreaWidth));
    StoreLe32(begin + 24, static_cast<uint32_t>(block.lines));
    StoreLe32(begin + 28, static_cast<uint32_t>(PlaneRowBytes(page)));
    StoreLe32(begin + 32, 3);  // delta row
    writer_.Comment(begin);
    for (const PlaneChunk& chunk : planeChunks_) {
        // The head goes right before the chunk's coded lines.
        uint8_t head[kPlaneDataHead];
        PutName(head, "READPBINFO");
        StoreLe32(head + 16, chunk.lines);
        StoreLe32(head + 20, static_cast<uint32_t>(chunk.bytes));
        // CodeObjectPlane kept head and data within the 16-bit length. Head and lines lie in
        // separate buffers, so the array is put together by hand, and the two Raw calls must add
        // up to this length.
        const size_t length = kPlaneDataHead + chunk.bytes;
        writer_.UByteArrayHead(static_cast<uint32_t>(length));
        writer_.Raw({head, sizeof head});
        writer_.Raw({planeBuffer_.data() + chunk.start, chunk.bytes});
        writer_.Attribute(pclxl::kCommentData);
        writer_.Operator(pclxl::kComment);
    }
    uint8_t end[kPlaneNameBytes];
    PutName(end, "ENDPBINFO");
    writer_.Comment(end);
}

// Missing arguments or a missing seed row return false without a report; a band that cannot be
// coded is also reported as a failure.
bool FilterPCL6::WriteBand(PageRecord* page, BandBlock* block) {
    if (page == nullptr || block == nullptr || block->data == nullptr || block->PlaneBytes() <= 0 ||
        !hasSeedRow_) {
        return false;
    }
    // Reads stay in the band's buffer.
    if (static_cast<int64_t>(block->Plane(0).size()) < block->PlaneBytes()) {
        ReportFailure();
        return false;
    }
    // A white band writes neither image nor object plane. Later bands are unaffected, as each sets
    // its own cursor.
    if (IsWhite(block->Plane(0))) return true;

    // A band is coded whole, from its rows as the printer reads them, or
    // refused with nothing written.
    BandPlacement placement;
    std::span<const uint8_t> coded;
    uint8_t method = 0;
    const bool objectPlane = pageBitmap_ && HasObjectPlane(block->format);
    // The order matters: PlaceBand yields the line count StageRows needs, and StageRows fills the
    // rows CodeImage reads. The seed row must match the page's line length, because delta row
    // compares whole lines with it.
    if (!IsContoneFormat(block->format) || block->width != page->bandAreaWidth ||
        static_cast<int64_t>(seedRow_.size()) != page->bytesPerLine ||
        !PlaceBand(*page, *block, placement) || !StageRows(*page, *block, placement.lines) ||
        (objectPlane && !CodeObjectPlane(*page, *block)) ||
        !CodeImage(*page, *block, placement.lines, coded, method)) {
        ReportFailure();
        return false;
    }

    writer_.SetCursor(placement.y);
    if (objectPlane) WriteObjectPlane(*page, *block);
    // The source size is in raster pixels, the destination in device units: 100 lines at scale 2
    // print 200 high.
    writer_.BeginImage(static_cast<uint32_t>(page->bandAreaWidth),
                       static_cast<uint32_t>(placement.lines),
                       static_cast<uint32_t>(page->printableWidth),
                       static_cast<uint32_t>(placement.scale * placement.lines));
    writer_.ReadImage(0, static_cast<uint32_t>(placement.lines), method);
    // `coded` still points into compressionBuffer_ or jpegData_; the object plane written in
    // between has its own buffer.
    writer_.EmbeddedData(coded);
    writer_.EndImage();
    return true;
}

}  // namespace tvra
