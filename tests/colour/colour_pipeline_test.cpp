// The colour stage in the chain, through the exported functions: formats and
// kinds, the table fallbacks with tables from memory images and files, the
// driver's table, and the object and E bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "colour/adjustment_service.h"
#include "colour/builtin_colour_tables.h"
#include "colour/image_processing_converters.h"
#include "colour/table_key.h"
#include "colour/tetrahedral_interpolation.h"
#include "adjustment_fixtures.h"
#include "colour_table_fixtures.h"
#include "interface/pixel_format.h"
#include "output/mode_four_job.h"
#include "support/temp_dir.h"
#include "tvra.h"

namespace tvra {
namespace {

using test::Key;

constexpr uint32_t kPrintLut = 5, kPrintCurve = 6, kGenericLut = 0, kGenericCurve = 1;
constexpr uint32_t kDocTypeRecords = 31;

// A driver band of `pixels` (packed lines): `lines` lines of its own and
// `context` lines above and below them.
BandDescriptor InputBand(int32_t format, int32_t width, int32_t lines, std::vector<uint8_t>& pixels,
                         int32_t context = 0) {
    BandDescriptor in{};
    in.format = format;
    in.width = width;
    in.lines = lines + 2 * context;
    in.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(width, format));
    in.bufferSize = static_cast<int32_t>(pixels.size());
    in.data = pixels.data();
    in.contextAbove = in.contextBelow = context;
    return in;
}

// The output band of mode 3, whose bytes the library provides.
BandDescriptor OutputBand(int32_t format, int32_t width, int32_t lines) {
    BandDescriptor out{};
    out.format = format;
    out.width = width;
    out.lines = lines;
    out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(width, format));
    out.bufferSize = static_cast<int32_t>(GetBandBufferSize(lines, out.bytesPerLine, width, format));
    return out;
}

class Conversion {
public:
    Conversion(const std::string& creation, const std::string& conversion,
               const std::vector<uint8_t>* image = nullptr, size_t imageSize = 0) {
        HandleInfo handleInfo{};
        handle_ = TVRA_CreateHandle(creation.c_str(), &handleInfo);
        if (image != nullptr) {
            info_.externalTable = image->data();
            info_.externalTableSize = imageSize != 0 ? imageSize : image->size();
        }
        initialized_ = handle_ != nullptr && TVRA_InitializeConversion(handle_, conversion.c_str(), &info_) == 1;
    }
    ~Conversion() {
        if (handle_ != nullptr) TVRA_ReleaseHandle(handle_);
    }
    Conversion(const Conversion&) = delete;

    bool Initialized() const { return initialized_; }
    const ConversionInfo& Info() const { return info_; }

    // One band of `pixels` (packed lines) through mode 3; the output bytes,
    // or none when the call failed.
    std::vector<uint8_t> Process(int32_t inFormat, int32_t outFormat, int32_t width, int32_t lines,
                                 std::vector<uint8_t> pixels, int32_t* result = nullptr) {
        BandDescriptor in = InputBand(inFormat, width, lines, pixels);
        BandDescriptor out = OutputBand(outFormat, width, lines);
        const int32_t r = TVRA_Process(handle_, TVRA_MODE_RASTER_BAND, &in, &out);
        if (result != nullptr) *result = r;
        if (out.data == nullptr) return {};
        return std::vector<uint8_t>(out.data, out.data + out.bufferSize);
    }

    // A band as the caller laid it out; the result of mode 3.
    int32_t ProcessBand(BandDescriptor& in, BandDescriptor& out) {
        return TVRA_Process(handle_, TVRA_MODE_RASTER_BAND, &in, &out);
    }

private:
    void* handle_ = nullptr;
    ConversionInfo info_{};
    bool initialized_ = false;
};

std::string Formats(const char* in, const char* out) {
    return std::string("ID_INPUTFORMAT=") + in + ",ID_OUTPUTFORMAT=" + out;
}

LutSlot DefaultTable() {
    LutSlot slot;
    slot.Reset(4);
    slot.data = AllocateAlignedBytes(kCmykLutBytes);
    std::copy(DefaultCmykTable().begin(), DefaultCmykTable().end(), slot.data.get());
    return slot;
}

// The CMYK bytes of `table` for each RGB triple of `pixels`.
std::vector<uint8_t> Interpolated(const LutSlot& table, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out(pixels.size() / 3 * 4);
    for (size_t p = 0; p < pixels.size() / 3; ++p) InterpolateTetrahedral(table, &pixels[3 * p], &out[4 * p]);
    return out;
}

std::vector<uint8_t> DefaultNode(uint8_t r, uint8_t g, uint8_t b) { return Interpolated(DefaultTable(), {r, g, b}); }

TEST(ColourPipeline, RgbToCmykWithoutTablesUsesTheBuiltInSeparationAndPlaneOrderKcmy) {
    Conversion chunky("", Formats("RGB24", "CMYK32"));
    ASSERT_TRUE(chunky.Initialized());
    int32_t result = 0;
    const std::vector<uint8_t> cmyk = chunky.Process(kRgb24, kCmyk32, 2, 1, {0, 0, 0, 200, 40, 90}, &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(cmyk.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(cmyk.begin(), cmyk.begin() + 4), DefaultNode(0, 0, 0));
    EXPECT_EQ(std::vector<uint8_t>(cmyk.begin() + 4, cmyk.end()), DefaultNode(200, 40, 90));

    Conversion planar("", Formats("RGB24", "KCMY8X4"));
    ASSERT_TRUE(planar.Initialized());
    const std::vector<uint8_t> kcmy = planar.Process(kRgb24, kKcmy8x4, 1, 1, {200, 40, 90});
    const std::vector<uint8_t> node = DefaultNode(200, 40, 90);
    EXPECT_EQ(kcmy, (std::vector<uint8_t>{node[3], node[0], node[1], node[2]}));
}

TEST(ColourPipeline, WhiteBandsReturnZeroAndStayBlank) {
    Conversion conversion("", Formats("RGB24", "CMYK32"));
    int32_t result = 1;
    const std::vector<uint8_t> out = conversion.Process(kRgb24, kCmyk32, 3, 2, std::vector<uint8_t>(18, 255), &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, std::vector<uint8_t>(24, 255));
}

// Which table serves: the record under the table key, the generic table
// under the fallback key, or the built-in separation; curves from their
// record, the generic curve or the identity.
TEST(ColourPipeline, TablesFallBackFromRecordToGenericToBuiltIn) {
    const Key any{};
    const std::vector<uint8_t> recordLut = test::ParameterBlockPayload(test::FlatLutBlock({10, 20, 30, 40}));
    const std::vector<uint8_t> genericLut = test::FlatLutBlock({50, 60, 70, 80});
    Key cyanKey{};
    cyanKey[kKeyChannel] = 1;
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"record wins", test::ImageBuilder().Add(kGenericLut, any, genericLut).Add(kPrintLut, any, recordLut).Build(),
         {10, 20, 30, 40}},
        {"generic id", test::ImageBuilder().Add(kGenericLut, any, genericLut).Build(), {50, 60, 70, 80}},
        {"short record counts as missing",
         test::ImageBuilder()
             .Add(kPrintLut, any, std::vector<uint8_t>(recordLut.begin(), recordLut.end() - 1))
             .Add(kGenericLut, any, genericLut)
             .Build(),
         {50, 60, 70, 80}},
        {"built-in", test::ImageBuilder().Add(kDocTypeRecords, any, test::ParameterBlockPayload({0})).Build(),
         DefaultNode(100, 150, 200)},
        {"curve record on cyan only",
         test::ImageBuilder().Add(kPrintLut, any, recordLut).Add(kPrintCurve, cyanKey, test::CurveRecord(2, 1)).Build(),
         {21, 20, 30, 40}},
        {"generic curve for every colorant",
         test::ImageBuilder()
             .Add(kPrintLut, any, recordLut)
             .Add(kGenericCurve, any, [] {
                 std::vector<uint8_t> c = {0, 1, 1, 0};
                 for (int i = 0; i < 256; ++i) c.push_back(uint8_t(255 - i));
                 return c;
             }())
             .Build(),
         {245, 235, 225, 215}},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.image.empty());
        Conversion conversion("", Formats("RGB24", "CMYK32"), &c.image);
        ASSERT_TRUE(conversion.Initialized()) << c.what;
        EXPECT_EQ(conversion.Process(kRgb24, kCmyk32, 1, 1, {100, 150, 200}), c.expected) << c.what;
    }
}

TEST(ColourPipeline, TablesComeFromTheColourTableFile) {
    testing::TempDir dir;
    CCTSWriter writer;
    const Key any{};
    writer.AddTable(kPrintLut, any, test::ParameterBlockPayload(test::FlatLutBlock({1, 2, 3, 4})));
    const std::string path = dir.File("tv.cts");
    ASSERT_TRUE(writer.WriteFile(path, CtsByteOrder::Swapped));
    Conversion conversion("S_CTSFULLNAME=\"" + path + "\"", Formats("RGB24", "CMYK32"));
    ASSERT_TRUE(conversion.Initialized());
    EXPECT_EQ(conversion.Process(kRgb24, kCmyk32, 1, 1, {100, 150, 200}), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Document-type records: record ID_DOCTYPE's key byte replaces byte 0 of
// the table key, only from a record array of exactly 4 + 32 x count bytes.
TEST(ColourPipeline, DocumentTypeRecordPicksTheTable) {
    Key plainKey{};
    plainKey[kKeyRgbColor] = RgbColorKeyMap(0);
    Key docKey{};
    docKey[kKeyRgbColor] = 0x55;
    const auto records = [](size_t extra) {
        std::vector<uint8_t> data = {5, 0, 0, 0};
        for (int r = 0; r < 5; ++r) {
            std::vector<uint8_t> record(32, 0);
            record[10] = 0x55;
            data.insert(data.end(), record.begin(), record.end());
        }
        data.resize(data.size() + extra);
        return test::ParameterBlockPayload(data);
    };
    for (size_t extra : {0u, 1u}) {
        const std::vector<uint8_t> image =
            test::ImageBuilder()
                .Add(kDocTypeRecords, Key{}, records(extra))
                .Add(kPrintLut, docKey, test::ParameterBlockPayload(test::FlatLutBlock({7, 7, 7, 7})))
                .Add(kPrintLut, plainKey, test::ParameterBlockPayload(test::FlatLutBlock({9, 9, 9, 9})))
                .Build();
        Conversion conversion("", Formats("RGB24", "CMYK32") + ",ID_DOCTYPE=BUSINESS", &image);
        ASSERT_TRUE(conversion.Initialized());
        const uint8_t level = extra == 0 ? 7 : 9;
        EXPECT_EQ(conversion.Process(kRgb24, kCmyk32, 1, 1, {100, 150, 200}), std::vector<uint8_t>(4, level))
            << "extra " << extra;
    }
}

TEST(ColourPipeline, DocumentTypeMapComposesTheTableAndKeepsWhite) {
    Key docKey{};
    docKey[0] = 2;  // BUSINESS
    const auto mapTo = [](uint8_t level, int sampleBytes) {
        return test::ParameterBlockPayload(test::FlatLutBlock({level, level, level}, 17, sampleBytes));
    };
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        std::string options;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"every node mapped to black", test::ImageBuilder().Add(30, docKey, mapTo(0, 1)).Build(), ",ID_DOCTYPE=BUSINESS",
         DefaultNode(0, 0, 0)},
        {"two-byte samples ignored", test::ImageBuilder().Add(30, docKey, mapTo(0, 2)).Build(), ",ID_DOCTYPE=BUSINESS",
         DefaultNode(100, 150, 200)},
        {"standard documents have no map", test::ImageBuilder().Add(30, Key{}, mapTo(0, 1)).Build(), "",
         DefaultNode(100, 150, 200)},
        {"emulation tables have no map", test::ImageBuilder().Add(30, docKey, mapTo(0, 1)).Build(),
         ",ID_DOCTYPE=BUSINESS,ID_CONVERSIONMODE=PSEMUL", DefaultNode(100, 150, 200)},
    };
    for (const auto& c : cases) {
        Conversion conversion("", Formats("RGB24", "CMYK32") + c.options, &c.image);
        ASSERT_TRUE(conversion.Initialized()) << c.what;
        // The white pixel stays unwritten; the mapped table keeps white at no colorant.
        const std::vector<uint8_t> out = conversion.Process(kRgb24, kCmyk32, 2, 1, {100, 150, 200, 255, 255, 254});
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), c.expected) << c.what;
    }
}

TEST(ColourPipeline, UserPreviewTableComesFromTheUserColourTableFile) {
    testing::TempDir dir;
    CCTSWriter writer;
    writer.AddTable(100, Key{}, test::ParameterBlockPayload(test::FlatLutBlock({1, 2, 3}, 17, 2)));
    const std::string path = dir.File("user.ucs");
    ASSERT_TRUE(writer.WriteFile(path, CtsByteOrder::Native));
    Conversion conversion("S_UCSFULLNAME=\"" + path + "\"",
                          Formats("RGB24", "BGR24") + ",ID_CONVERSIONMODE=PREVIEW,ID_RGBCOLOR=USER");
    ASSERT_TRUE(conversion.Initialized());
    EXPECT_EQ(conversion.Process(kRgb24, kBgr24, 1, 1, {100, 150, 200}), (std::vector<uint8_t>{3, 2, 1}));
}

TEST(ColourPipeline, DriverTableIsUsedWithinItsSize) {
    const std::vector<uint8_t> block = test::FlatLutBlock({9, 8, 7, 6});
    const std::vector<uint8_t> wrongGrid = test::FlatLutBlock({9, 8, 7, 6}, 9);
    const struct {
        const char* what;
        const std::vector<uint8_t>* table;
        size_t size;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"complete", &block, 0, {9, 8, 7, 6}},
        {"size one short", &block, block.size() - 1, DefaultNode(100, 150, 200)},
        {"other grid", &wrongGrid, 0, DefaultNode(100, 150, 200)},
    };
    for (const auto& c : cases) {
        Conversion conversion("ID_EXTTABLE=EXT3D", Formats("RGB24", "CMYK32"), c.table, c.size);
        ASSERT_TRUE(conversion.Initialized()) << c.what;
        EXPECT_EQ(conversion.Process(kRgb24, kCmyk32, 1, 1, {100, 150, 200}), c.expected) << c.what;
    }
}

// Table blocks whose sample size is neither one nor two bytes carry no
// samples: the CMYK set-up keeps the built-in separation (it does not fall
// back to the generic table), the preview set-up fills no table; from the
// driver, a colour-table image and a user preview table alike.
TEST(ColourPipeline, TableBlocksWithoutUsableSamplesAreNotRead) {
    const std::vector<uint8_t> generic = test::FlatLutBlock({50, 60, 70, 80});
    for (const uint8_t sampleBytes : {0, 3, 255}) {
        SCOPED_TRACE(int(sampleBytes));
        const std::vector<uint8_t> header = {17, 0, 4, 0, sampleBytes, 0};
        Conversion driver("ID_EXTTABLE=EXT3D", Formats("RGB24", "CMYK32"), &header);
        ASSERT_TRUE(driver.Initialized());
        EXPECT_EQ(driver.Process(kRgb24, kCmyk32, 1, 1, {100, 150, 200}), DefaultNode(100, 150, 200));

        const std::vector<uint8_t> image = test::ImageBuilder()
                                               .Add(kGenericLut, Key{}, generic)
                                               .Add(kPrintLut, Key{}, test::ParameterBlockPayload(header))
                                               .Build();
        Conversion record("", Formats("RGB24", "CMYK32"), &image);
        ASSERT_TRUE(record.Initialized());
        EXPECT_EQ(record.Process(kRgb24, kCmyk32, 1, 1, {100, 150, 200}), DefaultNode(100, 150, 200));
    }
}

// A user preview table is used only as a whole 17^3 RGB table; anything
// else leaves the preview without a table, so the band is only reordered.
TEST(ColourPipeline, UserPreviewTableOfAnotherShapeIsNotUsed) {
    const std::string preview = Formats("RGB24", "BGR24") + ",ID_CONVERSIONMODE=PREVIEW,ID_RGBCOLOR=USER";
    const struct {
        const char* what;
        std::vector<uint8_t> block;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"17^3 x 3", test::FlatLutBlock({1, 2, 3}), {3, 2, 1}},
        {"no samples", {17, 0, 3, 0, 0, 0}, {200, 150, 100}},
        {"three-byte samples", {17, 0, 3, 0, 3, 0, 1, 2, 3}, {200, 150, 100}},
        {"20^3 x 3", test::FlatLutBlock({1, 2, 3}, 20), {200, 150, 100}},
        {"17^3 x 4", test::FlatLutBlock({1, 2, 3, 4}), {200, 150, 100}},
        {"9^3 x 3", test::FlatLutBlock({1, 2, 3}, 9), {200, 150, 100}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> image =
            test::ImageBuilder().Add(100, Key{}, test::ParameterBlockPayload(c.block)).Build();
        Conversion conversion("", preview, &image);
        ASSERT_TRUE(conversion.Initialized()) << c.what;
        EXPECT_EQ(conversion.Process(kRgb24, kBgr24, 1, 1, {100, 150, 200}), c.expected) << c.what;
    }
}

// Payloads that are short, that declare more data than they hold, or that
// are noise, under every id the colour set-up reads: the set-up falls back
// and converts, and reads nothing outside the payloads.
TEST(ColourPipeline, DamagedTablesFallBackWithoutHarm) {
    std::mt19937 rng(17);
    const uint32_t ids[] = {0, 1, 5, 6, 30, 31, 32, 100};
    const auto noise = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v) b = static_cast<uint8_t>(rng());
        return v;
    };
    const auto claims = [](uint32_t count, size_t actual) {
        std::vector<uint8_t> v(28 + actual, 0x11);
        CtsParameterBlock head;
        head.count8B = count;
        head.Write(v.data());
        return v;
    };
    const std::vector<std::vector<uint8_t>> payloads = {
        {1},
        claims(0xFFFFFFFF, 4),
        claims(300, 299),
        test::ParameterBlockPayload({17, 0, 4, 0, 1, 0, 9}),  // a table block that stops after one sample
        {17, 0, 4, 0, 2, 0, 1, 2, 3},
        test::ParameterBlockPayload({200, 0, 0, 0, 1, 2, 3}),  // a record array counting 200 records
        noise(40),
        noise(19700),
    };
    for (const std::vector<uint8_t>& payload : payloads) {
        test::ImageBuilder builder;
        Key key{};
        key[kKeyRgbColor] = 1;
        for (uint32_t id : ids) builder.Add(id, Key{}, payload).Add(id, key, payload);
        const std::vector<uint8_t> image = builder.Build();
        const struct {
            std::string conversion;
            int32_t in, out, inBytes;
        } runs[] = {
            {Formats("RGB24", "CMYK32") + ",ID_DOCTYPE=PHOTO", kRgb24, kCmyk32, 3},
            {Formats("BGRO32", "CMYK32PO8"), 22, kCmyk32Po8, 4},
            {Formats("BGRE32", "CMYK32PE8") + ",ID_DOCTYPE=CAD", 85, kCmyk32Pe8, 4},
            {Formats("GRAY8", "BLACK1"), kGray8, kBlack1, 1},
            {Formats("RGB24", "RGB24") + ",ID_CONVERSIONMODE=PREVIEW,ID_RGBCOLOR=USER", kRgb24, kRgb24, 3},
        };
        for (const auto& run : runs) {
            Conversion c("", run.conversion, &image);
            ASSERT_TRUE(c.Initialized()) << run.conversion;
            std::vector<uint8_t> pixels = noise(static_cast<size_t>(run.inBytes) * 8 * 2);
            EXPECT_FALSE(c.Process(run.in, run.out, 8, 2, pixels).empty()) << run.conversion;
        }
        Conversion rgb("", Formats("RGB24", "CMYK32"), &image);
        EXPECT_EQ(rgb.Process(kRgb24, kCmyk32, 1, 1, {100, 150, 200}).size(), 4u);
    }
}

TEST(ColourPipeline, ObjectAndEBytes) {
    // Kind 16: a neutral pixel of object type 1 becomes pure K (identity
    // gray curve: K = the gray level); a colour pixel of type 0 goes
    // through the table.
    Conversion objects("", Formats("BGRO32", "CMYK32"));
    ASSERT_TRUE(objects.Initialized());
    const std::vector<uint8_t> cmyk = objects.Process(22, kCmyk32, 2, 1, {200, 200, 200, 1, 90, 40, 200, 0});
    const std::vector<uint8_t> node = DefaultNode(200, 40, 90);
    EXPECT_EQ(cmyk, (std::vector<uint8_t>{255, 255, 255, 200, node[0], node[1], node[2], node[3]}));

    // Kind 17: an E byte below 0xC0 forces full K; E goes to the E plane.
    Conversion extra("", Formats("BGRE32", "CMYK32PE8"));
    ASSERT_TRUE(extra.Initialized());
    const std::vector<uint8_t> pe8 = extra.Process(85, kCmyk32Pe8, 2, 1, {90, 40, 200, 0xFE, 90, 40, 200, 0x3E});
    EXPECT_EQ(pe8, (std::vector<uint8_t>{node[0], node[1], node[2], node[3], node[0], node[1], node[2], 0, 0xFE, 0x3E}));
}

TEST(ColourPipeline, GrayAndRgbConversions) {
    Conversion gray("", Formats("RGB24", "GRAY8"));
    ASSERT_TRUE(gray.Initialized());
    EXPECT_EQ(gray.Process(kRgb24, kGray8, 2, 1, {100, 50, 20, 255, 255, 255}),
              (std::vector<uint8_t>{uint8_t((5 * 100 + 9 * 50 + 2 * 20) >> 4), 255}));
    Conversion reorder("", Formats("RGB24", "BGR24"));
    ASSERT_TRUE(reorder.Initialized());
    EXPECT_EQ(reorder.Process(kRgb24, kBgr24, 1, 1, {1, 2, 3}), (std::vector<uint8_t>{3, 2, 1}));
    Conversion preview("", Formats("RGB24", "RGB24") + ",ID_CONVERSIONMODE=PREVIEW,ID_RGBCOLOR=VIVID");
    ASSERT_TRUE(preview.Initialized());
    const std::vector<uint8_t> vivid = preview.Process(kRgb24, kRgb24, 1, 1, {200, 40, 90});
    ASSERT_EQ(vivid.size(), 3u);
    EXPECT_GT(vivid[0], 200);  // stronger red
    EXPECT_LT(vivid[1], 40);
}

// The tone options and N_BLACKOPT of the conversion string shape the tables:
// at the grid levels mode 3 gives the adjusted nodes (below 255 exactly the
// node, 255 through the last cell), and the gray curve its adjusted entries.
TEST(ColourPipeline, ToneOptionsAndBlackOptimisationAdjustTheTables) {
    std::vector<uint8_t> nodes;
    for (int i = 0; i < 17; ++i) {
        for (int j = 0; j < 17; ++j) {
            for (int k = 0; k < 17; ++k) {
                nodes.insert(nodes.end(), {uint8_t(NodeLevel(i)), uint8_t(NodeLevel(j)), uint8_t(NodeLevel(k))});
            }
        }
    }
    nodes.resize(nodes.size() - 3);  // white pixels skip the table
    const struct {
        const char* options;
        test::Tones tones;
        int32_t blackOpt = 0;
    } cases[] = {
        {"N_CONTRAST=0", {.contrast = 0}},
        {"N_BRIGHTNESS=80,N_SATURATION=20,N_RCBALANCE=70,N_GMBALANCE=45",
         {.brightness = 80, .saturation = 20, .rc = 70, .gm = 45}},
        {"N_BLACKOPT=1", {}, 1},
        {"N_BLACKOPT=2,N_CONTRAST=30,N_BYBALANCE=0", {.contrast = 30, .by = 0}, 2},
    };
    for (const auto& c : cases) {
        LutSlot table = DefaultTable();
        CAdjustmentService service;
        if (service.SetupColor(test::ToneOptions(c.tones))) service.AdjustColorTable(table.data.get());
        if (c.blackOpt != 0) CAdjustmentService::OptimizeBlack({}, table.data.get());
        std::fill_n(table.data.get() + kCmykLutBytes - 4, 4, 255);

        Conversion conversion("", Formats("RGB24", "CMYK32") + "," + c.options);
        ASSERT_TRUE(conversion.Initialized()) << c.options;
        EXPECT_EQ(conversion.Process(kRgb24, kCmyk32, kLutNodes - 1, 1, nodes), Interpolated(table, nodes))
            << c.options;
    }

    ToneCurve expected = IdentityCurve();
    CAdjustmentService service;
    ASSERT_TRUE(service.SetupGray(test::ToneOptions({.brightness = 75, .contrast = 60})));
    service.AdjustGrayTable(expected.data());
    expected[255] = 255;
    std::vector<uint8_t> levels(256);
    for (int i = 0; i < 256; ++i) levels[i] = uint8_t(i);
    Conversion gray("", Formats("GRAY8", "GRAY8") + ",N_BRIGHTNESS=75,N_CONTRAST=60");
    ASSERT_TRUE(gray.Initialized());
    EXPECT_EQ(gray.Process(kGray8, kGray8, 256, 1, levels), std::vector<uint8_t>(expected.begin(), expected.end()));
}

// DOTCODE: the table's C, M and Y without K, and a full-K dot over them for
// the marker colour.
TEST(ColourPipeline, DotCodeMarkersPrintFullBlack) {
    for (const char* out : {"CMYK32", "KCMY8X4"}) {
        Conversion conversion("", Formats("RGB24", out) + ",ID_RGBCOLOR=DOTCODE");
        ASSERT_TRUE(conversion.Initialized()) << out;
        const std::vector<uint8_t> node = DefaultNode(200, 100, 50);
        const std::vector<uint8_t> expected =
            std::string(out) == "CMYK32"
                ? std::vector<uint8_t>{node[0], node[1], node[2], 255, node[0], node[1], node[2], 0}
                : std::vector<uint8_t>{255, 0, node[0], node[0], node[1], node[1], node[2], node[2]};
        EXPECT_EQ(conversion.Process(kRgb24, std::string(out) == "CMYK32" ? kCmyk32 : kKcmy8x4, 2, 1,
                                     {200, 100, 50, 1, 3, 2}),
                  expected)
            << out;
    }
}

// A raw page beside its description "tvdx.txt" in a temporary directory,
// and the creation string that points the handle at them.
class RawPage {
public:
    // `height` lines of `width` pixels of `bytes` bytes; the file cut to
    // `size` bytes when given.
    RawPage(int32_t width, int32_t height, int bytes, long size = -1) {
        std::string contents;
        for (int y = 0; y < height; ++y) {
            for (int i = 0; i < width * bytes; ++i) contents.push_back(static_cast<char>(Byte(y, i)));
        }
        if (size >= 0) contents.resize(static_cast<size_t>(size));
        dir_.Write("page.raw", contents);
        dir_.Write("tvdx.txt", "SOURCEFULLPATH=\"" + dir_.Path().string() + "\"\nCMYKRAW=\"page.raw\"\nWIDTH=" +
                                   std::to_string(width) + "\nHEIGHT=" + std::to_string(height) + "\n");
    }
    static uint8_t Byte(int line, int i) { return static_cast<uint8_t>(5 * line + 3 * i + 1); }
    std::string Creation() const { return "S_LIBFULLPATH=\"" + dir_.Path().string() + "\",S_LIBPREFIXNAME=\"tv\""; }

private:
    testing::TempDir dir_;
};

// The raw sources ignore the band's pixels and read the same page lines
// from the raw file: bands of 16 lines walk down a page of 40 lines, the
// lines past its end and the pixels past its width stay white.
TEST(ColourPipeline, RawSourcesReadTheirPageLinesFromTheRawFile) {
    constexpr int32_t kFileWidth = 6, kFileLines = 40, kWidth = 9, kLines = 16;
    const struct {
        const char* input;
        const char* output;
        int32_t inFormat, outFormat, bytes;
    } cases[] = {
        {"GRAY8DIRECT", "GRAY8", kGray8Direct, kGray8, 1},
        {"CMYK32DIRECT", "CMYK32", kCmyk32Direct, kCmyk32, 4},
        {"CMYK32DIRECT", "KCMY8X4", kCmyk32Direct, kKcmy8x4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        RawPage page(kFileWidth, kFileLines, c.bytes);
        Conversion conversion(page.Creation(), Formats(c.input, c.output) + ",N_SOURCEHEIGHT=48");
        ASSERT_TRUE(conversion.Initialized());
        for (int band = 0; band < 3; ++band) {
            const std::vector<uint8_t> out = conversion.Process(
                c.inFormat, c.outFormat, kWidth, kLines,
                std::vector<uint8_t>(size_t(kWidth) * kLines * c.bytes, 0));
            ASSERT_EQ(out.size(), size_t(kWidth) * kLines * c.bytes);
            for (int i = 0; i < kLines; ++i) {
                const int line = 16 * band + i;
                for (int x = 0; x < kWidth; ++x) {
                    for (int b = 0; b < c.bytes; ++b) {
                        const bool inFile = line < kFileLines && x < kFileWidth;
                        const uint8_t expected = inFile ? RawPage::Byte(line, x * c.bytes + b) : 255;
                        const size_t at = c.outFormat == kKcmy8x4
                                              ? size_t((b + 1) % 4) * kWidth * kLines + i * kWidth + x
                                              : size_t(i * kWidth + x) * c.bytes + b;
                        ASSERT_EQ(out[at], expected) << "band " << band << " line " << i << " pixel " << x;
                    }
                }
            }
        }
    }
}

// A file one byte short of its description fails every band; without a
// description the raw set-up still stands but no band converts.
TEST(ColourPipeline, RawSourceThatDoesNotMatchItsDescriptionFailsEveryBand) {
    RawPage shortPage(100, 50, 4, 19999);
    Conversion cut(shortPage.Creation(), Formats("CMYK32DIRECT", "CMYK32"));
    Conversion undescribed("", Formats("CMYK32DIRECT", "CMYK32"));
    for (Conversion* conversion : {&cut, &undescribed}) {
        ASSERT_TRUE(conversion->Initialized());
        for (int band = 0; band < 2; ++band) {
            int32_t result = -1;
            conversion->Process(kCmyk32Direct, kCmyk32, 100, 8, std::vector<uint8_t>(100 * 8 * 4, 0), &result);
            EXPECT_EQ(result, 0) << band;
        }
    }
}

// SHARPEN to CMYK smooths skin tones: a page band that carries its own
// context lines comes out as the kind-12 conversion of the smoothed colours.
TEST(ColourPipeline, SharpenToCmykConvertsTheSmoothedColours) {
    constexpr int32_t kWidth = 48, kLines = 10, kContext = 6;
    std::mt19937 rng(3);
    std::vector<uint8_t> page(size_t(kWidth) * (kLines + 2 * kContext) * 3);
    const int skin[3] = {200, 150, 120};
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(skin[i % 3] + int(rng() % 31) - 15);

    Conversion sharpened("ID_RGBIP=SHARPEN", Formats("RGB24", "CMYK32") + ",N_XRES=600,N_YRES=600");
    ASSERT_TRUE(sharpened.Initialized());
    ASSERT_EQ(sharpened.Info().extraLines, kContext);
    BandDescriptor in = InputBand(kRgb24, kWidth, kLines, page, kContext);
    BandDescriptor out = OutputBand(kCmyk32, kWidth, kLines);
    ASSERT_EQ(sharpened.ProcessBand(in, out), 1);
    const std::vector<uint8_t> result(out.data, out.data + out.bufferSize);

    // The same smoothing into RGB, then the plain conversion.
    std::vector<uint8_t> smoothed(size_t(kWidth) * kLines * 3, 255);
    BandDescriptor rgb = out;
    rgb.format = kRgb24;
    rgb.bytesPerLine = kWidth * 3;
    rgb.bufferSize = static_cast<int32_t>(smoothed.size());
    rgb.data = smoothed.data();
    rgb.lineTags = nullptr;
    ColorConversionState state;
    state.rgbipMode = 1;
    ASSERT_EQ(EnhanceRgbToRgb(in, rgb, state, {.resolutionClass = 1}), 1);
    const std::vector<uint8_t> own(page.begin() + kContext * kWidth * 3, page.end() - kContext * kWidth * 3);
    ASSERT_NE(smoothed, own) << "the page has smoothed pixels";
    Conversion plain("", Formats("RGB24", "CMYK32") + ",N_XRES=600,N_YRES=600");
    EXPECT_EQ(plain.Process(kRgb24, kCmyk32, kWidth, kLines, smoothed), result);
}

// The page-image step a conversion reports: wherever the kind of its bands
// reads the page analysis, the black-option kind 21 under contrast
// enhancement among them; not where no page is analysed.
TEST(ColourPipeline, ContrastEnhancementReportsItsPageImageStep) {
    const struct {
        const char* creation;
        const char* in;
        const char* out;
        const char* options;
        int32_t step;
    } cases[] = {
        {"ID_RGBIP=IBCE", "BGRE32", "CMYK32PE8", ",N_BLACKOPT=1,N_XRES=600,N_YRES=600", 16},
        {"ID_RGBIP=IBCE", "BGRE32", "CMYK32PE8", ",N_BLACKOPT=1,N_XRES=300,N_YRES=300", 8},
        {"ID_RGBIP=IBCE", "BGRE32", "CMYK32PE8", ",N_XRES=600,N_YRES=600", 16},
        {"ID_RGBIP=IBCE", "RGB24", "CMYK32", ",N_XRES=300,N_YRES=300", 8},
        {"ID_RGBIP=IBCE", "RGB24", "CMYK32", ",N_XRES=1200,N_YRES=1200", 0},
        {"ID_RGBIP=SHARPEN", "BGRE32", "CMYK32PE8", ",N_BLACKOPT=1,N_XRES=600,N_YRES=600", 0},
    };
    for (const auto& c : cases) {
        Conversion conversion(c.creation, Formats(c.in, c.out) + c.options);
        ASSERT_TRUE(conversion.Initialized()) << c.creation << " " << c.options;
        EXPECT_EQ(conversion.Info().ibceLineStep, c.step) << c.creation << " " << c.in << " " << c.options;
    }
}

// E to CMYK32PE8 with the black option and sharpening (kind 21): a white photo
// pixel (E 0xFE) takes the table's white wherever it stands in its band,
// the band's first pixel included, so a page comes out the same in bands of
// any height.
TEST(ColourPipeline, WhitePhotoPixelsComeOutTheSameInAnyBandHeight) {
    constexpr int32_t kWidth = 16, kLines = 12, kContext = 6;
    // Line y opens with y % 4 white photo pixels (all of line 5), then colours.
    std::vector<uint8_t> page(size_t(kWidth) * kLines * 4);
    for (int32_t y = 0; y < kLines; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = &page[(size_t(y) * kWidth + x) * 4];
            const bool white = x < y % 4 || y == 5;
            p[0] = white ? 255 : uint8_t(40 + 13 * x);
            p[1] = white ? 255 : uint8_t(30 + 17 * y);
            p[2] = white ? 255 : uint8_t(200 - 9 * x);
            p[3] = 0xFE;
        }
    }
    // The black option gives the table's white a K of its own.
    for (const char* creation : {"ID_RGBIP=SHARPEN", "ID_RGBIP=IBCE"}) {
        for (const char* format : {"BGRE32", "RGBE32"}) {
            SCOPED_TRACE(::testing::Message() << creation << " " << format);
            const int32_t formatId = std::string(format) == "BGRE32" ? kBgre32 : 86;
            Conversion conversion(creation, Formats(format, "CMYK32PE8") + ",N_BLACKOPT=1,N_XRES=600,N_YRES=600");
            ASSERT_TRUE(conversion.Initialized());
            ASSERT_EQ(conversion.Info().extraLines, kContext);
            // The page's C, M, Y, K bytes and then its E plane, from bands of
            // `bandLines` lines with their context (blank beyond the page).
            const auto convert = [&](int32_t bandLines) {
                std::vector<uint8_t> cmyk, objects;
                for (int32_t first = 0; first < kLines; first += bandLines) {
                    const int32_t lines = std::min(bandLines, kLines - first);
                    std::vector<uint8_t> band(size_t(lines + 2 * kContext) * kWidth * 4, 0xFF);
                    const int32_t end = std::min(first + lines + kContext, kLines);
                    for (int32_t y = std::max(first - kContext, 0); y < end; ++y) {
                        std::copy_n(page.begin() + size_t(y) * kWidth * 4, kWidth * 4,
                                    band.begin() + size_t(y - first + kContext) * kWidth * 4);
                    }
                    BandDescriptor in = InputBand(formatId, kWidth, lines, band, kContext);
                    BandDescriptor out = OutputBand(kCmyk32Pe8, kWidth, lines);
                    EXPECT_EQ(conversion.ProcessBand(in, out), 1) << first;
                    if (out.data == nullptr) return std::vector<uint8_t>{};
                    const size_t colourBytes = size_t(lines) * kWidth * 4;
                    cmyk.insert(cmyk.end(), out.data, out.data + colourBytes);
                    objects.insert(objects.end(), out.data + colourBytes,
                                   out.data + colourBytes + size_t(lines) * kWidth);
                }
                cmyk.insert(cmyk.end(), objects.begin(), objects.end());
                return cmyk;
            };
            const std::vector<uint8_t> whole = convert(kLines);
            ASSERT_EQ(whole.size(), size_t(kWidth) * kLines * 5);
            // The table's white is not the blank white, so the case shows.
            const std::vector<uint8_t> white(whole.begin() + 5 * kWidth * 4, whole.begin() + 5 * kWidth * 4 + 4);
            EXPECT_NE(white, (std::vector<uint8_t>{255, 255, 255, 255}));
            for (int32_t y = 0; y < kLines; ++y) {
                for (int32_t x = 0; x < y % 4; ++x) {
                    const auto at = whole.begin() + (size_t(y) * kWidth + x) * 4;
                    EXPECT_EQ(std::vector<uint8_t>(at, at + 4), white) << "line " << y << " pixel " << x;
                }
            }
            for (const int32_t bandLines : {1, 5}) EXPECT_EQ(convert(bandLines), whole) << bandLines << " lines a band";
        }
    }
}

// A printing job under contrast enhancement: the page image that comes with
// the page start turns the sharpening and the smoothing of colour pages off.
// With both off and the page image asking for no tone mapping, the job
// carries the bands of the same conversion without contrast enhancement.
TEST(ColourPipeline, PageImageTurnsColourSharpeningAndSmoothingOff) {
    constexpr int32_t kDpi = 600;
    for (const auto& [output, outputId] : {std::pair{"CMYK32", kCmyk32}, std::pair{"RGB24", kRgb24}}) {
        SCOPED_TRACE(output);
        // Skin tones with noise and a dark edge every 24 columns: something
        // to smooth and something to sharpen.
        std::mt19937 rng(5);
        const auto pixel = [&](int32_t x) {
            if (x % 24 < 3) return std::array<uint8_t, 3>{40, 60, 90};
            return std::array<uint8_t, 3>{uint8_t(200 + rng() % 21 - 10), uint8_t(150 + rng() % 21 - 10),
                                          uint8_t(120 + rng() % 21 - 10)};
        };
        const auto run = [&](const std::string& creation, uint8_t sharpenOff, uint8_t smoothingOff) {
            testing::ModeFourJob job(1000, "RGB24", kRgb24, output, outputId, kDpi, creation);
            EXPECT_TRUE(job.Ready());
            EXPECT_EQ(job.Conversion().ibceLineStep, creation.empty() ? 0 : 16);
            const std::vector<uint8_t> reduced(8 * 8 * 3, 128);
            IbcePageImage image{};
            image.format = kRgb24;
            image.width = image.lines = 8;
            image.bytesPerLine = 24;
            image.data = reduced.data();
            image.noBlockMapping = image.noHueGains = image.noPageMeasures = 1;
            image.sharpenOff = sharpenOff;
            image.smoothingOff = smoothingOff;
            JobRecord record{};
            EXPECT_EQ(job.Command(TVRA_OUTPUT_START_JOB, &record), 1);
            PageSetup setup{};
            setup.paperCode = 256;  // custom, margins of 100 dots
            setup.pageWidth = 200 + 96;
            setup.pageHeight = 200 + 96;
            setup.xResolution = setup.yResolution = kDpi;
            setup.copies = 1;
            setup.pageImage = &image;
            job.Size(record.startPageCapacity);
            BandDescriptor told{};
            EXPECT_EQ(job.Command(TVRA_OUTPUT_START_PAGE, &setup, &told), 1);
            job.Size(setup.bandBufferSize);
            const int32_t own = testing::ModeFourJob::OwnLines(told);
            for (int32_t n = 0; own > 0 && n * own < setup.bandAreaLines; ++n) {
                rng.seed(5);  // every line alike, the context lines included
                std::vector<uint8_t> line;
                for (int32_t x = 0; x < told.width; ++x) {
                    const auto p = pixel(x);
                    line.insert(line.end(), p.begin(), p.end());
                }
                std::vector<uint8_t> data;
                for (int32_t y = 0; y < told.lines; ++y) data.insert(data.end(), line.begin(), line.end());
                EXPECT_EQ(job.WriteBand(told, n, data), 1) << n;
            }
            EndPageRecord end{};
            job.Size(record.endPageCapacity);
            EXPECT_EQ(job.Command(TVRA_OUTPUT_END_PAGE, &end), 1);
            job.Size(end.endJobCapacity);
            EXPECT_EQ(job.Command(TVRA_OUTPUT_END_JOB, nullptr), 1);
            return job.Stream();
        };
        const std::vector<uint8_t> enhanced = run("ID_RGBIP=IBCE", 0, 0);
        const std::vector<uint8_t> unsharpened = run("ID_RGBIP=IBCE", 1, 0);
        const std::vector<uint8_t> unsmoothed = run("ID_RGBIP=IBCE", 0, 1);
        const std::vector<uint8_t> neither = run("ID_RGBIP=IBCE", 1, 1);
        const std::vector<uint8_t> plain = run("", 0, 0);
        ASSERT_FALSE(plain.empty());
        EXPECT_EQ(neither, plain);
        EXPECT_NE(unsharpened, enhanced);
        EXPECT_NE(unsmoothed, enhanced);
        EXPECT_NE(unsharpened, plain);
        EXPECT_NE(unsmoothed, plain);
        EXPECT_NE(unsharpened, unsmoothed);
    }
}

}  // namespace
}  // namespace tvra
