// The readers of the raw filters: 1000 writes the planes of every band and
// nothing else, 1001 a bitmap file per page (a 54-byte header, then the rows
// top down, each padded to 4 bytes; band n's rows from row n x 128 on),
// 1002 dumps into files and leaves the job stream empty.
#include <algorithm>
#include <string>

#include "output/oracle/stream_oracle.h"
#include "platform/byte_order.h"

namespace tvra::testing {
namespace {

constexpr size_t kBitmapHeaderBytes = 54;
constexpr int64_t kBitmapBandRows = 128;

// The bytes of the sent bands, plane after plane, in the order they were
// accepted.
std::vector<uint8_t> SentPlanes(const JobExpectation& expected) {
    std::vector<uint8_t> bytes;
    for (const SentBand& band : expected.bands) {
        for (const auto& plane : band.planes) bytes.insert(bytes.end(), plane.begin(), plane.end());
    }
    return bytes;
}

// The rows of page `page` of `rows` rows of `pixelBytes` and `stride`
// bytes: white (padding 0), and the first plane of each band sent in its
// place, each line cut to the row and white for the pixels it lacks.
std::vector<uint8_t> PlacedRows(const JobExpectation& expected, int32_t page, int64_t rows,
                                size_t pixelBytes, size_t stride) {
    std::vector<uint8_t> image(static_cast<size_t>(rows) * stride, 0);
    for (int64_t y = 0; y < rows; ++y) {
        std::fill_n(image.begin() + static_cast<long>(static_cast<size_t>(y) * stride), pixelBytes, 0xFF);
    }
    for (const SentBand& band : expected.bands) {
        if (band.page != page || band.planes.empty() || band.rowBytes <= 0) continue;
        const std::vector<uint8_t>& plane = band.planes[0];
        const size_t rowBytes = static_cast<size_t>(band.rowBytes);
        const int64_t top = int64_t{band.bandNumber} * kBitmapBandRows;
        const int64_t lines = std::min<int64_t>(band.lines, kBitmapBandRows);
        for (int64_t y = 0; y < lines && top + y < rows; ++y) {
            const size_t at = static_cast<size_t>(y) * rowBytes;
            if (at >= plane.size()) break;
            const size_t n = std::min({rowBytes, pixelBytes, plane.size() - at});
            std::copy_n(plane.begin() + static_cast<long>(at), n,
                        image.begin() + static_cast<long>(static_cast<size_t>(top + y) * stride));
        }
    }
    return image;
}

StreamVerdict CheckRawJob(int32_t, std::span<const uint8_t> stream, const JobExpectation* expected) {
    if (expected == nullptr) return StreamVerdict::Fine();  // bytes without any structure
    const std::vector<uint8_t> sent = SentPlanes(*expected);
    if (!std::equal(stream.begin(), stream.end(), sent.begin(), sent.end())) {
        return StreamVerdict::Malformed("the stream is not the planes the driver sent (" +
                                        std::to_string(stream.size()) + " bytes for " +
                                        std::to_string(sent.size()) + ")");
    }
    return StreamVerdict::Fine();
}

StreamVerdict CheckBitmapJob(int32_t, std::span<const uint8_t> stream, const JobExpectation* expected) {
    size_t at = 0;
    int32_t page = 0;
    for (; at < stream.size(); ++page) {
        const std::string name = "page " + std::to_string(page);
        if (stream.size() - at < kBitmapHeaderBytes) {
            return StreamVerdict::Malformed(name + ": short bitmap header");
        }
        const std::span<const uint8_t> header = stream.subspan(at, kBitmapHeaderBytes);
        const auto width = static_cast<int32_t>(ReadLe32(header, 18));
        const auto height = static_cast<int32_t>(ReadLe32(header, 22));
        const uint32_t bits = ReadLe16(header, 28);
        const uint32_t imageSize = ReadLe32(header, 34);
        if (header[0] != 'B' || header[1] != 'M' || ReadLe32(header, 10) != kBitmapHeaderBytes ||
            ReadLe32(header, 14) != 40 || ReadLe16(header, 26) != 1 || ReadLe32(header, 30) != 0) {
            return StreamVerdict::Malformed(name + ": not a bitmap header");
        }
        if (width <= 0 || height >= 0 || bits != 24) {
            return StreamVerdict::Malformed(name + ": bitmap of " + std::to_string(width) + " x " +
                                            std::to_string(height) + " at " + std::to_string(bits) +
                                            " bits");
        }
        const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
        if (uint64_t{imageSize} != stride * uint64_t(-int64_t{height}) ||
            ReadLe32(header, 2) != uint64_t{imageSize} + kBitmapHeaderBytes) {
            return StreamVerdict::Malformed(name + ": sizes in the header disagree");
        }
        at += kBitmapHeaderBytes;
        if (stream.size() - at < imageSize) {
            return StreamVerdict::Malformed(name + ": " + std::to_string(stream.size() - at) +
                                            " bytes of rows for the header's " +
                                            std::to_string(imageSize));
        }
        if (expected != nullptr) {
            const std::vector<uint8_t> rows =
                PlacedRows(*expected, page, -int64_t{height}, uint64_t(width) * bits / 8, stride);
            if (!std::equal(rows.begin(), rows.end(), stream.begin() + static_cast<long>(at),
                            stream.begin() + static_cast<long>(at + imageSize))) {
                return StreamVerdict::Malformed(name + ": rows differ from the bands the driver sent");
            }
        }
        at += imageSize;
    }
    return StreamVerdict::Fine();
}

StreamVerdict CheckDumpJob(int32_t, std::span<const uint8_t> stream, const JobExpectation*) {
    return stream.empty() ? StreamVerdict::Fine()
                          : StreamVerdict::Malformed("the dump filter wrote into the job stream");
}

const StreamReaderRegistration kRawRegistered({1000}, &CheckRawJob);
const StreamReaderRegistration kBitmapRegistered({1001}, &CheckBitmapJob);
const StreamReaderRegistration kDumpRegistered({1002}, &CheckDumpJob);

}  // namespace
}  // namespace tvra::testing
