// PCL XL jobs written by the driver stand-in from a page file: every stream
// passes the tokenizer with one image per band.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/oracle/pclxl_stream_reader.h"
#include "support/temp_dir.h"

namespace tvra {
namespace {

int RunStandIn(const std::string& arguments, std::string& output) {
    const std::string command = std::string(TVRA_DRIVER_PATH) + " " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    return ::pclose(pipe);
}

TEST(Pcl6StandInTest, JobsOfEveryPclXlEmulationPassTheTokenizer) {
    tvra::testing::TempDir dir;
    // 300 x 700 at 150 dpi: ramps and bars. (A band that the colour stage
    // finds white is not handed on to the filters, and the driver gets 0.)
    std::string pixels(300 * 700 * 3, '\xFF');
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<char>((i / 3 % 300) / 2 + (i % 3) * 40 + ((i / 900) % 40 < 4 ? 100 : 0));
    }
    const std::string page = dir.Write("page.ppm", "P6\n300 700\n255\n" + pixels);
    for (const int emulation : {2, 6, 7, 40, 41, 42, 43}) {
        for (const char* format : {"GRAY8", "RGB24"}) {
            // 40 to 43 take the format of the page, here RGB.
            if (emulation >= 40 && std::string(format) == "GRAY8") continue;
            const std::string name = std::to_string(emulation) + " " + format;
            const std::string file = dir.File("job" + std::to_string(emulation) + format + ".pxl");
            std::string output;
            const int status = RunStandIn("--mode 4 --pages 2 --emulation " + std::to_string(emulation) +
                                              " --convert ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=" + format +
                                              ",N_XRES=150,N_YRES=150 --input " + page +
                                              " --output " + file,
                                          output);
            EXPECT_EQ(status, 0) << name << ": " << output;
            EXPECT_NE(output.find("0 of the library's calls returned 0"), std::string::npos)
                << name << ": " << output;
            std::ifstream in(file, std::ios::binary);
            const std::vector<uint8_t> stream{std::istreambuf_iterator<char>(in), {}};
            std::string why;
            const auto job = testing::ReadPclXlJob(stream, why);
            ASSERT_TRUE(job.has_value()) << name << ": " << why;
            ASSERT_EQ(job->pages.size(), 2u) << name;
            for (const testing::PclXlPage& p : job->pages) {
                ASSERT_EQ(p.images.size(), 6u) << name;
                EXPECT_EQ(p.colorSpace, std::string(format) == "GRAY8" ? 1u : 2u) << name;
            }
        }
    }
}

}  // namespace
}  // namespace tvra
