/*
 * Makes repeatable test pictures, turns them into JPEGs and judges finished PDF files. Pictures
 * pass between the functions as packed 8-bit samples in a TestImage, whether synthesised, cropped
 * or read back from a renderer. The outside judges run through RunCommand as shell commands, and
 * the renderers leave a Netpbm file beside the PDF, which is then loaded for RegionPsnr to compare
 * with the source picture. Failure is reported by value (an empty image, -1, 0 or a fault text),
 * so a test can assert on the result directly.
 */
#include "output/documents/document_judges.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tvra::testing {

namespace {

// 0 outside a block, 8 inside, ramping over 8 pixels at its edges (readers
// may place an edge half a pixel off).
int32_t BlockWeight(int32_t position, int32_t period) {
    // With period 97 the block spans phases 0 to 48: phase 4 gives 4, phases 8 to 40 give 8, phase
    // 45 gives 3, and from 48 on the minimum is zero or negative and clamps to 0.
    const int32_t phase = position % period;
    return std::clamp(std::min(phase, period / 2 - phase), 0, 8);
}

}  // namespace

TestImage MakeTestImage(int32_t width, int32_t height, int32_t components, int32_t seed) {
    TestImage image{width, height, components, {}};
    // Widening the first factor makes the whole product size_t, so large pages do not overflow
    // int32_t.
    image.pixels.resize(static_cast<size_t>(width) * height * components);
    size_t i = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Gradients, with soft-edged blocks of other tone.
            const int32_t weight = std::min(BlockWeight(x + seed * 11, 97), BlockWeight(y + seed * 7, 89));
            for (int32_t c = 0; c < components; ++c) {
                // Even channels ramp along x and odd ones along y, so a colour image varies in
                // both directions. The max() keeps the divisor from being zero.
                const int32_t across = (c & 1) == 0 ? x * 200 / std::max(width, 1) : y * 200 / std::max(height, 1);
                // For a seed of 0 or more, value stays within 20 to 248 (20 + 199 + 29) and other
                // within 131 to 245, so the blend below fits a byte without clamping.
                const int32_t value = 20 + across + (seed * 13 + c * 7) % 30;
                const int32_t other = 255 - value / 2;
                image.pixels[i++] = static_cast<uint8_t>((value * (8 - weight) + other * weight) / 8);
            }
        }
    }
    return image;
}

TestImage CropRows(const TestImage& image, int32_t first, int32_t count) {
    TestImage part{image.width, count, image.components, {}};
    const size_t row = static_cast<size_t>(image.width) * image.components;
    // There is no range check here: first and first + count must lie within the image's rows.
    part.pixels.assign(image.pixels.begin() + static_cast<ptrdiff_t>(row * first),
                       image.pixels.begin() + static_cast<ptrdiff_t>(row * (first + count)));
    return part;
}

Bytes EncodeJpeg(const TestImage& image) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard libjpeg error manager prints a message and exits the process on a fatal error,
    // which is why no call below has its result tested.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates the memory itself and may replace it as the output
    // grows. The pointer and size are final only after jpeg_finish_compress, and the caller must
    // free the memory.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = image.components;
    info.in_color_space = image.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Defaults depend on in_color_space, so that is set first. They also reset quality and
    // sampling, so both must be adjusted afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // Full-resolution colour, so that block edges keep their colour.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    const size_t row = static_cast<size_t>(image.width) * image.components;
    while (info.next_scanline < info.image_height) {
        // libjpeg takes a non-const row pointer but only reads from it when compressing.
        // next_scanline advances with each row written and so selects the next one.
        JSAMPROW line = const_cast<JSAMPROW>(image.pixels.data() + row * info.next_scanline);
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    Bytes jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress does not release the jpeg_mem_dest buffer, so it is freed here, after
    // the copy.
    std::free(buffer);
    return jpeg;
}

std::filesystem::path DocumentFolder() {
    const char* root = std::getenv("TVRA_TEST_TMP");
    // This is null when no test is running, so the function must be called from within a test.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        // Parameterised tests have slashes in their names. Replacing them keeps one folder level
        // per test, as in Resolutions_PclmScaleTest.ScaleFollowsTheResolution_0.
        if (c == '/') c = '_';
    }
    std::filesystem::path folder =
        std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) /
        "documents" / name;
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The exit code stays -1 when the pipe cannot be opened or the command does not exit normally,
// such as on a signal. A program the shell cannot find gives 127 with the shell's message in the
// output.
CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> chunk;
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), got);
    // The output is read to its end first, so the command is not cut off by a closed pipe while
    // still writing.
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Slice(const Bytes& document, size_t start, size_t end) {
    // Clamping end first means a range partly past the document is shortened, and one wholly past
    // it gives an empty string.
    end = std::min(end, document.size());
    if (start >= end) return {};
    return std::string(document.begin() + static_cast<ptrdiff_t>(start),
                       document.begin() + static_cast<ptrdiff_t>(end));
}

int32_t CheckXrefOffsets(const Bytes& document, std::string& fault) {
    const std::string text(document.begin(), document.end());
    // The last startxref is the one that counts in a PDF, hence the backward search. The number
    // after it begins 10 characters on, past the word and its newline.
    const size_t startxref = text.rfind("startxref\n");
    if (startxref == std::string::npos) {
        fault = "no startxref";
        return -1;
    }
    const size_t xref = std::strtoull(text.c_str() + startxref + 10, nullptr, 10);
    if (text.compare(xref, 5, "xref\n") != 0) {
        fault = "startxref does not point at xref";
        return -1;
    }
    std::istringstream table(text.substr(xref + 5));
    int32_t used = 0;
    std::string word;
    // Each subsection starts with its first object number and a count; the word trailer in place
    // of a number ends the table.
    while (table >> word && word != "trailer") {
        const long first = std::strtol(word.c_str(), nullptr, 10);
        long count = 0;
        table >> count;
        // Extraction stops before the newline after the count. It must be consumed, or the
        // fixed-size entries would all be read one byte off.
        table.get();
        for (long object = first; object < first + count; ++object) {
            std::string entry(20, '\0');
            table.read(entry.data(), 20);
            // An entry is a 10-digit offset, a space, a 5-digit generation, a space, the type
            // letter at index 17, then a space and a newline.
            if (!table || entry[18] != ' ' || entry[19] != '\n') {
                fault = "entry of object " + std::to_string(object) + " is not 20 bytes";
                return -1;
            }
            if (entry[17] == 'f') continue;
            const size_t offset = std::strtoull(entry.c_str(), nullptr, 10);
            // Only generation 0 is accepted, and the object number must match the entry's place in
            // the subsection.
            const std::string head = std::to_string(object) + " 0 obj";
            if (text.compare(offset, head.size(), head) != 0) {
                fault = "object " + std::to_string(object) + " not at " + std::to_string(offset);
                return -1;
            }
            ++used;
        }
    }
    return used;
}

namespace {

// Reads a binary PGM (P5) or PPM (P6) file.
TestImage ReadNetpbm(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int32_t width = 0, height = 0, maximum = 0;
    file >> magic >> width >> height >> maximum;
    // Exactly one whitespace byte separates the header from the samples. Skipping more could
    // swallow pixels whose values look like whitespace.
    file.get();
    if (!file || (magic != "P5" && magic != "P6") || maximum != 255) return {};
    TestImage image{width, height, magic == "P6" ? 3 : 1, {}};
    image.pixels.resize(static_cast<size_t>(width) * height * image.components);
    file.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    // A file shorter than its header promises fails the read and yields an empty image.
    return file ? image : TestImage{};
}

}  // namespace

TestImage RenderWithPoppler(const std::filesystem::path& pdf, int32_t page, int32_t dpi, bool gray) {
    // With -singlefile, pdftoppm adds just the extension to this stem, not a page number, so the
    // page is put into the name here. Pages count from 1.
    const std::filesystem::path stem = pdf.parent_path() / ("poppler-" + std::to_string(page));
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) +
                                " -l " + std::to_string(page) + " -singlefile " + (gray ? "-gray " : "") +
                                "'" + pdf.string() + "' '" + stem.string() + "'";
    if (RunCommand(command).exitCode != 0) return {};
    return ReadNetpbm(stem.string() + (gray ? ".pgm" : ".ppm"));
}

TestImage RenderWithMupdf(const std::filesystem::path& pdf, int32_t page, int32_t dpi, bool gray) {
    const std::filesystem::path out =
        pdf.parent_path() / ("mupdf-" + std::to_string(page) + (gray ? ".pgm" : ".ppm"));
    // mutool picks the output format from the file extension, so the extension and the -c colour
    // space must agree.
    const std::string command = "mutool draw -q -r " + std::to_string(dpi) + " -c " + (gray ? "gray" : "rgb") +
                                " -o '" + out.string() + "' '" + pdf.string() + "' " + std::to_string(page);
    if (RunCommand(command).exitCode != 0) return {};
    return ReadNetpbm(out);
}

double RegionPsnr(const TestImage& rendered, const TestImage& expected, int32_t left, int32_t top) {
    // An empty image from a failed render is caught here too, by its component count or its zero
    // size, so the test sees 0 and fails its threshold.
    if (rendered.components != expected.components || left < 0 || top < 0 ||
        left + expected.width > rendered.width || top + expected.height > rendered.height) {
        return 0;
    }
    double squares = 0;
    const int32_t c = expected.components;
    for (int32_t y = 0; y < expected.height; ++y) {
        const uint8_t* got = rendered.pixels.data() + (static_cast<size_t>(top + y) * rendered.width + left) * c;
        const uint8_t* want = expected.pixels.data() + static_cast<size_t>(y) * expected.width * c;
        for (int32_t i = 0; i < expected.width * c; ++i) {
            const double d = static_cast<double>(got[i]) - want[i];
            squares += d * d;
        }
    }
    const double mean = squares / (double(expected.width) * expected.height * c);
    // Identical regions would divide by zero, so 99 stands for a perfect match. A mean squared
    // error of 1 gives about 48 dB, and 35 dB corresponds to about 20.6.
    return mean == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

std::string QpdfFault(const std::filesystem::path& pdf) {
    const CommandResult check = RunCommand("qpdf --check '" + pdf.string() + "'");
    if (check.exitCode != 0) return "qpdf exit " + std::to_string(check.exitCode) + ": " + check.output;
    // Warnings count as faults even when the exit code is 0.
    if (check.output.find("WARNING") != std::string::npos) return check.output;
    return {};
}

}  // namespace tvra::testing
