// PCL XL pages of the contone emulations 40 to 43 through the exported
// functions, for every input format they negotiate a band format from and
// with output formats that differ from it: each page is stated in the
// colour space of the bands the filter is handed, each image decodes back to
// the pixels the colour stage made of the driver's (delta row and PackBits
// exactly, JPEG through libjpeg at 35 dB), and each band with an object
// plane carries that plane, E byte for E byte, ahead of its image.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "output/compress/jpeg/jpeg_judge.h"
#include "output/compress/jpeg/jpeg_tables.h"
#include "output/mode_four_job.h"
#include "output/oracle/pclxl_stream_reader.h"
#include "output/oracle/stream_oracle.h"
#include "tvra.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kDpi = 150;
constexpr int32_t kBands = 3;

// Where a pixel's values sit in the driver's format.
struct InputLayout {
    const char* name;
    int32_t id;
    int32_t bytes;       // per pixel
    int32_t gray;        // offset of the gray value, or -1
    int32_t red, green, blue;
    int32_t e;           // offset of the E byte, or -1
};

constexpr InputLayout kGray8{"GRAY8", 10, 1, 0, -1, -1, -1, -1};
constexpr InputLayout kGrayE16{"GRAYE16", 81, 2, 0, -1, -1, -1, 1};
constexpr InputLayout kRgb24{"RGB24", 20, 3, -1, 0, 1, 2, -1};
constexpr InputLayout kBgre32{"BGRE32", 85, 4, -1, 2, 1, 0, 3};
constexpr InputLayout kRgbe32{"RGBE32", 86, 4, -1, 0, 1, 2, 3};
constexpr InputLayout kErgb32{"ERGB32", 87, 4, -1, 1, 2, 3, 0};
constexpr InputLayout kEbgr32{"EBGR32", 88, 4, -1, 3, 2, 1, 0};

// E bytes of class 0, 1 and 2, and two without a class.
constexpr uint8_t kClassedE[] = {254, 247, 253, 219, 235, 251};
bool HasClass(uint8_t e) { return std::find(std::begin(kClassedE), std::end(kClassedE), e) != std::end(kClassedE); }

// The E bytes of band n: band 0 every kind, band 1 only bytes without a
// class, band 2 only the photo class.
uint8_t MixedE(int32_t n, int32_t x, int32_t y) {
    if (n == 1) return (x + y) % 2 == 0 ? 0 : 255;
    if (n == 2) return 254;
    const uint8_t all[] = {254, 247, 253, 219, 235, 251, 0, 255};
    return all[(x / 5 + y) % 8];
}

// A smooth picture with a white stripe at the right and one white line.
bool IsWhiteAt(const BandDescriptor& told, int32_t x, int32_t y) {
    return x >= told.width - told.width / 8 || y == 40;
}
uint8_t ChannelAt(int32_t n, int32_t x, int32_t y, int32_t c) {
    return static_cast<uint8_t>(20 + (x / 8 + y / 4 + 20 * n + 40 * c) % 200);
}

using ESource = uint8_t (*)(int32_t n, int32_t x, int32_t y);

Bytes MakeBand(const InputLayout& in, int32_t n, const BandDescriptor& told, ESource eOf) {
    Bytes data(static_cast<size_t>(told.bufferSize), 0xFF);
    for (int32_t y = 0; y < told.lines; ++y) {
        for (int32_t x = 0; x < told.width; ++x) {
            uint8_t* p = data.data() + static_cast<size_t>(y) * told.bytesPerLine + static_cast<size_t>(x) * in.bytes;
            const bool white = IsWhiteAt(told, x, y);
            if (in.gray >= 0) p[in.gray] = white ? 255 : ChannelAt(n, x, y, 0);
            if (in.red >= 0) {
                p[in.red] = white ? 255 : ChannelAt(n, x, y, 0);
                p[in.green] = white ? 255 : ChannelAt(n, x, y, 1);
                p[in.blue] = white ? 255 : ChannelAt(n, x, y, 2);
            }
            if (in.e >= 0) p[in.e] = eOf(n, x, y);
        }
    }
    return data;
}

// What the filter gets of band n: the pixels (gray, or R G B), and the
// object plane of the formats that carry one. The gray curves are the
// identity without a colour-table file; a gray pixel whose E byte has no
// class gets no gray, an RGB pixel keeps its colour, and a white one leaves
// its E byte out of the plane.
struct Converted {
    Bytes pixels;
    Bytes plane;
};
Converted Convert(const InputLayout& in, const BandDescriptor& told, const Bytes& data) {
    Converted out;
    for (int32_t y = 0; y < told.lines; ++y) {
        for (int32_t x = 0; x < told.width; ++x) {
            const uint8_t* p = data.data() + static_cast<size_t>(y) * told.bytesPerLine + static_cast<size_t>(x) * in.bytes;
            const uint8_t e = in.e >= 0 ? p[in.e] : 0;
            if (in.gray >= 0) {
                out.pixels.push_back(in.e < 0 || HasClass(e) ? p[in.gray] : 255);
                if (in.e >= 0) out.plane.push_back(e);
            } else {
                for (const int32_t c : {in.red, in.green, in.blue}) out.pixels.push_back(p[c]);
                if (in.e >= 0) out.plane.push_back(IsWhiteAt(told, x, y) ? 255 : e);
            }
        }
    }
    return out;
}

bool IsBlank(const Bytes& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 0xFF; });
}

// The rows of an image without their padding.
Bytes Unpadded(const testing::PclXlImage& image) {
    const size_t pixels = size_t{image.sourceWidth} * image.pixelBytes;
    const size_t row = testing::PclXlRowBytes(image.sourceWidth, image.pixelBytes);
    Bytes out;
    for (size_t at = 0; at + row <= image.rows.size(); at += row) {
        out.insert(out.end(), image.rows.begin() + static_cast<long>(at),
                   image.rows.begin() + static_cast<long>(at + pixels));
    }
    return out;
}

// One page of `kBands` bands through the exports, every buffer exactly the
// size the library wrote back.
struct PageRun {
    BandDescriptor told{};
    std::vector<Converted> converted;  // of each band sent
    std::optional<testing::PclXlJob> read;
    std::string why;
    Bytes stream;
};
void RunPage(int32_t emulation, const InputLayout& in, const char* output, int32_t outputId,
             ESource eOf, const std::string& name, PageRun& run) {
    testing::ModeFourJob job(emulation, in.name, in.id, output, outputId, kDpi);
    ASSERT_TRUE(job.Ready()) << name;
    job.exactBuffers = true;
    JobRecord record{};
    job.Size(512);
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record), 1) << name;
    PageSetup setup{};
    setup.paperCode = 9;
    setup.xResolution = setup.yResolution = kDpi;
    job.Size(record.startPageCapacity);
    ASSERT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &run.told), 1) << name;
    ASSERT_GE(setup.bandAreaLines, kBands * run.told.lines) << name;
    job.Size(setup.bandBufferSize);
    for (int32_t n = 0; n < kBands; ++n) {
        Bytes data = MakeBand(in, n, run.told, eOf);
        run.converted.push_back(Convert(in, run.told, data));
        // A band that the library reports as not written wrote nothing;
        // only a band that stays white is not written.
        const int32_t result = job.WriteBand(run.told, n, data);
        EXPECT_EQ(result, IsBlank(run.converted.back().pixels) ? 0 : 1) << name << " band " << n;
        if (result == 0) {
            EXPECT_EQ(job.lastLength, 0) << name;
        }
    }
    EndPageRecord end{};
    job.Size(record.endPageCapacity);
    ASSERT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end), 1) << name;
    job.Size(std::max(record.endJobCapacity, end.endJobCapacity));
    ASSERT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1) << name;
    run.stream = job.Stream();
    run.read = testing::ReadPclXlJob(run.stream, run.why);
    ASSERT_TRUE(run.read.has_value()) << name << ": " << run.why;
    ASSERT_EQ(run.read->pages.size(), 1u) << name;
}

TEST(Pcl6BandFormatJobTest, PagesAreOfTheBandsTheFilterIsHanded) {
    struct Case {
        InputLayout in;
        const char* output;
        int32_t outputId;
    };
    // The driver's output format does not change what the printer gets.
    const Case cases[] = {
        {kGray8, "RGB24", 20},      {kGray8, "GRAY8", 10},      {kRgb24, "GRAY8", 10},
        {kGrayE16, "GRAYE16", 81},  {kGrayE16, "GRAY8", 10},    {kBgre32, "BGRE32", 85},
        {kBgre32, "RGB24", 20},     {kRgbe32, "RGBE32", 86},    {kErgb32, "ERGB32", 87},
        {kEbgr32, "GRAY8", 10},
    };
    for (const int32_t emulation : {40, 41, 42, 43}) {
        for (const Case& c : cases) {
            const std::string name = std::to_string(emulation) + " " + c.in.name + " to " + c.output;
            PageRun run;
            RunPage(emulation, c.in, c.output, c.outputId, MixedE, name, run);
            if (::testing::Test::HasFatalFailure()) return;
            const BandDescriptor& told = run.told;
            const testing::PclXlPage& page = run.read->pages[0];
            const bool gray = c.in.gray >= 0;
            EXPECT_EQ(page.colorSpace, gray ? 1u : 2u) << name;

            testing::JobExpectation expected;
            size_t next = 0;
            for (int32_t n = 0; n < kBands; ++n) {
                const Converted& band = run.converted[static_cast<size_t>(n)];
                // A band whose every pixel stays white writes nothing.
                if (IsBlank(band.pixels)) continue;
                const int32_t rowBytes = told.width * (gray ? 1 : 3);
                expected.bands.push_back({0, n, told.lines, rowBytes, {band.pixels}});
                ASSERT_LT(next, page.images.size()) << name << " band " << n;
                const testing::PclXlImage& image = page.images[next++];
                EXPECT_EQ(image.sourceWidth, static_cast<uint32_t>(told.width)) << name;
                EXPECT_EQ(image.sourceHeight, static_cast<uint32_t>(told.lines)) << name;
                EXPECT_EQ(image.objectPlane, band.plane) << name << " band " << n;
                if (!band.plane.empty()) {
                    EXPECT_EQ(image.objectPlaneWidth, static_cast<uint32_t>(told.width)) << name;
                }
                if (emulation == 40) {
                    EXPECT_EQ(image.method, 3u) << name;
                } else if (emulation >= 42) {
                    EXPECT_EQ(image.method, 2u) << name;
                }
                if (image.method != 2) {
                    EXPECT_EQ(Unpadded(image), band.pixels) << name << " band " << n;
                    continue;
                }
                const auto decoded = testing::DecodeWithLibjpeg(image.data);
                ASSERT_TRUE(decoded.has_value()) << name << " band " << n;
                EXPECT_EQ(decoded->warnings, 0) << name;
                EXPECT_EQ(decoded->components, gray ? 1 : 3) << name;
                EXPECT_EQ(decoded->width, told.width) << name;
                EXPECT_GE(testing::Psnr(band.pixels, decoded->pixels), 35.0) << name << " band " << n;
            }
            EXPECT_EQ(next, page.images.size()) << name;
            // Gray pixels without a class are left out: band 1 is blank.
            EXPECT_EQ(page.images.size(), c.in.e >= 0 && gray ? 2u : 3u) << name;
            const testing::StreamVerdict verdict =
                testing::StreamOracle::Instance().Check(emulation, run.stream, &expected);
            EXPECT_TRUE(verdict.wellFormed) << name << ": " << verdict.reason;
        }
    }
}

// The luminance table of a JPEG image, in zigzag order; empty without one.
Bytes LuminanceTable(const Bytes& jpeg) {
    for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
        const size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (jpeg[at + 1] == 0xDB && at + 5 + 64 <= jpeg.size()) {
            return Bytes(jpeg.begin() + static_cast<long>(at + 5), jpeg.begin() + static_cast<long>(at + 5 + 64));
        }
        if (jpeg[at + 1] == 0xDA) break;
        at += 2 + length;
    }
    return {};
}
Bytes TableSet(int set) {
    Bytes table;
    for (int k = 0; k < 64; ++k) table.push_back(kJpegLuminanceQuant[set][kJpegZigzag[k]]);
    return table;
}

uint8_t PhotoE(int32_t, int32_t, int32_t) { return 254; }
uint8_t TextE(int32_t, int32_t, int32_t) { return 247; }
uint8_t GraphicsE(int32_t, int32_t, int32_t) { return 219; }
uint8_t NoClassE(int32_t, int32_t, int32_t) { return 0; }

// Emulation 41 codes a band by its content hint: delta row for hint 0,
// JPEG at the finest tables for hints 1 and 2, and at the next coarser set
// for hint 4, which only a smooth RGB band with an object plane whose lines
// are all of the photo class gets.
TEST(Pcl6BandFormatJobTest, ObjectPlaneBandsTakeTheirContentHint) {
    struct Case {
        InputLayout in;
        ESource eOf;
        const char* what;
        int tableSet;  // -1: delta row
    };
    const Case cases[] = {
        {kBgre32, PhotoE, "photo", 3},       {kRgbe32, PhotoE, "photo", 3},
        {kBgre32, TextE, "text", -1},        {kBgre32, GraphicsE, "graphics", 4},
        {kBgre32, NoClassE, "no class", 4},  {kRgb24, NoClassE, "no plane", 4},
        {kGrayE16, PhotoE, "gray photo", 4},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.in.name) + " " + c.what;
        PageRun run;
        RunPage(41, c.in, c.in.name, c.in.id, c.eOf, name, run);
        if (::testing::Test::HasFatalFailure()) return;
        const testing::PclXlPage& page = run.read->pages[0];
        ASSERT_EQ(page.images.size(), static_cast<size_t>(kBands)) << name;
        for (const testing::PclXlImage& image : page.images) {
            if (c.tableSet < 0) {
                EXPECT_EQ(image.method, 3u) << name;
                continue;
            }
            ASSERT_EQ(image.method, 2u) << name;
            EXPECT_EQ(LuminanceTable(image.data), TableSet(c.tableSet)) << name;
        }
    }
}

// Emulations 2, 6 and 7 print bands of the output format the driver names:
// one they have no image coding for leaves the language out of the
// conversion, so no job starts, instead of every band being refused.
TEST(Pcl6BandFormatJobTest, RequestedFormatsWithoutImageCodingStartNoJob) {
    struct Case {
        int32_t emulation;
        InputLayout in;
        const char* output;
        int32_t outputId;
        bool prints;
    };
    const Case cases[] = {
        {2, kRgb24, "BGR24", 21, false},      {7, kBgre32, "BGRE32", 85, false},
        {2, kGrayE16, "GRAY8PE8", 80, false}, {6, kGrayE16, "GRAY8PE8", 80, true},
        {7, kRgb24, "RGB24", 20, true},       {2, kGrayE16, "GRAY8", 10, true},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.emulation) + " " + c.in.name + " to " + c.output;
        testing::ModeFourJob job(c.emulation, c.in.name, c.in.id, c.output, c.outputId, kDpi);
        JobRecord record{};
        EXPECT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record), c.prints ? 1 : 0) << name;
    }
    PageRun run;
    RunPage(6, kGrayE16, "GRAY8PE8", 80, PhotoE, "6 GRAYE16", run);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(run.read->pages[0].images.size(), static_cast<size_t>(kBands));
}

// Random pixels and object planes, the coders' worst case, at 600 dpi: every
// band fits the capacity the library wrote back for it.
TEST(Pcl6BandFormatJobTest, NoisyObjectPlaneBandsFitTheBandBuffer) {
    for (const int32_t emulation : {40, 41, 42, 43}) {
        for (const InputLayout& in : {kGrayE16, kBgre32}) {
            const std::string name = std::to_string(emulation) + " " + in.name;
            testing::ModeFourJob job(emulation, in.name, in.id, in.name, in.id, 600);
            job.exactBuffers = true;
            uint32_t state = 1;
            ASSERT_TRUE(job.Run(
                1, [](const BandDescriptor&) { return 2; },
                [&](int32_t, int32_t, const BandDescriptor& told) {
                    Bytes data(static_cast<size_t>(told.bufferSize));
                    for (size_t i = 0; i < data.size(); ++i) {
                        state = state * 1664525u + 1013904223u;
                        data[i] = static_cast<uint8_t>(state >> 24);
                        // Classed E bytes, so that every gray pixel is printed.
                        if (static_cast<int32_t>(i % static_cast<size_t>(in.bytes)) == in.e) {
                            data[i] = kClassedE[(state >> 8) % std::size(kClassedE)];
                        }
                    }
                    return data;
                }))
                << name;
            std::string why;
            const auto read = testing::ReadPclXlJob(job.Stream(), why);
            ASSERT_TRUE(read.has_value()) << name << ": " << why;
            EXPECT_EQ(read->pages[0].images.size(), 2u) << name;
        }
    }
}

}  // namespace
}  // namespace tvra
