// Test support for the PDF and PCLm documents: JPEG images made by libjpeg,
// and the outside readers that judge a document (qpdf, poppler, mupdf).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tvra::testing {

using Bytes = std::vector<uint8_t>;

// A gray (components 1) or RGB (3) image, rows packed.
struct TestImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 1;
    Bytes pixels;
};

// Smooth gradients with a few sharp edges, the same for the same arguments.
TestImage MakeTestImage(int32_t width, int32_t height, int32_t components, int32_t seed = 0);
// Rows [first, first + count) of the image.
TestImage CropRows(const TestImage& image, int32_t first, int32_t count);

// A baseline JPEG of the image at quality 95, colour not subsampled.
Bytes EncodeJpeg(const TestImage& image);

// A folder for the running test's files.
std::filesystem::path DocumentFolder();
std::filesystem::path WriteFile(const std::filesystem::path& path, const Bytes& bytes);

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};
CommandResult RunCommand(const std::string& command);

// The text of `document` between start and end (end excluded).
std::string Slice(const Bytes& document, size_t start, size_t end);

// Every cross-reference entry in use points at "N 0 obj" for its object N;
// the number of entries in use (-1 when the table cannot be read).
int32_t CheckXrefOffsets(const Bytes& document, std::string& fault);

// The page rendered at dpi by poppler (pdftoppm) or mupdf (mutool draw), as
// gray or RGB; empty on failure.
TestImage RenderWithPoppler(const std::filesystem::path& pdf, int32_t page, int32_t dpi, bool gray);
TestImage RenderWithMupdf(const std::filesystem::path& pdf, int32_t page, int32_t dpi, bool gray);

// Peak signal-to-noise ratio of `rendered` over the region of it at
// (left, top) that `expected` covers; 0 when the sizes do not allow it.
double RegionPsnr(const TestImage& rendered, const TestImage& expected, int32_t left, int32_t top);

// Judges a document file: qpdf --check quiet and clean; the fault if not.
std::string QpdfFault(const std::filesystem::path& pdf);

}  // namespace tvra::testing
