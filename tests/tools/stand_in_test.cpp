// The driver stand-in run as a driver's user runs it: what it prints, what
// it writes and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

#include "colour/cts_writer.h"
#include "halftone/screens/screen_preparation.h"
#include "interface/pixel_format.h"
#include "support/temp_dir.h"

namespace {

struct StandInRun {
    int status = -1;
    std::string output;  // standard output and standard error
};

StandInRun RunStandIn(const std::string& arguments) {
    const std::string command = std::string(TVRA_DRIVER_PATH) + " " + arguments + " 2>&1";
    StandInRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
    const int wait = ::pclose(pipe);
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return run;
}

constexpr const char* kHalftonedGray =
    "--convert ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1,N_XRES=600,N_YRES=600";

// A gray page of 64 x 7016: taller than an A4 band area of 6814 lines.
TEST(StandInTest, CropsAPageTallerThanTheBandArea) {
    tvra::testing::TempDir dir;
    const std::string header = "P5\n64 7016\n255\n";
    const std::string page = dir.Write("page.pgm", header + std::string(64 * 7016, '\x60'));
    const StandInRun run = RunStandIn("--mode 4 --emulation 160 " + std::string(kHalftonedGray) +
                               " --input " + page + " --output " + dir.File("job.prn"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("page cropped to the band area: 6814 of its 7016 lines sent"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("write band 54 of 54 bands written"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("0 of the library's calls returned 0"), std::string::npos) << run.output;
}

// With edge enhancement and trapping the conversion needs 4 context lines.
TEST(StandInTest, RefusesBandsShorterThanTheContextLines) {
    const std::string create =
        "--create S_LIBFULLPATH=\\\"/tmp\\\",ID_EDGEENHANCE=MAXIMUM,ID_TRAPPING=MAXIMUM "
        "--convert ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4,N_XRES=600,N_YRES=600";
    const StandInRun refused = RunStandIn(create + " --band-lines 3");
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find("--band-lines 3 is below the 4 context lines"), std::string::npos)
        << refused.output;
    const StandInRun accepted = RunStandIn(create + " --band-lines 4");
    EXPECT_EQ(accepted.status, 0) << accepted.output;
    // The first band is held for the next one's lines; the page comes back whole.
    EXPECT_NE(accepted.output.find("800 lines received"), std::string::npos) << accepted.output;
}

// The emulations with run-length, JBIG and packet streams run clean through
// the stand-in in mode 4.
TEST(StandInTest, RunsTheRunLengthJbigAndPacketEmulations) {
    tvra::testing::TempDir dir;
    std::string pixels(256 * 400, '\xF0');
    for (size_t i = 0; i < pixels.size(); i += 7) pixels[i] = static_cast<char>(i % 251);
    const std::string page = dir.Write("page.pgm", "P5\n256 400\n255\n" + pixels);
    for (const int emulation : {130, 141, 161, 162, 201, 202, 203, 204, 206}) {
        const std::string output = dir.File("job" + std::to_string(emulation) + ".prn");
        const StandInRun run = RunStandIn("--mode 4 --emulation " + std::to_string(emulation) + " " +
                                          kHalftonedGray + " --input " + page + " --output " + output);
        EXPECT_EQ(run.status, 0) << emulation << ": " << run.output;
        EXPECT_NE(run.output.find("0 of the library's calls returned 0"), std::string::npos)
            << emulation << ": " << run.output;
        ASSERT_TRUE(std::filesystem::exists(output)) << emulation;
        EXPECT_GT(std::filesystem::file_size(output), 100u) << emulation;
    }
}

// Emulation 0 has no printer language: every command returns 0 and the job
// stream is empty, which is written as an empty file.
TEST(StandInTest, WritesAnEmptyResult) {
    tvra::testing::TempDir dir;
    const std::string output = dir.File("job.prn");
    const StandInRun run = RunStandIn("--mode 4 --emulation 0 " + std::string(kHalftonedGray) +
                               " --output " + output);
    EXPECT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(std::filesystem::exists(output)) << run.output;
    EXPECT_EQ(std::filesystem::file_size(output), 0u);
}

// A gray PPM page of one level, `w` x `h`.
std::string FlatPage(const tvra::testing::TempDir& dir, int w, int h, char level) {
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    return dir.Write("flat.ppm", header + std::string(static_cast<size_t>(3 * w * h), level));
}

// The mean that pamsumm reads from a PGM plane.
double PlaneMean(const std::string& plane) {
    const StandInRun run{0, ""};
    std::FILE* pipe = ::popen(("pamsumm -mean -brief " + plane + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char text[128] = {};
    const size_t got = std::fread(text, 1, sizeof text - 1, pipe);
    ::pclose(pipe);
    text[got] = 0;
    return std::atof(text);
}

// A flat K patch over one cell of the built-in screen: the mean of the K
// plane, as an outside reader sees it, is the cell's share of thresholds at
// or below the level (each PGM level the output level x 255 / maximum).
TEST(StandInTest, MultiLevelPlanesCarryTheShareOfTheirThresholds) {
    tvra::testing::TempDir dir;
    for (const auto& [format, name, levels] :
         {std::tuple{tvra::kKcmy2x4, "KCMY2X4", 3}, std::tuple{tvra::kKcmy4x4, "KCMY4X4", 15}}) {
        tvra::PreparedScreen screen;
        ASSERT_EQ(tvra::BuildDefaultScreen(&screen, format, tvra::ScreenLayout::kInterleaved), 1);
        const int level = 100;
        int64_t share = 0;
        for (int r = 0; r < screen.cellHeight; ++r)
            for (int x = 0; x < screen.cellWidth; ++x)
                for (int k = 0; k < levels; ++k) share += screen.thresholds[r * screen.rowStride + x * (levels + 1) + k] <= level;
        const std::string page = FlatPage(dir, screen.cellWidth, screen.cellHeight, static_cast<char>(level));
        const StandInRun run = RunStandIn(std::string("--convert ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=") + name +
                                          ",N_XRES=600,N_YRES=600 --input " + page + " --output " + dir.File("out.pgm"));
        ASSERT_EQ(run.status, 0) << run.output;
        const double expected = 255.0 * share / levels / (screen.cellWidth * screen.cellHeight);
        EXPECT_NEAR(PlaneMean(dir.File("out-k.pgm")), expected, 1e-3) << name;
        EXPECT_NEAR(PlaneMean(dir.File("out-c.pgm")), 255.0, 1e-3) << name;  // C, M, Y none
    }
}

// Object-RGB pages: the object byte of the option reaches the screening
// kernels (0xFF leaves every pixel), and the output band follows the device
// over the source resolution (HalfHeight and doubled raster).
TEST(StandInTest, SendsObjectPagesAndScaledOutputBands) {
    tvra::testing::TempDir dir;
    const std::string page = FlatPage(dir, 96, 40, '\x50');
    struct Case {
        std::string arguments;
        const char* lines;
        double meanBelow;  // of the K plane
    };
    const Case cases[] = {
        {"--convert ID_INPUTFORMAT=BGRO32,ID_OUTPUTFORMAT=KCMY2X4,ID_HALFTONELPI=NORMAL,N_XRES=600,N_YRES=600",
         "40 lines received", 254.0},
        {"--object-byte 255 --convert ID_INPUTFORMAT=BGRO32,ID_OUTPUTFORMAT=KCMY4X4,ID_HALFTONELPI=NORMAL,"
         "N_XRES=600,N_YRES=600",
         "40 lines received", 255.5},
        {"--create S_LIBPREFIXNAME=\\\"TV\\\",ID_EDGEENHANCE=NORMAL --convert ID_INPUTFORMAT=BGRE32,"
         "ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=12X6X2L,N_XRES=1200,N_YRES=600,N_SRCXR=1200,N_SRCYR=1200",
         "20 lines received", 254.0},
        // Without N_XRES and N_YRES the output band is the device raster
        // the resolution names.
        {"--convert ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=12X6X2L,N_SRCXR=1200,N_SRCYR=1200",
         "20 lines received", 254.0},
        {"--convert ID_INPUTFORMAT=BGRE32,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=6X6X1,N_XRES=600,N_YRES=600,"
         "N_SRCXR=300,N_SRCYR=300",
         "80 lines received", 254.0},
        {"--convert ID_INPUTFORMAT=BGRO32,ID_OUTPUTFORMAT=BLACK4,ID_HALFTONELPI=NORMAL,N_XRES=600,N_YRES=600",
         "40 lines received", 254.0},
    };
    for (const Case& c : cases) {
        const StandInRun run = RunStandIn(c.arguments + " --input " + page + " --output " + dir.File("o.pgm"));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.lines), std::string::npos) << run.output;
        const bool gray = c.arguments.find("BLACK4") != std::string::npos;
        const double mean = PlaneMean(dir.File(gray ? "o.pgm" : "o-k.pgm"));
        EXPECT_LT(mean, c.meanBelow) << c.arguments;
        EXPECT_GT(mean, 0.0) << c.arguments;
    }
}

// A raw gray source: the stand-in sends white bands and the library reads
// the page from the raw file its description names.
TEST(StandInTest, SendsWhiteBandsForARawSource) {
    tvra::testing::TempDir dir;
    dir.Write("page.raw", std::string(640 * 800, '\x40'));
    dir.Write("TVdx.txt", "SOURCEFULLPATH=\"" + dir.Path().string() +
                              "\"\nCMYKRAW=\"page.raw\"\nWIDTH=640\nHEIGHT=800\n");
    const std::string output = dir.File("page.pgm");
    const StandInRun run = RunStandIn("--create S_LIBFULLPATH=\\\"" + dir.Path().string() +
                                      "\\\",S_LIBPREFIXNAME=\\\"TV\\\" "
                                      "--convert ID_INPUTFORMAT=GRAY8DIRECT,ID_OUTPUTFORMAT=GRAY8 --output " +
                                      output);
    EXPECT_EQ(run.status, 0) << run.output;
    std::FILE* file = std::fopen(output.c_str(), "rb");
    ASSERT_NE(file, nullptr) << run.output;
    std::string written(15 + 640 * 800 + 1, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), file));
    std::fclose(file);
    EXPECT_EQ(written, "P5\n640 800\n255\n" + std::string(640 * 800, '\x40'));
}

// Mode 1: one request to the user-colour-table service, from a file named
// in the creation string or from an image handed over.
TEST(StandInTest, FetchesAUserColourTable) {
    tvra::testing::TempDir dir;
    tvra::CCTSWriter writer;
    writer.SetVersion("0006");
    writer.SetEntrySize(32);
    const uint8_t key[] = {1, 2};
    const std::string payload = "table bytes";
    writer.AddTable(6, key, std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
    const std::string tables = dir.File("user.ucs");
    ASSERT_TRUE(writer.WriteFile(tables, tvra::CtsByteOrder::Native));
    const std::string output = dir.File("table.bin");
    for (const std::string& source : {"--create ID_UCSSERVICE=GETUCSTABLE,S_UCSFULLNAME=\\\"" + tables + "\\\"",
                                      "--create ID_UCSSERVICE=GETUCSTABLE_BUFF --image " + tables}) {
        std::filesystem::remove(output);
        const StandInRun run = RunStandIn("--mode 1 " + source + " --table 6 --key 0102 --output " + output);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("TVRA_Process mode 1, table 6: 1, 11 bytes returned"), std::string::npos)
            << run.output;
        std::FILE* file = std::fopen(output.c_str(), "rb");
        ASSERT_NE(file, nullptr) << run.output;
        std::string written(64, '\0');
        written.resize(std::fread(written.data(), 1, written.size(), file));
        std::fclose(file);
        EXPECT_EQ(written, payload);
        const StandInRun absent = RunStandIn("--mode 1 " + source + " --table 7 --key 0102");
        EXPECT_EQ(absent.status, 1) << absent.output;
    }
    EXPECT_EQ(RunStandIn("--mode 1 --create ID_UCSSERVICE=GETUCSTABLE --key 012").status, 2);
}

// Mode 1 with the gray conversion: the page comes back as a neutral PPM;
// MAKEUCS builds a set from the colour-table file with the kind and values
// given, and MAKEBASE keeps one id range of it.
TEST(StandInTest, ConvertsToGrayAndBuildsUserColourTables) {
    tvra::testing::TempDir dir;
    const std::string page = dir.Write("page.ppm", std::string("P6\n2 1\n255\n") + std::string("\xFF\x00\x00\x10\x10\x10", 6));
    const std::string gray = dir.File("gray.ppm");
    const StandInRun converted =
        RunStandIn("--mode 1 --create ID_GRAYSCALEENHANCEMENT=ON --input " + page + " --output " + gray);
    EXPECT_EQ(converted.status, 0) << converted.output;
    std::ifstream written(gray, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("P6\n2 1\n255\n") + std::string("\x39\x39\x39\x10\x10\x10", 6));

    tvra::CCTSWriter writer;
    writer.SetVersion("0006");
    writer.SetEntrySize(32);
    const uint8_t key[20] = {};
    std::vector<uint8_t> table = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
    const uint32_t samples = 17 * 17 * 17 * 4;
    for (int b = 0; b < 4; ++b) table.push_back(static_cast<uint8_t>(samples >> (8 * b)));
    table.insert(table.end(), {17, 0, 4, 0, 1, 0});
    table.resize(table.size() + samples, 0x80);
    writer.AddTable(5, key, table);
    writer.AddTable(1000, key, table);
    const std::string tables = dir.File("colour.cts");
    ASSERT_TRUE(writer.WriteFile(tables, tvra::CtsByteOrder::Native));
    const std::string create = "--mode 1 --create ID_UCSSERVICE=%s,S_CTSFULLNAME=\\\"" + tables + "\\\"";
    const auto run = [&](const char* operation, const std::string& rest) {
        std::string arguments = create;
        arguments.replace(arguments.find("%s"), 2, operation);
        return RunStandIn(arguments + rest);
    };
    const StandInRun made = run("MAKEUCS", " --kind 9 --values 0,4 --output " + dir.File("made.ucs"));
    EXPECT_EQ(made.status, 0) << made.output;
    EXPECT_NE(made.output.find("TVRA_Process mode 1, kind 9: "), std::string::npos) << made.output;
    EXPECT_EQ(run("MAKEUCS", " --kind 11 --values 4,4").status, 1);
    const StandInRun base = run("MAKEBASE", " --table 1000 --output " + dir.File("base.cts"));
    EXPECT_EQ(base.status, 0) << base.output;
    EXPECT_GT(std::filesystem::file_size(dir.File("base.cts")), static_cast<uintmax_t>(samples));
    EXPECT_EQ(RunStandIn("--mode 1 --create ID_UCSSERVICE=MAKEUCS --kind 9 --values 0,x").status, 2);
}

// Contrast enhancement in mode 4, of a gray page and of the RGB sample page
// screened to KCMY1X4: the stand-in sends the page image the conversion's
// line step asks for, and the job differs from the one without enhancement.
TEST(StandInTest, SendsAPageImageForContrastEnhancement) {
    for (const char* convert : {" --convert ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=GRAY8,N_XRES=600,N_YRES=600"
                                " --mode 4 --emulation 30 --output ",
                                " --mode 4 --emulation 160 --output "}) {
        SCOPED_TRACE(convert);
        tvra::testing::TempDir dir;
        const StandInRun enhanced = RunStandIn("--create S_LIBPREFIXNAME=\\\"TV\\\",ID_RGBIP=IBCE" +
                                               std::string(convert) + dir.File("ibce.prn"));
        EXPECT_EQ(enhanced.status, 0) << enhanced.output;
        EXPECT_NE(enhanced.output.find("contrast line step:  16"), std::string::npos) << enhanced.output;
        EXPECT_NE(enhanced.output.find("page image:  40 x 50, one pixel per 16 x 16"), std::string::npos)
            << enhanced.output;
        EXPECT_NE(enhanced.output.find("0 of the library's calls returned 0"), std::string::npos) << enhanced.output;
        const StandInRun plain =
            RunStandIn("--create S_LIBPREFIXNAME=\\\"TV\\\"" + std::string(convert) + dir.File("plain.prn"));
        EXPECT_EQ(plain.status, 0) << plain.output;
        EXPECT_EQ(plain.output.find("page image"), std::string::npos) << plain.output;
        std::ifstream a(dir.File("ibce.prn"), std::ios::binary), b(dir.File("plain.prn"), std::ios::binary);
        const std::string ibceJob((std::istreambuf_iterator<char>(a)), {});
        const std::string plainJob((std::istreambuf_iterator<char>(b)), {});
        EXPECT_FALSE(ibceJob.empty());
        EXPECT_NE(ibceJob, plainJob);
    }
}

// Fine-edge smoothing through a printing job: with ID_FINEEDGE=ON the job
// asks for its context lines, every call succeeds, and the raster differs
// from the job without it, for gray and colour pages alike.
TEST(StandInTest, FineEdgeSmoothsPrintingJobs) {
    tvra::testing::TempDir dir;
    for (const char* conversion : {"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1",
                                   "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4"}) {
        std::string jobs[2];
        for (const int on : {0, 1}) {
            const std::string output = dir.File(on != 0 ? "on.raw" : "off.raw");
            const StandInRun run = RunStandIn(std::string("--create S_LIBPREFIXNAME=\\\"TV\\\",ID_FINEEDGE=") +
                                              (on != 0 ? "ON" : "OFF") + " --convert " + conversion +
                                              ",N_XRES=600,N_YRES=600 --mode 4 --emulation 1000 --output " + output);
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find("0 of the library's calls returned 0"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("(0 context above and below)") == std::string::npos, on != 0) << run.output;
            std::ifstream in(output, std::ios::binary);
            jobs[on].assign(std::istreambuf_iterator<char>(in), {});
        }
        ASSERT_FALSE(jobs[0].empty()) << conversion;
        EXPECT_EQ(jobs[1].size(), jobs[0].size()) << conversion;
        EXPECT_NE(jobs[1], jobs[0]) << conversion;
    }
}

}  // namespace
