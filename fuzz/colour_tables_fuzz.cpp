// Feeds the colour stage's table loaders through the exported functions.
// Each input is a recipe: a conversion (CMYK, object and E-class CMYK, CMYK
// curves only, previews with built-in or user tables, gray with and
// without screening), a few options, and the tables of a colour-table memory
// image written by the container writer, each table's header words and
// length taken from the input. The image goes in as the driver's memory
// image, or as a colour-table file with a second image as the user file
// that overrides it; with the driver's-table option (EXT3D) one table block
// takes its place. The conversion is set up, and one band is converted and
// screened.
//
// An empty corpus folder is seeded on start with one well-formed recipe per
// conversion, so the fuzzer starts with tables the loaders accept.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "colour/cts_writer.h"
#include "interface/pixel_format.h"
#include "tvra.h"

using namespace tvra;

namespace {

// Draws values from the input; zeros once it is used up.
class Recipe {
public:
    Recipe(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Writes recipes: the seeds.
class RecipeWriter {
public:
    RecipeWriter& Byte(uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    RecipeWriter& Word(uint16_t value) { return Byte(static_cast<uint8_t>(value)).Byte(static_cast<uint8_t>(value >> 8)); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

struct ConversionChoice {
    const char* formats;
    int32_t input, output;
};

const ConversionChoice kConversions[] = {
    {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=CMYK32", kRgb24, kCmyk32},
    {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY8X4", kRgb24, kKcmy8x4},
    {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4", kRgb24, kKcmy1x4},
    {"ID_INPUTFORMAT=BGRO32,ID_OUTPUTFORMAT=CMYK32PO8", kBgro32, kCmyk32Po8},
    {"ID_INPUTFORMAT=BGRO32,ID_OUTPUTFORMAT=KCMY1X4", kBgro32, kKcmy1x4},
    {"ID_INPUTFORMAT=BGRE32,ID_OUTPUTFORMAT=CMYK32PE8", kBgre32, kCmyk32Pe8},
    {"ID_INPUTFORMAT=CMYK32DIRECT,ID_OUTPUTFORMAT=CMYK32", kCmyk32Direct, kCmyk32},
    {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=RGB24,ID_CONVERSIONMODE=PREVIEW,ID_RGBCOLOR=USER", kRgb24, kRgb24},
    {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=BGR24,ID_CONVERSIONMODE=PREVIEW,ID_RGBCOLOR=VIVID", kRgb24, kBgr24},
    {"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1", kGray8, kBlack1},
    {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=BLACK4", kRgb24, kBlack4},
    {"ID_INPUTFORMAT=GRAY8PO8,ID_OUTPUTFORMAT=BLACK2", kGray8Po8, kBlack2},
    {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=GRAY8", kRgb24, kGray8},
};
constexpr size_t kConversionCount = sizeof kConversions / sizeof kConversions[0];
constexpr size_t kUserPreview = 7;

// Options that change which tables are asked for.
const char* const kModes[] = {"", ",ID_CONVERSIONMODE=PSEMUL", ",ID_CONVERSIONMODE=PCLEMUL", ""};
const char* const kDocTypes[] = {"", ",ID_DOCTYPE=PHOTO", ",ID_DOCTYPE=BUSINESS", ",ID_DOCTYPE=CAD",
                                 ",ID_DOCTYPE=WEBPAGE", "", "", ""};
const char* const kAdjustments[] = {"", ",N_BLACKOPT=1", ",N_BLACKOPT=2", ",N_BRIGHTNESS=60",
                                    ",ID_RGBCOLOR=VIVID", ",ID_QUALITY=DRAFT", ",ID_PAPERTYPE=PHOTO220", ""};

// Flag bits of a recipe's second byte.
constexpr uint8_t kDriverTable = 1;  // ID_EXTTABLE=EXT3D, the table block instead of the image
constexpr uint8_t kSwappedOrder = 2;
// The image as the colour-table file, and a second one as the user file
// that overrides it, in place of the memory image.
constexpr uint8_t kAsFiles = 4;
constexpr uint8_t kSwappedUserOrder = 8;

// The table ids the colour set-up reads.
const uint32_t kTableIds[] = {0, 1, 5, 6, 30, 31, 32, 100, 100000, 100001, 100100, 100101};
constexpr size_t kTableIdCount = sizeof kTableIds / sizeof kTableIds[0];

// What a table's payload is.
enum Shape : uint8_t { kLutRecord, kBareLut, kCurveRecord, kRecordArray, kParameterBlock, kRawBytes, kShapeCount };

// Large enough for any table the loaders take, with room to spare.
constexpr uint64_t kMostPayload = 1 << 17;

// Fills from `from` on with a pattern chosen by `seed`, copied from one
// table made at start (a loop here would be instrumented, and slow).
void Fill(std::vector<uint8_t>& bytes, size_t from, uint8_t seed) {
    static const std::vector<uint8_t> pattern = [] {
        std::vector<uint8_t> p(kMostPayload + 256);
        for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 37 + (i >> 8) * 11);
        return p;
    }();
    if (from < bytes.size()) std::memcpy(bytes.data() + from, pattern.data() + seed, bytes.size() - from);
}

// A length declared by the payload's words, moved by a small signed step.
size_t Adjusted(uint64_t declared, uint8_t step) {
    const int64_t moved = static_cast<int64_t>(std::min(declared, kMostPayload)) + static_cast<int8_t>(step);
    return static_cast<size_t>(std::clamp<int64_t>(moved, 0, int64_t{kMostPayload}));
}

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Grid, channels and sample bytes, then a length step and a fill seed.
std::vector<uint8_t> LutBlock(Recipe& in) {
    const uint16_t grid = in.Word(), channels = in.Word(), sampleBytes = in.Word();
    const uint64_t g = grid;
    const uint64_t declared = 6 + g * g * g * channels * sampleBytes;
    std::vector<uint8_t> block(std::max<size_t>(Adjusted(declared, in.Byte()), 6));
    PutWord(block, 0, grid);
    PutWord(block, 2, channels);
    PutWord(block, 4, sampleBytes);
    Fill(block, 6, in.Byte());
    return block;
}

std::vector<uint8_t> InParameterBlock(const std::vector<uint8_t>& data, uint32_t count16) {
    CtsParameterBlock head;
    head.count16B = std::min<uint32_t>(count16, static_cast<uint32_t>(data.size() / 2));
    head.count8B = static_cast<uint32_t>(data.size() - 2 * head.count16B);
    std::vector<uint8_t> payload(kCtsParameterHeadSize + data.size());
    head.Write(payload.data());
    std::copy(data.begin(), data.end(), payload.begin() + kCtsParameterHeadSize);
    return payload;
}

std::vector<uint8_t> Payload(Recipe& in) {
    switch (in.Byte() % kShapeCount) {
        case kLutRecord: return InParameterBlock(LutBlock(in), 3);
        case kBareLut: return LutBlock(in);
        case kCurveRecord: {
            std::vector<uint8_t> curve(Adjusted(256, in.Byte()));
            Fill(curve, 0, in.Byte());
            return InParameterBlock(curve, 0);
        }
        case kRecordArray: {
            const uint8_t count = in.Byte();
            const size_t recordBytes = in.Byte() % 2 == 0 ? 32 : 8;
            std::vector<uint8_t> data(std::max<size_t>(Adjusted(4 + recordBytes * count, in.Byte()), 4));
            Fill(data, 4, in.Byte());
            data[0] = count;
            return InParameterBlock(data, 0);
        }
        case kParameterBlock: {
            CtsParameterBlock head;
            head.count32A = in.Byte();
            head.count16B = in.Word();
            head.count8B = in.Word();
            std::vector<uint8_t> payload(kCtsParameterHeadSize + Adjusted(head.DataSize(), in.Byte()));
            head.Write(payload.data());
            Fill(payload, kCtsParameterHeadSize, in.Byte());
            return payload;
        }
        default: {
            std::vector<uint8_t> bytes(in.Word() % 4096);
            Fill(bytes, 0, in.Byte());
            return bytes;
        }
    }
}

// A key of zeros matches every request; otherwise a channel and an object
// type, or byte 0 for the document-type tables.
std::array<uint8_t, 12> Key(Recipe& in) {
    std::array<uint8_t, 12> key{};
    const uint8_t choice = in.Byte();
    if (choice >= 128) {
        key[3] = choice % 6;
        key[4] = (choice / 6) % 3;
    } else if (choice >= 64) {
        key[0] = choice % 8;
    }
    return key;
}

std::vector<uint8_t> Image(Recipe& in, bool swapped) {
    CCTSWriter writer;
    const int tables = in.Byte() % 9;
    for (int t = 0; t < tables; ++t) {
        const uint8_t idChoice = in.Byte();
        const uint32_t id = kTableIds[idChoice % kTableIdCount];
        const std::array<uint8_t, 12> key = Key(in);
        writer.AddTable(id, key, Payload(in));
    }
    return writer.Write(swapped ? CtsByteOrder::Swapped : CtsByteOrder::Native);
}

// The fuzzer's own folder; no file there has the default colour-table name,
// so only the memory image or the files named in the string serve.
const std::string& PrivateFolder() {
    static const std::string* folder = [] {
        auto* path = new std::string("/tmp/tvra_colour_tables_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(*path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(PrivateFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// One band of `width` x `lines` from a colourful ramp, through mode 3.
void ConvertOneBand(void* handle, const ConversionChoice& choice, int32_t width, int32_t lines, uint8_t seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(GetBandBufferSize(lines, GetBytesPerLine(width, choice.input),
                                                                      width, choice.input)));
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>((i % 7 == 6) ? 255 : seed + i * 37 + (i / 3) * 11);
    }
    BandDescriptor in{};
    in.format = choice.input;
    in.width = width;
    in.lines = lines;
    in.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(width, choice.input));
    in.bufferSize = static_cast<int32_t>(pixels.size());
    in.data = pixels.data();
    BandDescriptor out{};
    out.format = choice.output;
    out.width = width;
    out.lines = lines;
    out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(width, choice.output));
    out.bufferSize = static_cast<int32_t>(GetBandBufferSize(lines, out.bytesPerLine, width, choice.output));
    if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &in, &out) != 0 && out.data != nullptr && out.bufferSize > 0) {
        volatile uint8_t last = out.data[out.bufferSize - 1];
        (void)last;
    }
}

// Well-formed recipes: a CMYK table, its curves and a generic table; the
// same through the driver's table; a user preview table; gray curves; a
// document-type record array with its map.
std::vector<std::vector<uint8_t>> Seeds() {
    const auto lut = [](RecipeWriter& w, Shape shape, uint16_t channels, uint16_t sampleBytes) {
        w.Byte(shape).Word(17).Word(channels).Word(sampleBytes).Byte(0).Byte(0x35);
    };
    const auto curve = [](RecipeWriter& w) { w.Byte(kCurveRecord).Byte(0).Byte(3); };
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t conversion = 0; conversion < kConversionCount; ++conversion) {
        RecipeWriter w;
        w.Byte(conversion).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0x20);  // conversion, flags, options, band
        w.Byte(5);                                                      // tables
        w.Byte(2).Byte(0);  lut(w, kLutRecord, 4, 1);                   // id 5
        w.Byte(0).Byte(0);  lut(w, kBareLut, 4, 2);                     // id 0
        w.Byte(3).Byte(0);  curve(w);                                   // id 6
        w.Byte(7).Byte(0);  lut(w, kLutRecord, 3, conversion == kUserPreview ? 2 : 1);  // id 100
        w.Byte(1).Byte(128 + 5);  curve(w);                             // id 1, gray channel
        seeds.push_back(w.Bytes());
    }
    RecipeWriter driver;
    driver.Byte(0).Byte(kDriverTable).Byte(0).Byte(0).Byte(0).Byte(0x20);
    lut(driver, kBareLut, 4, 1);
    seeds.push_back(driver.Bytes());
    RecipeWriter documents;
    documents.Byte(0).Byte(0).Byte(0).Byte(2).Byte(0).Byte(0x20);  // BUSINESS
    documents.Byte(2);
    documents.Byte(5).Byte(0).Byte(kRecordArray).Byte(4).Byte(0).Byte(0).Byte(9);          // id 31
    documents.Byte(4).Byte(64 + 2);  lut(documents, kLutRecord, 3, 1);                      // id 30
    seeds.push_back(documents.Bytes());
    // Files: a CMYK table overridden by the user file's; a user preview table.
    for (const uint8_t conversion : {uint8_t{0}, uint8_t{kUserPreview}}) {
        RecipeWriter files;
        files.Byte(conversion).Byte(kAsFiles).Byte(0).Byte(0).Byte(0).Byte(0x20);
        files.Byte(1).Byte(2).Byte(0);
        lut(files, kLutRecord, 4, 1);  // primary: id 5
        files.Byte(2).Byte(2).Byte(0);
        lut(files, kLutRecord, 4, 2);  // user: id 5
        files.Byte(7).Byte(0);
        lut(files, kLutRecord, 3, 1);  // and id 100
        seeds.push_back(files.Bytes());
    }
    return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The first argument that is not a flag is the corpus folder.
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (arg[0] == '-') continue;
        std::error_code error;
        if (!std::filesystem::is_directory(arg, error) || !std::filesystem::is_empty(arg, error)) break;
        int n = 0;
        for (const std::vector<uint8_t>& seed : Seeds()) {
            WriteFile(std::string(arg) + "/seed-" + std::to_string(n++), seed);
        }
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Recipe in(data, size);
    const ConversionChoice& choice = kConversions[in.Byte() % kConversionCount];
    const uint8_t flags = in.Byte();
    const uint8_t options = in.Byte();
    const uint8_t documentType = in.Byte();
    const int32_t width = 1 + in.Byte() % 48;
    const int32_t lines = 1 + in.Byte() % 8;

    const bool driverTable = flags & kDriverTable;
    const bool asFiles = !driverTable && (flags & kAsFiles);
    const std::vector<uint8_t> table = driverTable ? LutBlock(in) : Image(in, flags & kSwappedOrder);
    std::string creation = "S_LIBFULLPATH=\"" + PrivateFolder() + "\",ID_SIMD=OFF";
    if (driverTable) creation += ",ID_EXTTABLE=EXT3D";
    if (asFiles) {
        const std::string primary = PrivateFolder() + "/primary.cts", user = PrivateFolder() + "/user.ucs";
        if (!WriteFile(primary, table) || !WriteFile(user, Image(in, flags & kSwappedUserOrder))) return 0;
        creation += ",S_CTSFULLNAME=\"" + primary + "\",S_UCSFULLNAME=\"" + user + "\"";
    }
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(creation.c_str(), &handleInfo);
    if (handle == nullptr) return 0;

    std::string conversion = choice.formats;
    conversion += kModes[options % 4];
    conversion += kAdjustments[(options / 4) % 8];
    conversion += kDocTypes[documentType % 8];

    ConversionInfo info{};
    if (!table.empty() && !asFiles) {
        info.externalTable = table.data();
        info.externalTableSize = table.size();
    }
    if (TVRA_InitializeConversion(handle, conversion.c_str(), &info) != 0) {
        ConvertOneBand(handle, choice, width, lines + 2 * std::max(info.extraLines, 0), options);
    }
    TVRA_ReleaseHandle(handle);
    return 0;
}
