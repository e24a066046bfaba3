// The JBIG encoder against libjbig: its T.82 decoder and jbgtopbm read every
// stream back to the plane coded, and its T.85 encoder writes the same bytes.
#include "output/compress/jbig_encoder.h"

#include <gtest/gtest.h>

#include "output/compress/band_fixtures.h"
#include "output/compress/jbig_judges.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

// A byte sink that owns its store and grows on demand. The sink's owner pointer refers back to
// this object, and the grow callback finds the store through it, so the object must stay where it
// was built: a moved one would leave the pointer on the old address.
struct GrowingSink {
    GrowingSink() {
        sink.grow = [](ByteSink& s, int64_t need) {
            return GrowSinkStore(s, static_cast<GrowingSink*>(s.owner)->store, need);
        };
        sink.owner = this;
        GrowSinkStore(sink, store, 16);
    }
    Bytes bytes() const { return Bytes(sink.data, sink.data + sink.length); }
    std::unique_ptr<uint8_t[]> store;
    ByteSink sink;
};

// Runs one whole encode in the required order: Init, EncodeLines, Finish. A negative linesGiven
// means all the lines the plane holds; a smaller number than `height` leaves the rest to Finish.
// The overflow check makes sure the bytes returned are the complete stream.
Bytes Encode(const Bytes& plane, int32_t bytesPerLine, uint32_t height, uint32_t l0, uint32_t options,
             uint8_t mx = 0, int32_t linesGiven = -1) {
    GrowingSink out;
    JbigEncoder encoder;
    EXPECT_TRUE(encoder.Init(static_cast<uint32_t>(bytesPerLine) * 8, height, l0, options, &out.sink, mx));
    const auto lines = static_cast<uint32_t>(linesGiven < 0 ? static_cast<int32_t>(plane.size()) / bytesPerLine
                                                            : linesGiven);
    encoder.EncodeLines(plane.data(), lines);
    encoder.Finish();
    EXPECT_FALSE(out.sink.overflow);
    return out.bytes();
}

int CountStripeEnds(const Bytes& stream) {
    int count = 0;
    // The search starts behind the 20-byte header, whose fields may hold any values. Past it, an
    // FF of coded data is followed by 00, so FF 02 can only be a stripe end.
    for (size_t i = 20; i + 1 < stream.size(); ++i) {
        if (stream[i] == 0xFF && stream[i + 1] == 0x02) ++count;
    }
    return count;
}

constexpr uint32_t kTp = kJbigTwoLineTemplate | kJbigTypicalPrediction;
constexpr uint32_t kNoTp = kJbigTwoLineTemplate;

TEST(JbigEncoderTest, HeaderAndAtMove) {
    const Bytes plane(4 * 3, 0xFF);
    // The extra 0x100 does not fit in the one-byte options field, and the header must still end in
    // 0x48.
    const Bytes plain = Encode(plane, 4, 3, 3, kTp | 0x100);
    ASSERT_GE(plain.size(), 20u);
    // Read as big-endian fields, the header gives a width of 32 pixels (4 bytes a line), a height
    // of 3 and stripes of 3 lines, with the options in the last byte.
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 20),
              (Bytes{0, 0, 1, 0, 0, 0, 0, 32, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0x48}));
    const Bytes moved = Encode(plane, 4, 3, 3, kNoTp, 9);
    ASSERT_GE(moved.size(), 28u);
    EXPECT_EQ(moved[16], 9);
    EXPECT_EQ(moved[19], 0x40);
    // The offset stands in header byte 16 and takes effect through this marker segment: FF 06, the
    // line number 0 in four bytes, then the offsets 9 and 0.
    EXPECT_EQ(Bytes(moved.begin() + 20, moved.begin() + 28), (Bytes{0xFF, 0x06, 0, 0, 0, 0, 9, 0}));
}

TEST(JbigEncoderTest, StripesEndWithSdnorm) {
    const Bytes plane = testing::HalftonedBand(40, 300, 4);
    const Bytes stream = Encode(plane, 40, 300, 128, kTp);
    // 300 lines in stripes of 128 make two full stripes and one of 44, and the short one is closed
    // like the others.
    EXPECT_EQ(CountStripeEnds(stream), 3);
    EXPECT_EQ(stream[stream.size() - 2], 0xFF);
    EXPECT_EQ(stream.back(), 0x02);
    // Coded data never holds FF except stuffed as FF 00.
    for (size_t i = 20; i + 1 < stream.size(); ++i) {
        if (stream[i] == 0xFF) {
            EXPECT_TRUE(stream[i + 1] == 0x00 || stream[i + 1] == 0x02) << i;
        }
    }
    const auto decoded = testing::DecodeJbigWithLibjbig(stream);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bytes, plane);
}

TEST(JbigEncoderTest, FinishCodesTheMissingLinesBlank) {
    const Bytes band = testing::HalftonedBand(16, 50, 2);
    const Bytes stream = Encode(band, 16, 200, 128, kTp, 0, 50);
    // The stripes follow the announced height, not the lines received: 200 lines at 128 a stripe
    // give 128 and 72.
    EXPECT_EQ(CountStripeEnds(stream), 2);
    const auto decoded = testing::DecodeJbigWithLibjbig(stream);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->height, 200u);
    Bytes expected = band;
    // The band covers the first 800 bytes; the other 2400 must read back as FF, which is white in
    // these planes.
    expected.resize(16 * 200, 0xFF);
    EXPECT_EQ(decoded->bytes, expected);

    // Lines past the height are ignored.
    GrowingSink out;
    JbigEncoder encoder;
    ASSERT_TRUE(encoder.Init(128, 2, 2, kTp, &out.sink));
    encoder.EncodeLines(band.data(), 2);
    // The second line completes the image, so the stream already has its final length here, before
    // Finish is called.
    const int32_t length = out.sink.length;
    encoder.EncodeLines(band.data(), 5);
    encoder.Finish();
    EXPECT_EQ(out.sink.length, length);
}

TEST(JbigEncoderTest, BlankTypicalStripeTakesAFewBytes) {
    const Bytes blank(100 * 128, 0xFF);
    const Bytes stream = Encode(blank, 100, 128, 128, kTp);
    // Eight bytes past the header are enough because each line equals the one above it, the first
    // matching the white line assumed over the image. Without typical prediction the same plane
    // must cost more.
    EXPECT_LE(stream.size(), 20u + 8u);
    EXPECT_GT(Encode(blank, 100, 128, 128, kNoTp).size(), stream.size());
}

TEST(JbigEncoderTest, RefusesAnEmptyImageAndWritesNothing) {
    GrowingSink out;
    JbigEncoder encoder;
    EXPECT_FALSE(encoder.Init(0, 10, 10, kTp, &out.sink));
    EXPECT_FALSE(encoder.Init(8, 0, 10, kTp, &out.sink));
    const uint8_t line = 0;
    // After a refused Init the encoder must still accept these calls and leave the sink untouched.
    encoder.EncodeLines(&line, 1);
    encoder.Finish();
    EXPECT_EQ(out.sink.length, 0);
}

struct PlaneCase {
    const char* name;
    Bytes plane;
    int32_t bytesPerLine;
};

std::vector<PlaneCase> Planes() {
    Bytes text(200 * 64, 0xFF);
    for (size_t y = 8; y < 56; ++y) {
        for (size_t x = 20; x < 180; x += 9) text[y * 200 + x] = static_cast<uint8_t>(y % 7 ? 0x81 : 0x00);
    }
    return {
        {"random", testing::NoiseBand(37 * 40, 6), 37},
        {"halftoned", testing::HalftonedBand(620, 128, 7), 620},
        {"blank", Bytes(64 * 30, 0xFF), 64},
        {"solid", Bytes(64 * 30, 0x00), 64},
        {"text-like", text, 200},
        {"one-byte lines", testing::NoiseBand(1 * 9, 3), 1},
        {"one byte", Bytes{0x5A}, 1},
    };
}

TEST(JbigEncoderTest, DecodersReadEveryPlaneBack) {
    for (const PlaneCase& c : Planes()) {
        const auto lines = static_cast<uint32_t>(c.plane.size() / c.bytesPerLine);
        for (const uint32_t options : {kTp, kNoTp}) {
            for (const uint8_t mx : {0, 1, 3, 5, 8, 127}) {
                // AT offsets on the template's own pixels (1 to 4) are coded
                // without typical prediction only, as the filters do.
                if (mx >= 1 && mx <= 4 && options == kTp) continue;
                // The stripe length equals the line count, so the whole plane is one stripe here.
                const Bytes stream = Encode(c.plane, c.bytesPerLine, lines, lines, options, mx);
                const auto decoded = testing::DecodeJbigWithLibjbig(stream);
                ASSERT_TRUE(decoded) << c.name << " mx " << int{mx};
                EXPECT_EQ(decoded->width, static_cast<uint32_t>(c.bytesPerLine) * 8);
                EXPECT_EQ(decoded->bytes, c.plane) << c.name << " options " << options << " mx " << int{mx};
            }
        }
        // jbgtopbm, with stripes shorter than the image.
        const Bytes stream = Encode(c.plane, c.bytesPerLine, lines, 16, kTp, 0);
        const auto decoded = testing::DecodeJbigWithJbgtopbm(stream);
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(decoded->bytes, c.plane) << c.name;
        const auto withAt = testing::DecodeJbigWithJbgtopbm(Encode(c.plane, c.bytesPerLine, lines, 16, kNoTp, 5));
        ASSERT_TRUE(withAt) << c.name;
        EXPECT_EQ(withAt->bytes, c.plane) << c.name;
    }
}

TEST(JbigEncoderTest, SameBytesAsTheReferenceEncoder) {
    for (const PlaneCase& c : Planes()) {
        const auto lines = static_cast<uint32_t>(c.plane.size() / c.bytesPerLine);
        for (const uint32_t options : {kTp, kNoTp}) {
            // Seven lines a stripe leaves a short last one for most heights: 40 lines make five
            // stripes of 7 and one of 5.
            for (const uint32_t l0 : {lines, 7u}) {
                const Bytes ours = Encode(c.plane, c.bytesPerLine, lines, l0, options);
                // The options go to libjbig as the same number, so this comparison relies on the
                // encoder's option bits having libjbig's values.
                const Bytes reference = testing::EncodeWithJbig85(c.plane, c.bytesPerLine,
                                                                  static_cast<int32_t>(lines), l0,
                                                                  static_cast<int>(options), 0);
                EXPECT_EQ(ours, reference) << c.name << " options " << options << " l0 " << l0;
            }
        }
    }
}

}  // namespace
}  // namespace tvra
