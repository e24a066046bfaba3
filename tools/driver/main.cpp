// A stand-in for the printer driver that loads the library: creates a handle
// from a creation string, sets up a conversion from a conversion string and
// sends a page, as raster bands (processing mode 3) or as a printing job
// (processing mode 4), reporting what the library returned.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "band_runs.h"
#include "conversion_string.h"
#include "gray_page.h"
#include "page_image.h"
#include "page_placement.h"
#include "table_request.h"
#include "tvra.h"

namespace {

// Settings of one run, filled by ParseArguments and completed by main. The defaults make a run
// without arguments valid: the sample page goes out as RGB24 in mode 3. Negative numbers mark
// emulation and objectByte as not given, because 0 is a value that can be asked for.
struct DriverOptions {
    // No library folder: the colour-table and "dx.txt" files are looked for
    // in the working folder, never in one that any user can write to.
    std::string creation = "S_LIBPREFIXNAME=\"TV\"";
    std::string conversion = "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4,N_XRES=600,N_YRES=600";
    std::string input;
    std::string output;
    int32_t bandLines = 128;
    int32_t mode = 3;
    int32_t pages = 1;
    int32_t emulation = -1;  // none given: the creation string's
    int32_t objectByte = -1;  // none given: 0 for BGRO32, 0xFE for BGRE32
    std::optional<int32_t> paperCode;  // none given: the page's paper, else A4
    driver::TableRequest table;  // processing mode 1
};

// Size of the page made when no input file is named; its 800 lines split into four strips of 200
// in MakeSamplePage.
constexpr int32_t kSampleWidth = 640;
constexpr int32_t kSampleHeight = 800;

// Writes to stderr, which keeps stdout for the report of the run. The text is a printf format with
// one %s for the program name, so a literal percent sign added to it must be doubled. The defaults
// it quotes are typed by hand and have to follow those of DriverOptions.
void PrintUsage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--create STRING] [--convert STRING] [--mode 1|3|4]\n"
                 "          [--input FILE] [--output FILE] [--band-lines N]\n"
                 "          [--emulation ID] [--pages N] [--paper NAME|CODE] [--object-byte N]\n"
                 "          [--table ID] [--key HEX] [--image FILE]\n"
                 "          [--kind N] [--values N,N,...] [--base ID]\n"
                 "  --create STRING   the creation string of the handle (default: tables\n"
                 "                    from the working folder, S_LIBPREFIXNAME=\"TV\")\n"
                 "  --convert STRING  the conversion string (ID_INPUTFORMAT and N_SOURCEHEIGHT\n"
                 "                    are added from the page when it lacks them)\n"
                 "  --mode 1|3|4      a user-colour-table request (1; the creation string names\n"
                 "                    the operation with ID_UCSSERVICE, or asks for the gray\n"
                 "                    conversion of the page with ID_GRAYSCALEENHANCEMENT=ON,\n"
                 "                    written as a PPM), raster bands (3, the default) or a\n"
                 "                    printing job (4)\n"
                 "  --input FILE      the page: a binary PGM or PPM; a sample page without it\n"
                 "  --output FILE     where to write what the library returned\n"
                 "  --band-lines N    lines per band in mode 3 (default 128, at least the\n"
                 "                    conversion's extra lines); in mode 4 the library chooses\n"
                 "  --emulation ID    the printer language of mode 4 (N_EMULID: 10 PDF, 20 PCLm,\n"
                 "                    30 PWG raster, 1000 raw bands, 1001 raw bitmap, 1002\n"
                 "                    bitmap dumps, ...); PDF and PCLm take GRAY8, RGB24 or\n"
                 "                    32-bit B, G, R, x output\n"
                 "  --pages N         pages of the job in mode 4 (default 1), each the same page\n"
                 "  --paper NAME|CODE the paper of mode 4: A3, A4, A5, LETTER, LEGAL or a Windows\n"
                 "                    paper code of the library's paper table (default: the paper\n"
                 "                    whose sheet or band area the page's size is, else A4)\n"
                 "  --object-byte N   the object byte of every pixel of BGRO32 and BGRE32 bands\n"
                 "                    (0 to 255; default 0 for BGRO32, 254 for BGRE32)\n"
                 "  --table ID        mode 1: the table id of the request (MAKEBASE: the first id\n"
                 "                    of the range kept)\n"
                 "  --key HEX         mode 1: the key bytes as hexadecimal digits\n"
                 "  --image FILE      mode 1: a table file handed over as a memory image\n"
                 "  --kind N          mode 1, MAKEUCS and MAKEUCS_BUFF: the adjustment kind, with\n"
                 "  --values N,N,...  its parameter values and\n"
                 "  --base ID         the base table id (default 5); the preview is the identity\n"
                 "In mode 3 the output band is the input band scaled by N_XRES and N_YRES over\n"
                 "N_SRCXR and N_SRCYR (each defaulting to the device resolution).\n"
                 "In mode 4 a page the size of a sheet of the paper table at N_XRES x N_YRES\n"
                 "(within 1/100 inch) is that sheet: its band area is sent from the printable\n"
                 "area's top-left corner, so every pixel prints where it stands. Any other page\n"
                 "is laid from that corner, cropped to the band area.\n",
                 program);
}

// Consumes the arguments in pairs, since each option takes a value; a lone last word fails, so a
// bare --help ends in the usage text. A repeated option replaces its earlier value, except
// --values, which appends. On false the options may be partly filled, and main stops without using
// them.
bool ParseArguments(int argc, char** argv, DriverOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (std::strcmp(argument, "--create") == 0) {
            options.creation = value;
        } else if (std::strcmp(argument, "--convert") == 0) {
            options.conversion = value;
        } else if (std::strcmp(argument, "--input") == 0) {
            options.input = value;
        } else if (std::strcmp(argument, "--output") == 0) {
            options.output = value;
        } else if (std::strcmp(argument, "--band-lines") == 0) {
            // atoi gives 0 for text that does not start with a number, so the range test that
            // follows turns away words as well as zero and negative counts.
            options.bandLines = std::atoi(value);
            if (options.bandLines <= 0) return false;
        } else if (std::strcmp(argument, "--pages") == 0) {
            options.pages = std::atoi(value);
            if (options.pages <= 0) return false;
        } else if (std::strcmp(argument, "--emulation") == 0) {
            // Zero is accepted here, unlike for bands and pages; negative ids are refused because
            // they would be taken for the "none given" mark.
            options.emulation = std::atoi(value);
            if (options.emulation < 0) return false;
        } else if (std::strcmp(argument, "--paper") == 0) {
            // The name or code is resolved while parsing, so a paper the table does not list stops
            // the run before a handle exists.
            options.paperCode = driver::PaperCodeOf(value);
            if (!options.paperCode) return false;
        } else if (std::strcmp(argument, "--object-byte") == 0) {
            char* end = nullptr;
            // Base 0 accepts decimal, hexadecimal and octal, so 254, 0xFE and 0376 are the same
            // byte. The end pointer must have moved and must stand on the terminator, which
            // refuses both an empty value and trailing text.
            const long byte = std::strtol(value, &end, 0);
            if (end == value || *end != '\0' || byte < 0 || byte > 255) return false;
            options.objectByte = static_cast<int32_t>(byte);
        } else if (std::strcmp(argument, "--mode") == 0) {
            // The set is closed here because main treats a mode that is neither 1 nor 3 as a
            // printing job.
            options.mode = std::atoi(value);
            if (options.mode != 1 && options.mode != 3 && options.mode != 4) return false;
        } else if (std::strcmp(argument, "--table") == 0) {
            options.table.tableId = std::atoll(value);
        } else if (std::strcmp(argument, "--key") == 0) {
            options.table.keyHex = value;
        } else if (std::strcmp(argument, "--image") == 0) {
            options.table.imagePath = value;
        } else if (std::strcmp(argument, "--kind") == 0) {
            options.table.kind = std::atoi(value);
            if (options.table.kind < 0) return false;
        } else if (std::strcmp(argument, "--base") == 0) {
            options.table.baseId = std::atoi(value);
        } else if (std::strcmp(argument, "--values") == 0) {
            // Each pass reads one number and steps over the comma behind it: "10,-5,0x20" appends
            // 10, -5 and 32. An empty item as in "1,,2" fails because strtol does not move, while
            // a trailing comma passes, since the loop then stands on the terminator.
            for (const char* at = value; *at != '\0';) {
                char* end = nullptr;
                options.table.values.push_back(static_cast<int32_t>(std::strtol(at, &end, 0)));
                if (end == at || (*end != ',' && *end != '\0')) return false;
                at = *end == ',' ? end + 1 : end;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Mode 1 with the gray conversion: the creation string turns it on.
bool AsksForGrayConversion(const std::string& creation) {
    // An absent key or an empty value counts as no, like the three spellings of off listed here;
    // ON and other text count as yes. In mode 1 main uses the answer to choose between the gray
    // conversion and a table request.
    const std::optional<std::string> value = driver::ValueOf(creation, "ID_GRAYSCALEENHANCEMENT");
    return value && !value->empty() && *value != "OFF" && *value != "off" && *value != "0";
}

// The page of --input, or the sample page of `sampleChannels` channels;
// empty (with a message) when the file is not a page.
std::optional<driver::PageImage> PageOf(const DriverOptions& options, int32_t sampleChannels) {
    // The channel count shapes the sample page only. A file keeps its own, so callers look at
    // page.channels afterwards.
    if (options.input.empty()) return driver::MakeSamplePage(kSampleWidth, kSampleHeight, sampleChannels);
    std::optional<driver::PageImage> read = driver::ReadPnm(options.input);
    if (!read) std::fprintf(stderr, "%s: not a binary PGM or PPM file\n", options.input.c_str());
    return read;
}

// The page (a gray page as RGB) through the gray conversion.
int RunGrayPage(const DriverOptions& options) {
    std::optional<driver::PageImage> read = PageOf(options, 3);
    if (!read) return 2;
    driver::PageImage page = std::move(*read);
    // The sample page was asked for with three channels, so only a PGM file gets here with one.
    if (page.channels == 1) {
        const uint8_t* levels = page.Pixels();
        const size_t count = static_cast<size_t>(page.width) * page.height;
        std::vector<uint8_t> rgb;
        rgb.reserve(3 * count);
        // Each level is repeated for R, G and B: the two pixels 10, 200 become 10, 10, 10, 200,
        // 200, 200.
        for (size_t i = 0; i < count; ++i) rgb.insert(rgb.end(), 3, levels[i]);
        page.pixels = std::move(rgb);
        // Pixels() prefers the mapping over the vector, so the mapping has to go for the widened
        // bytes to be seen. It must stay until the loop is done, because `levels` points into it.
        page.mappedPixels.reset();
        page.channels = 3;
    }
    return driver::RunGrayConversion(options.creation, std::move(page), options.output);
}

}  // namespace

// Mode 1 branches off early to its own runners. Modes 3 and 4 share one path: complete the
// conversion string from the page, create the handle, initialize the conversion, collect the
// settings, send the page and release the handle. Both strings must be complete before the library
// call that takes them, and the settings need what initialization returned.
int main(int argc, char** argv) {
    DriverOptions options;
    if (!ParseArguments(argc, argv, options)) {
        PrintUsage(argv[0]);
        return 2;
    }
    if (options.mode == 1 && AsksForGrayConversion(options.creation)) return RunGrayPage(options);
    if (options.mode == 1) {
        // The request carries its own copies of these two, because --create and --output serve the
        // other modes too and are parsed into the common options.
        options.table.creation = options.creation;
        options.table.outputPath = options.output;
        return driver::RunTableRequest(options.table);
    }

    // The page, and the input format that goes with it.
    std::optional<int32_t> inputFormat =
        driver::FormatOf(options.conversion, "ID_INPUTFORMAT", "N_INPUTFORMAT");
    // An empty format compares unequal to kGray8, so a gray sample is made only when the
    // conversion string asks for GRAY8 input. In the other cases the sample is RGB.
    std::optional<driver::PageImage> read = PageOf(options, inputFormat == driver::kGray8 ? 1 : 3);
    if (!read) return 2;
    driver::PageImage page = std::move(*read);
    // The library learns the format from the string alone, so the one derived from the page is
    // appended as well as kept. A PGM file with a conversion string of just
    // ID_OUTPUTFORMAT=KCMY1X4 gains ",ID_INPUTFORMAT=GRAY8".
    if (!inputFormat) {
        inputFormat = page.channels == 1 ? driver::kGray8 : driver::kRgb24;
        options.conversion += page.channels == 1 ? ",ID_INPUTFORMAT=GRAY8" : ",ID_INPUTFORMAT=RGB24";
    }
    // Refused before the handle is created, so this return has nothing to release.
    if (*inputFormat != driver::kGray8 && *inputFormat != driver::kRgb24 &&
        *inputFormat != driver::kCmyk32 && *inputFormat != driver::kBgro32 &&
        *inputFormat != driver::kBgre32 && *inputFormat != driver::kGray8Direct &&
        *inputFormat != driver::kCmyk32Direct) {
        std::fprintf(stderr, "the stand-in sends GRAY8, RGB24, CMYK32, BGRO32, BGRE32, GRAY8DIRECT or "
                             "CMYK32DIRECT bands only\n");
        return 2;
    }
    // A height given by the user stays; otherwise the full page height is added, 800 for the
    // sample page.
    if (!driver::ValueOf(options.conversion, "N_SOURCEHEIGHT")) {
        options.conversion += ",N_SOURCEHEIGHT=" + std::to_string(page.height);
    }
    std::printf("page:              %d x %d, %s\n", page.width, page.height,
                page.channels == 1 ? "gray" : "RGB");

    // Has to come before TVRA_CreateHandle, which receives the id only through this string. The
    // settings later read N_EMULID back from the same string, so an id written directly in
    // --create works without the option.
    if (options.emulation >= 0) {
        options.creation += ",N_EMULID=" + std::to_string(options.emulation);
    }
    std::printf("creation string:   %s\n", options.creation.c_str());
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(options.creation.c_str(), &handleInfo);
    if (handle == nullptr) {
        std::printf("TVRA_CreateHandle failed\n");
        return 1;
    }
    std::printf("TVRA_CreateHandle: handle created, HandleInfo = {%d, %d}\n",
                handleInfo.reserved, handleInfo.interfaceLevel);

    std::printf("conversion string: %s\n", options.conversion.c_str());
    // Starts from zeros, so the values printed after the call are defined even if it fills in
    // nothing.
    ConversionInfo conversionInfo{};
    // Zero means the conversion was not set up: no page is sent then, but the handle is still
    // released at the end.
    const int32_t initialized =
        TVRA_InitializeConversion(handle, options.conversion.c_str(), &conversionInfo);
    std::printf("TVRA_InitializeConversion: %d\n", initialized);
    std::printf("  output planes:       %d\n", conversionInfo.outputPlanes);
    std::printf("  output bits/pixel:   %d\n", conversionInfo.outputBitsPerPixel);
    std::printf("  extra lines:         %d\n", conversionInfo.extraLines);
    std::printf("  contrast line step:  %d\n", conversionInfo.ibceLineStep);

    driver::RunSettings settings;
    settings.inputFormat = *inputFormat;
    // Without an output format in the string the id becomes 0, which is kBlack1.
    settings.outputFormat =
        driver::FormatOf(options.conversion, "ID_OUTPUTFORMAT", "N_OUTPUTFORMAT").value_or(0);
    settings.bandLines = options.bandLines;
    // Without N_XRES and N_YRES the page is made at the device resolution
    // the conversion names (ID_RESOLUTION=12X6X2L: 1200 x 600).
    const driver::Resolution device = driver::DeviceResolutionOf(options.conversion);
    // Each axis falls back on its own: with N_XRES=300 alone, x is 300 and y comes from the device
    // resolution.
    settings.xResolution = driver::NumberOf(options.conversion, "N_XRES", device.x);
    settings.yResolution = driver::NumberOf(options.conversion, "N_YRES", device.y);
    settings.pages = options.pages;
    // An explicit byte wins; without one BGRE32 gets 0xFE and the other formats 0. ParseArguments
    // has limited the value to 0 to 255, so the cast loses nothing.
    settings.objectByte = static_cast<uint8_t>(
        options.objectByte >= 0 ? options.objectByte : *inputFormat == driver::kBgre32 ? 0xFE : 0);
    // Must follow the output resolutions, which are its fallbacks and give a scale of 1.
    // N_XRES=600 with N_SRCXR=300 makes the output band twice as wide as the input band.
    settings.sourceXResolution = driver::NumberOf(options.conversion, "N_SRCXR", settings.xResolution);
    settings.sourceYResolution = driver::NumberOf(options.conversion, "N_SRCYR", settings.yResolution);
    const int32_t emulation = driver::NumberOf(options.creation, "N_EMULID", 0);
    // True for the PDF (10) and PCLm (20) languages; a creation string without N_EMULID reads as 0
    // and leaves it false.
    settings.fillBandArea = emulation == 10 || emulation == 20;
    settings.ibceLineStep = conversionInfo.ibceLineStep;
    // Compares the page with the paper table at the resolutions set above, so those must be final.
    // At 600 a side may differ from the table's by up to 6 pixels. The result is computed in both
    // modes but reported only for mode 4.
    settings.placement = driver::PlacePage(page.width, page.height, settings.xResolution,
                                           settings.yResolution, options.paperCode);
    settings.outputPath = options.output;
    int status = 0;
    // Only mode 3 uses the caller's band height; in mode 4 the library chooses it. With 16 extra
    // lines, bands of 8 end here with status 2 before a band is sent, while bands of 16 go
    // through.
    if (initialized != 0 && options.mode == 3 && options.bandLines < conversionInfo.extraLines) {
        // Each band but the page's last carries the next band's context
        // lines: shorter bands are refused one by one and the page is lost.
        std::fprintf(stderr,
                     "--band-lines %d is below the %d context lines this conversion needs; "
                     "send bands of at least %d lines\n",
                     options.bandLines, conversionInfo.extraLines, conversionInfo.extraLines);
        status = 2;
    } else if (initialized != 0) {
        if (options.mode == 3) {
            std::printf("TVRA_Process mode 3, bands of %d lines:\n", options.bandLines);
            status = driver::RunRasterPage(handle, page, conversionInfo, settings);
        } else {
            const driver::PagePlacement& placement = settings.placement;
            // PlacePage sets at most one of the two flags, so the last text covers a page that
            // matched no paper.
            std::printf("paper:             code %d; %s\n", placement.paperCode,
                        placement.sheet      ? "the page is a sheet, printed where it stands"
                        : placement.bandArea ? "the page is a band area, sent whole"
                                             : "the page laid from the band area's top-left corner");
            std::printf("TVRA_Process mode 4, one job of %d page%s:\n", options.pages,
                        options.pages == 1 ? "" : "s");
            status = driver::RunPrintJob(handle, page, settings);
        }
    }

    // Paths that got a handle all meet here, refused conversions and short bands included, so it
    // is released exactly once.
    std::printf("TVRA_ReleaseHandle: %d\n", TVRA_ReleaseHandle(handle));
    return status;
}
