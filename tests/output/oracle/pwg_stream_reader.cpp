// The PWG raster reader of the stream oracle: a walk over the stream's
// records that accounts for every byte (sync word, page headers, line
// records), then libcups' raster reader over the same bytes, which must read
// the same pages to their last line. Told what the driver sent, it compares
// every line: white, and each band in its place, band n from line n x 128
// below the top margin, right of the left margin (the paper table's margin
// of 50/300 inch at the header's resolution).
#include <cups/raster.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "output/oracle/stream_oracle.h"
#include "platform/byte_order.h"

namespace tvra::testing {
namespace {

constexpr size_t kHeaderBytes = 1796;
// libcups reads whole pages; above this many pixel bytes a job is judged by
// the walk alone, which keeps large pages cheap for the fuzz targets.
constexpr uint64_t kMostBytesForLibcups = uint64_t{16} << 20;

uint32_t Big32(std::span<const uint8_t> bytes, size_t at) {
    return LoadBe32(bytes.subspan(at, 4).data());
}

constexpr int64_t kBandLines = 128;
constexpr int64_t kMarginUnits = 50;  // of 1/300 inch

struct PwgPageShape {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerLine = 0;
    uint32_t xDpi = 0;
    uint32_t yDpi = 0;
};

std::string PageName(size_t page) { return "page " + std::to_string(page); }

// The header's fields this language fixes, read at their byte offsets.
std::optional<PwgPageShape> ReadHeader(std::span<const uint8_t> header, std::string& why) {
    PwgPageShape shape;
    const uint32_t xDpi = Big32(header, 276);
    const uint32_t yDpi = Big32(header, 280);
    shape.xDpi = xDpi;
    shape.yDpi = yDpi;
    shape.width = Big32(header, 372);
    shape.height = Big32(header, 376);
    const uint32_t bitsPerColour = Big32(header, 384);
    const uint32_t bitsPerPixel = Big32(header, 388);
    shape.bytesPerLine = Big32(header, 392);
    const uint32_t colourSpace = Big32(header, 400);
    const uint32_t colours = Big32(header, 420);
    if (xDpi == 0 || yDpi == 0) {
        why = "header states a resolution of 0";
    } else if (shape.width == 0 || shape.height == 0) {
        why = "header states an empty page";
    } else if (bitsPerColour != 8 || (bitsPerPixel != 8 && bitsPerPixel != 24) ||
               colours * bitsPerColour != bitsPerPixel) {
        why = "header states " + std::to_string(bitsPerPixel) + " bits per pixel in " +
              std::to_string(colours) + " colours";
    } else if ((colourSpace == 18) != (bitsPerPixel == 8) || (colourSpace != 18 && colourSpace != 19)) {
        why = "colour space " + std::to_string(colourSpace) + " for " + std::to_string(bitsPerPixel) +
              " bits per pixel";
    } else if (uint64_t{shape.width} * bitsPerPixel / 8 != shape.bytesPerLine) {
        why = "bytes per line do not match the width";
    } else {
        return shape;
    }
    return std::nullopt;
}

// Walks the page's line records from `at`; on success `at` is past them.
bool WalkLines(std::span<const uint8_t> stream, size_t& at, const PwgPageShape& shape,
               std::string& why) {
    const uint32_t pixelBytes = shape.bytesPerLine / shape.width;
    uint64_t lines = 0;
    while (lines < shape.height) {
        if (at >= stream.size()) {
            why = "stream ends after " + std::to_string(lines) + " of " +
                  std::to_string(shape.height) + " lines";
            return false;
        }
        lines += uint64_t{stream[at++]} + 1;
        if (lines > shape.height) {
            why = "line repeat reaches past the page's " + std::to_string(shape.height) + " lines";
            return false;
        }
        uint64_t pixels = 0;
        while (pixels < shape.width) {
            if (at >= stream.size()) {
                why = "stream ends inside a line";
                return false;
            }
            const uint32_t control = stream[at++];
            const uint64_t count = control < 128 ? control + 1 : 257 - control;
            const uint64_t bytes = control < 128 ? pixelBytes : count * pixelBytes;
            pixels += count;
            if (pixels > shape.width) {
                why = "pixel group reaches past the line's " + std::to_string(shape.width) + " pixels";
                return false;
            }
            if (stream.size() - at < bytes) {
                why = "stream ends inside a pixel group";
                return false;
            }
            at += bytes;
        }
    }
    return true;
}

struct MemoryReader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

ssize_t ReadMemory(void* context, unsigned char* buffer, size_t length) {
    auto& reader = *static_cast<MemoryReader*>(context);
    const size_t n = std::min(length, reader.bytes.size() - reader.at);
    std::memcpy(buffer, reader.bytes.data() + reader.at, n);
    reader.at += n;
    return static_cast<ssize_t>(n);
}

// Line y of page `page` as the driver's bands make it.
void ExpectedLine(const JobExpectation& expected, int32_t page, const PwgPageShape& shape, uint32_t y,
                  std::vector<uint8_t>& line) {
    std::fill(line.begin(), line.end(), 0xFF);
    const size_t pixelBytes = shape.bytesPerLine / shape.width;
    const int64_t left = kMarginUnits * shape.xDpi / 300 * static_cast<int64_t>(pixelBytes);
    const int64_t top = kMarginUnits * shape.yDpi / 300;
    for (const SentBand& band : expected.bands) {
        const int64_t row = int64_t{y} - top - int64_t{band.bandNumber} * kBandLines;
        if (band.page != page || row < 0 || row >= band.lines || band.planes.empty()) continue;
        const std::vector<uint8_t>& plane = band.planes[0];
        const size_t at = static_cast<size_t>(row) * static_cast<size_t>(band.rowBytes);
        if (at >= plane.size() || left >= static_cast<int64_t>(line.size())) continue;
        const size_t n = std::min({static_cast<size_t>(band.rowBytes), plane.size() - at,
                                   line.size() - static_cast<size_t>(left)});
        std::copy_n(plane.begin() + static_cast<long>(at), n, line.begin() + left);
    }
}

// libcups must read `pages` pages of these shapes, every line of them (and
// the lines `expected` makes, when given).
StreamVerdict ReadWithLibcups(std::span<const uint8_t> stream, const std::vector<PwgPageShape>& pages,
                              const JobExpectation* expected) {
    MemoryReader reader{stream};
    cups_raster_t* raster = cupsRasterOpenIO(&ReadMemory, &reader, CUPS_RASTER_READ);
    if (raster == nullptr) return StreamVerdict::Malformed("libcups does not open the stream");
    StreamVerdict verdict;
    std::vector<uint8_t> line;
    std::vector<uint8_t> want;
    cups_page_header2_t header;
    for (size_t p = 0; p < pages.size() && verdict.wellFormed; ++p) {
        if (cupsRasterReadHeader2(raster, &header) == 0) {
            verdict = StreamVerdict::Malformed(PageName(p) + ": libcups reads no header");
            break;
        }
        if (header.cupsWidth != pages[p].width || header.cupsHeight != pages[p].height ||
            header.cupsBytesPerLine != pages[p].bytesPerLine) {
            verdict = StreamVerdict::Malformed(PageName(p) + ": libcups reads another page size");
            break;
        }
        line.resize(header.cupsBytesPerLine);
        want.resize(header.cupsBytesPerLine);
        for (uint32_t y = 0; y < header.cupsHeight; ++y) {
            if (cupsRasterReadPixels(raster, line.data(), header.cupsBytesPerLine) !=
                header.cupsBytesPerLine) {
                verdict = StreamVerdict::Malformed(PageName(p) + ": libcups stops at line " +
                                                   std::to_string(y));
                break;
            }
            if (expected == nullptr) continue;
            ExpectedLine(*expected, static_cast<int32_t>(p), pages[p], y, want);
            if (line != want) {
                verdict = StreamVerdict::Malformed(PageName(p) + ": line " + std::to_string(y) +
                                                   " differs from the bands the driver sent");
                break;
            }
        }
    }
    if (verdict.wellFormed && cupsRasterReadHeader2(raster, &header) != 0) {
        verdict = StreamVerdict::Malformed("libcups reads a page more than the stream holds");
    }
    cupsRasterClose(raster);
    return verdict;
}

StreamVerdict CheckPwgJob(int32_t, std::span<const uint8_t> stream, const JobExpectation* expected) {
    if (stream.size() < 4 || std::memcmp(stream.data(), "RaS2", 4) != 0) {
        return StreamVerdict::Malformed("no sync word first");
    }
    std::vector<PwgPageShape> pages;
    uint64_t pixelBytes = 0;
    size_t at = 4;
    while (at < stream.size()) {
        const std::string name = PageName(pages.size());
        if (stream.size() - at < kHeaderBytes) return StreamVerdict::Malformed(name + ": short header");
        std::string why;
        const std::optional<PwgPageShape> shape = ReadHeader(stream.subspan(at, kHeaderBytes), why);
        if (!shape) return StreamVerdict::Malformed(name + ": " + why);
        at += kHeaderBytes;
        if (!WalkLines(stream, at, *shape, why)) return StreamVerdict::Malformed(name + ": " + why);
        pages.push_back(*shape);
        pixelBytes += uint64_t{shape->bytesPerLine} * shape->height;
    }
    if (pixelBytes > kMostBytesForLibcups) return StreamVerdict::Fine();
    return ReadWithLibcups(stream, pages, expected);
}

const StreamReaderRegistration kPwgRegistered({30}, &CheckPwgJob);

}  // namespace
}  // namespace tvra::testing
