// The readers of the raw filters: 1000 writes the planes of every band and
// nothing else, 1001 a bitmap file per page (a 54-byte header, then the rows
// top down, each padded to 4 bytes), 1002 dumps into files and leaves the
// job stream empty.
#include <algorithm>
#include <string>

#include "output/oracle/stream_oracle.h"
#include "platform/byte_order.h"

namespace tvra::testing {
namespace {

constexpr size_t kBitmapHeaderBytes = 54;

// The bytes of the sent bands, each row cut to `rowBytes` (0: as sent) and
// padded to `stride`, of page `page` (-1: every page).
std::vector<uint8_t> SentRows(const JobExpectation& expected, int32_t page, size_t rowBytes,
                              size_t stride) {
    std::vector<uint8_t> rows;
    for (const SentBand& band : expected.bands) {
        if (page >= 0 && band.page != page) continue;
        const size_t sentRow = static_cast<size_t>(band.rowBytes);
        const size_t keep = rowBytes == 0 ? sentRow : std::min(rowBytes, sentRow);
        for (const auto& plane : band.planes) {
            for (size_t at = 0; at < plane.size(); at += sentRow) {
                const size_t n = std::min(keep, plane.size() - at);
                rows.insert(rows.end(), plane.begin() + static_cast<long>(at),
                            plane.begin() + static_cast<long>(at + n));
                rows.resize(rows.size() + (stride == 0 ? 0 : stride - n), 0);
            }
        }
    }
    return rows;
}

StreamVerdict CheckRawJob(int32_t, std::span<const uint8_t> stream, const JobExpectation* expected) {
    if (expected == nullptr) return StreamVerdict::Fine();  // bytes without any structure
    const std::vector<uint8_t> sent = SentRows(*expected, -1, 0, 0);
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
            // The rows the driver sent, as many as the header has room for,
            // then white for the rows it did not send.
            std::vector<uint8_t> rows = SentRows(*expected, page, uint64_t(width) * bits / 8, stride);
            rows.resize(imageSize, 0xFF);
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
