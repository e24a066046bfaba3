/*
 * Loads, saves, shrinks and generates pages held as interleaved rows of one or three bytes per
 * pixel. A page read from a file keeps its pixels in a shared read-only mapping, while generated
 * and reduced pages own a vector; Pixels() and Row() hide the difference from their callers. An
 * unusable file gives an empty optional, and an area outside the page gives a page of zero size.
 */
#include "page_image.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace driver {
namespace {

// Limits both sides to 65536, so the byte count of the largest RGB page, 3 * 2^32, still fits a
// 64-bit size.
constexpr int32_t kMaxSide = 1 << 16;

// Lets the early returns of ReadPnm close the file without a call of their own.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads the next header number, skipping blanks and comments; the character
// after it is left unread.
bool ReadHeaderNumber(std::FILE* file, int32_t& value) {
    int c = std::getc(file);
    while (c == '#' || (c != EOF && std::isspace(c))) {
        // A comment is skipped up to its newline, which the outer loop then drops as a blank.
        if (c == '#') {
            while (c != EOF && c != '\n') c = std::getc(file);
        } else {
            c = std::getc(file);
        }
    }
    int64_t number = 0;
    int digits = 0;
    // Stops as soon as the limit is passed, so a long run of digits cannot overflow: 99999999 ends
    // at 99999 and is refused below.
    for (; c != EOF && std::isdigit(c) && number <= kMaxSide; c = std::getc(file), ++digits) {
        number = number * 10 + (c - '0');
    }
    // Put back so that ReadPnm can still check the single blank that separates the last number
    // from the pixels.
    if (c != EOF) std::ungetc(c, file);
    if (digits == 0 || number > kMaxSide) return false;
    value = static_cast<int32_t>(number);
    return true;
}

}  // namespace

std::optional<PageImage> ReadPnm(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::FILE* in = file.get();
    char magic[2] = {};
    if (std::fread(magic, 1, 2, in) != 2 || magic[0] != 'P' ||
        (magic[1] != '5' && magic[1] != '6')) {
        return std::nullopt;
    }
    PageImage image;
    image.channels = magic[1] == '5' ? 1 : 3;
    int32_t maxValue = 0;
    if (!ReadHeaderNumber(in, image.width) || !ReadHeaderNumber(in, image.height) ||
        !ReadHeaderNumber(in, maxValue)) {
        return std::nullopt;
    }
    // Above 255 levels the format stores two bytes per sample, which the one-byte rows of
    // PageImage cannot hold.
    if (image.width <= 0 || image.height <= 0 || maxValue <= 0 || maxValue > 255) return std::nullopt;
    const int blank = std::getc(in);  // the single blank before the pixels
    if (blank == EOF || !std::isspace(blank)) return std::nullopt;
    // The pixels must all be in the file.
    const size_t bytes = static_cast<size_t>(image.width) * image.height * image.channels;
    struct stat status {};
    // The offset of the first pixel. A file too short for its header is refused, since touching
    // mapped pages past its end would raise SIGBUS; extra bytes after the pixels are accepted.
    const long at = std::ftell(in);
    if (at < 0 || ::fstat(::fileno(in), &status) != 0 || status.st_size < at ||
        static_cast<uint64_t>(status.st_size - at) < bytes) {
        return std::nullopt;
    }
    // The pixels are read where the file lies, without a copy: mapped
    // read-only, since the library never writes a driver band.
    const size_t length = static_cast<size_t>(status.st_size);
    // Mapped from offset 0 because mmap needs a page-aligned offset and the header can have any
    // length. The mapping stays valid after the file is closed on return.
    void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, ::fileno(in), 0);
    if (mapped == MAP_FAILED) return std::nullopt;
    const uint8_t* base = static_cast<const uint8_t*>(mapped);
    // The stored pointer starts behind the header, but the deleter unmaps from the true start.
    // Copies of the page share the mapping, and the last one frees it.
    image.mappedPixels = std::shared_ptr<const uint8_t>(
        base + at, [mapped, length](const uint8_t*) { ::munmap(mapped, length); });
    return image;
}

bool WritePnm(const std::string& path, int32_t width, int32_t height, int32_t channels,
              const uint8_t* pixels) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fprintf(out, "P%c\n%d %d\n255\n", channels == 1 ? '5' : '6', width, height);
    const size_t bytes = static_cast<size_t>(width) * height * channels;
    const bool written = std::fwrite(pixels, 1, bytes, out) == bytes;
    // The close comes first in the condition, so it happens even after a short write, and its
    // result catches buffered bytes that could not be stored.
    return std::fclose(out) == 0 && written;
}

PageImage ReducePage(const PageImage& page, int32_t step, int32_t left, int32_t top, int32_t width,
                     int32_t height) {
    PageImage reduced;
    // Subtracting from the page size avoids the overflow that left + width could cause.
    if (step <= 0 || width <= 0 || height <= 0 || left < 0 || top < 0 || width > page.width - left ||
        height > page.height - top) {
        return reduced;
    }
    // Rounds up so that a partial block gets a pixel: 10 columns at step 4 give 3, the last being
    // the mean of 2 columns.
    reduced.width = (width + step - 1) / step;
    reduced.height = (height + step - 1) / step;
    reduced.channels = page.channels;
    reduced.pixels.resize(static_cast<size_t>(reduced.width) * reduced.height * page.channels);
    for (int32_t by = 0; by < reduced.height; ++by) {
        for (int32_t bx = 0; bx < reduced.width; ++bx) {
            const int32_t x1 = std::min(width, (bx + 1) * step), y1 = std::min(height, (by + 1) * step);
            for (int32_t c = 0; c < page.channels; ++c) {
                uint64_t sum = 0;
                for (int32_t y = by * step; y < y1; ++y) {
                    const uint8_t* row = page.Row(top + y) + static_cast<size_t>(left) * page.channels;
                    for (int32_t x = bx * step; x < x1; ++x) sum += row[x * page.channels + c];
                }
                // Edge blocks hold fewer pixels, so the divisor is counted per block. Half of it
                // is added to round to nearest: a sum of 7 over 4 pixels gives 9 / 4 = 2.
                const uint64_t count = uint64_t(x1 - bx * step) * uint64_t(y1 - by * step);
                reduced.pixels[(size_t(by) * reduced.width + bx) * page.channels + c] =
                    static_cast<uint8_t>((sum + count / 2) / count);
            }
        }
    }
    return reduced;
}

PageImage MakeSamplePage(int32_t width, int32_t height, int32_t channels) {
    PageImage image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.assign(static_cast<size_t>(width) * height * channels, 0xFF);
    static const uint8_t kPatches[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                           {0, 255, 255}, {255, 0, 255}, {0, 0, 0}};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t rgb[3] = {255, 255, 255};
            if (y < height / 4) {
                // Gradients: red to green across, darker downwards.
                rgb[0] = static_cast<uint8_t>(255 - 255 * x / width);
                rgb[1] = static_cast<uint8_t>(255 * x / width);
                rgb[2] = static_cast<uint8_t>(255 - 255 * y / (height / 4 + 1));
            } else if (y < height / 2) {
                const uint8_t level = static_cast<uint8_t>(255 * x / width);
                rgb[0] = rgb[1] = rgb[2] = level;
            } else if (y < 3 * height / 4) {
                // Six equal columns: at width 640 the second patch starts at x = 107, where 642 /
                // 640 reaches 1.
                const uint8_t* patch = kPatches[(6 * x / width) % 6];
                rgb[0] = patch[0];
                rgb[1] = patch[1];
                rgb[2] = patch[2];
            } else if (x % 32 == 0 || y % 32 == 0) {
                rgb[0] = rgb[1] = rgb[2] = 0;  // the grid
            }
            uint8_t* pixel = image.pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
            if (channels == 1) {
                // The weights add up to 100, so white stays 255 and pure red becomes 76.
                pixel[0] = static_cast<uint8_t>((rgb[0] * 30 + rgb[1] * 59 + rgb[2] * 11) / 100);
            } else {
                pixel[0] = rgb[0];
                pixel[1] = rgb[1];
                pixel[2] = rgb[2];
            }
        }
    }
    return image;
}

}  // namespace driver
