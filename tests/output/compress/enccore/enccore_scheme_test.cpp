// Scheme 23 through both compressors: plane areas, plane sizes, the output
// parts, and bands the coder cannot take.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/enccore/enccore_decoder.h"
#include "output/compress/stream_compressor.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Band(int32_t bytesPerLine, int32_t lines, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes band(static_cast<size_t>(bytesPerLine) * lines);
    for (size_t i = 0; i < band.size(); ++i) band[i] = static_cast<uint8_t>(i / 5 + random() % 4);
    return band;
}

// The band as the compressor's plane streams give it back, each stream
// taken from GetOutputPart (p, planes).
std::optional<Bytes> ReadBack(ICompressor& compressor, int32_t planes) {
    std::vector<Bytes> streams;
    for (int32_t p = 0; p < planes; ++p) {
        const uint8_t* part = compressor.GetOutputPart(p, planes);
        const int32_t size = compressor.GetPlaneSize(p);
        if (part == nullptr || size <= 0) return std::nullopt;
        streams.emplace_back(part, part + size);
    }
    return testing::DecodeEncCoreBand(streams);
}

TEST(EncCoreSchemeTest, BandsOfOneToFourBytesAPixelReadBack) {
    auto buffered = BufferedCompressor::Create(kSchemeEncCore, 1);
    StreamCompressor stream(kSchemeEncCore);
    ASSERT_TRUE(stream.Init(100, 100, 0));
    std::vector<ICompressor*> compressors = {buffered.get(), &stream};
    for (ICompressor* compressor : compressors) {
        // A larger band first: the parts follow the current band's areas,
        // not shares of the larger buffer.
        for (const int32_t planes : {4, 1, 3, 2}) {
            const int32_t width = 37 * (5 - planes);
            const Bytes band = Band(width * planes, 9, static_cast<uint32_t>(planes));
            ASSERT_EQ(compressor->Compress(band.data(), width, 9, width * planes), kSchemeEncCore);
            EXPECT_EQ(compressor->GetSize(), 0);
            for (int32_t p = planes; p < 4; ++p) EXPECT_EQ(compressor->GetPlaneSize(p), 0);
            EXPECT_EQ(ReadBack(*compressor, planes), band) << planes << " planes";
        }
    }
}

TEST(EncCoreSchemeTest, PaddedLinesCodeTheirPixelsOnly) {
    auto compressor = BufferedCompressor::Create(kSchemeEncCore, 1);
    // 10 RGB pixels in lines of 32 bytes: 3 bytes a pixel, 2 bytes of pad.
    Bytes band = Band(32, 4, 3);
    ASSERT_EQ(compressor->Compress(band.data(), 10, 4, 32), kSchemeEncCore);
    Bytes pixels;
    for (int32_t y = 0; y < 4; ++y) pixels.insert(pixels.end(), band.begin() + y * 32, band.begin() + y * 32 + 30);
    EXPECT_EQ(ReadBack(*compressor, 3), pixels);
}

TEST(EncCoreSchemeTest, BandsTheCoderCannotTakeFail) {
    auto buffered = BufferedCompressor::Create(kSchemeEncCore, 1);
    StreamCompressor stream(kSchemeEncCore);
    const Bytes band(64, 1);
    for (ICompressor* compressor : std::vector<ICompressor*>{buffered.get(), &stream}) {
        // Five bytes a pixel, fewer bytes than pixels, no width, no source.
        EXPECT_EQ(compressor->Compress(band.data(), 2, 4, 10), kCompressFailed);
        EXPECT_EQ(compressor->Compress(band.data(), 16, 4, 8), kCompressFailed);
        EXPECT_EQ(compressor->GetPlaneSize(0), 0);
        EXPECT_NE(compressor->Compress(band.data(), 0, 4, 16), kSchemeEncCore);
        EXPECT_NE(compressor->Compress(nullptr, 8, 4, 16), kSchemeEncCore);
        EXPECT_EQ(compressor->GetPlaneSize(0), 0);
    }
    // A band too large for 32-bit plane areas.
    EXPECT_EQ(buffered->Compress(band.data(), 65536, 65536, 65536), kCompressFailed);
}

}  // namespace
}  // namespace tvra
