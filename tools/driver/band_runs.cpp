#include "band_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>


namespace driver {
namespace {

constexpr uint8_t kWhite = 0xFF;

int32_t BytesPerPixel(int32_t format) {
    if (format == kCmyk32 || format == kBgro32 || format == kBgre32 || format == kCmyk32Direct) return 4;
    return format == kRgb24 ? 3 : 1;
}

bool IsRawSource(int32_t format) { return format == kGray8Direct || format == kCmyk32Direct; }

// C, M, Y, K levels (255 = no colorant) of an RGB pixel, the common part of
// the three colorants taken as black.
void RgbToCmyk(const uint8_t* rgb, uint8_t* cmyk) {
    const uint8_t lightest = std::max({rgb[0], rgb[1], rgb[2]});
    for (int c = 0; c < 3; ++c) cmyk[c] = static_cast<uint8_t>(255 - (lightest - rgb[c]));
    cmyk[3] = lightest;
}

// One page row in a driver format: `columns` pixels of `page.channels`
// bytes become pixels of the format's size. The format is chosen once a
// band, not per pixel.
using RowConverter = void (*)(const uint8_t* in, int32_t channels, int32_t columns, uint8_t objectByte,
                              uint8_t* out);

void CopyRow(const uint8_t* in, int32_t channels, int32_t columns, uint8_t, uint8_t* out) {
    std::memcpy(out, in, static_cast<size_t>(columns) * channels);
}
void RowToObjectPixels(const uint8_t* in, int32_t channels, int32_t columns, uint8_t objectByte, uint8_t* out) {
    const int g = channels == 3 ? 1 : 0, b = channels == 3 ? 2 : 0;
    for (int32_t x = 0; x < columns; ++x, in += channels, out += 4) {
        out[0] = in[b], out[1] = in[g], out[2] = in[0], out[3] = objectByte;
    }
}
void RowToCmyk(const uint8_t* in, int32_t channels, int32_t columns, uint8_t, uint8_t* out) {
    const int g = channels == 3 ? 1 : 0, b = channels == 3 ? 2 : 0;
    for (int32_t x = 0; x < columns; ++x, in += channels, out += 4) {
        const uint8_t rgb[3] = {in[0], in[g], in[b]};
        RgbToCmyk(rgb, out);
    }
}
void RowToGray(const uint8_t* in, int32_t channels, int32_t columns, uint8_t, uint8_t* out) {
    for (int32_t x = 0; x < columns; ++x, in += channels) {
        out[x] = static_cast<uint8_t>((in[0] * 30 + in[1] * 59 + in[2] * 11) / 100);
    }
}
void GrayRowToRgb(const uint8_t* in, int32_t, int32_t columns, uint8_t, uint8_t* out) {
    for (int32_t x = 0; x < columns; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
}

RowConverter RowConverterFor(int32_t format, int32_t channels) {
    const int32_t pixelBytes = BytesPerPixel(format);
    if (pixelBytes == channels) return CopyRow;
    if (format == kBgro32 || format == kBgre32) return RowToObjectPixels;
    if (pixelBytes == 4) return RowToCmyk;
    if (pixelBytes == 1) return RowToGray;
    return GrayRowToRgb;
}

// The part of the page that bands are cut from: `lines` lines from page
// line `top` (at most the page's lines from there), columns from `left`.
struct PageWindow {
    const PageImage& page;
    int32_t left;
    int32_t top;
    int32_t lines;
};

// A band of the window in the driver's input format, written into `band`:
// `lines` lines from window line `firstLine` on (lines outside the window
// and columns beyond the page white). Raw-source bands are all white.
void CutBand(const PageWindow& window, int32_t format, int32_t width, int32_t firstLine, int32_t lines,
             uint8_t objectByte, std::vector<uint8_t>& band) {
    const PageImage& page = window.page;
    const int32_t pixelBytes = BytesPerPixel(format);
    const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    band.resize(rowBytes * lines);
    const int32_t columns = IsRawSource(format) ? 0 : std::clamp(page.width - window.left, 0, width);
    const size_t inkBytes = static_cast<size_t>(columns) * pixelBytes;
    const size_t leftBytes = static_cast<size_t>(window.left) * page.channels;
    const RowConverter convert = RowConverterFor(format, page.channels);
    for (int32_t line = 0; line < lines; ++line) {
        const int32_t y = firstLine + line;
        uint8_t* out = band.data() + static_cast<size_t>(line) * rowBytes;
        if (columns == 0 || y < 0 || y >= window.lines) {
            std::memset(out, kWhite, rowBytes);
            continue;
        }
        convert(page.Row(window.top + y) + leftBytes, page.channels, columns, objectByte, out);
        std::memset(out + inkBytes, kWhite, rowBytes - inkBytes);
    }
}

// The bytes of a driver band: straight out of the page where the band is in
// the page's own pixel format and every line lies inside the window and the
// page (its lines `stride` bytes apart, as wide as the page's rows), else a
// converted copy held in `copy`.
struct BandBytes {
    uint8_t* data;
    size_t size;
    int32_t stride;
};

BandBytes PageBand(const PageWindow& window, int32_t format, int32_t width, int32_t firstLine,
                   int32_t lines, uint8_t objectByte, std::vector<uint8_t>& copy) {
    const PageImage& page = window.page;
    const int32_t pixelBytes = BytesPerPixel(format);
    const int32_t stride = page.width * page.channels;
    // A view's lines are `stride` bytes long each: the last one reaches
    // `left` pixels into the page line below it, which must be there.
    const bool inside = firstLine >= 0 && lines > 0 && firstLine + lines <= window.lines &&
                        width <= page.width - window.left &&
                        (window.left == 0 || window.top + firstLine + lines < page.height);
    if (!IsRawSource(format) && pixelBytes == page.channels && inside) {
        // The library reads its input band and never writes it.
        uint8_t* first = const_cast<uint8_t*>(page.Row(window.top + firstLine)) +
                         static_cast<size_t>(window.left) * page.channels;
        return {first, static_cast<size_t>(stride) * lines, stride};
    }
    CutBand(window, format, width, firstLine, lines, objectByte, copy);
    return {copy.data(), copy.size(), width * pixelBytes};
}

BandDescriptor DriverBand(int32_t format, int32_t width, int32_t lines, BandBytes bytes) {
    BandDescriptor band{};
    band.format = format;
    band.width = width;
    band.lines = lines;
    band.bytesPerLine = bytes.stride;
    band.bufferSize = static_cast<int32_t>(bytes.size);
    band.data = bytes.data;
    return band;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    // An empty result has no data to hand to fwrite (its pointer may be null).
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

// The path of one plane's image: "-k", "-c", "-m" or "-y" before the
// suffix (".pbm" or ".pgm").
std::string PlanePath(const std::string& path, char plane, const std::string& suffix) {
    const bool hasSuffix =
        path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string stem = hasSuffix ? path.substr(0, path.size() - suffix.size()) : path;
    return stem + "-" + plane + suffix;
}

// The colorant planes of the raster output formats, in the order K, C, M,
// Y: planar bands of 1, 2, 4 or 8 bits per pixel (the BLACK formats are one
// such plane), or chunky C, M, Y, K bytes (CMYK32).
struct PlaneLayout {
    int planes;
    bool planar;
    int32_t bits;
};
std::optional<PlaneLayout> PlaneLayoutOf(int32_t format) {
    switch (format) {
        case kBlack1: return PlaneLayout{1, true, 1};
        case kBlack2: return PlaneLayout{1, true, 2};
        case kBlack4: return PlaneLayout{1, true, 4};
        case kKcmy1x4: return PlaneLayout{4, true, 1};
        case kKcmy2x4: return PlaneLayout{4, true, 2};
        case kKcmy4x4: return PlaneLayout{4, true, 4};
        case kKcmy8x4: return PlaneLayout{4, true, 8};
        case kCmyk32: return PlaneLayout{4, false, 8};
        default: return std::nullopt;
    }
}

// Level of pixel x in a packed row of `bits` bits per pixel, the leftmost
// pixel in the most significant bits.
uint8_t PackedLevel(const uint8_t* row, int32_t x, int32_t bits) {
    const int32_t perByte = 8 / bits;
    const int shift = 8 - bits * (x % perByte + 1);
    return static_cast<uint8_t>((row[x / perByte] >> shift) & ((1 << bits) - 1));
}

// Each colorant as its own image: a PBM of 1-bit planes (a PBM's 1 is a dot,
// the raster's 1 is none), a PGM of deeper planes with the levels scaled to
// 0..255 (the highest level, no colorant, shows as white paper). A single
// plane is written to `path` itself, four planes get "-k", "-c", "-m", "-y".
bool WritePlaneImages(const std::string& path, const PlaneLayout& layout, int32_t width, int32_t bytesPerLine,
                      const std::vector<uint8_t>& received, const std::vector<int32_t>& bandLines) {
    int32_t lines = 0;
    for (int32_t n : bandLines) lines += n;
    bool written = true;
    const char names[4] = {'k', 'c', 'm', 'y'};
    const int chunkyByte[4] = {3, 0, 1, 2};  // K, C, M, Y within a C, M, Y, K pixel
    const bool bilevel = layout.bits == 1;
    const int32_t maxLevel = (1 << layout.bits) - 1;
    for (int plane = 0; plane < layout.planes; ++plane) {
        std::vector<uint8_t> image;
        const std::string header = std::string(bilevel ? "P4\n" : "P5\n") + std::to_string(width) + " " +
                                   std::to_string(lines) + (bilevel ? "\n" : "\n255\n");
        image.insert(image.end(), header.begin(), header.end());
        size_t band = 0;
        for (int32_t n : bandLines) {
            const size_t planeOffset = layout.planar ? static_cast<size_t>(plane) * n * bytesPerLine : 0;
            for (int32_t y = 0; y < n; ++y) {
                const uint8_t* row = received.data() + band + planeOffset + static_cast<size_t>(y) * bytesPerLine;
                if (bilevel) {
                    for (int32_t i = 0; i < (width + 7) / 8; ++i) image.push_back(static_cast<uint8_t>(~row[i]));
                } else if (!layout.planar) {
                    for (int32_t x = 0; x < width; ++x) image.push_back(row[4 * x + chunkyByte[plane]]);
                } else if (layout.bits == 8) {
                    image.insert(image.end(), row, row + width);
                } else {
                    for (int32_t x = 0; x < width; ++x) {
                        image.push_back(static_cast<uint8_t>(PackedLevel(row, x, layout.bits) * 255 / maxLevel));
                    }
                }
            }
            band += static_cast<size_t>(layout.planar ? layout.planes : 1) * n * bytesPerLine;
        }
        const char* suffix = bilevel ? ".pbm" : ".pgm";
        const std::string planePath = layout.planes == 1 ? path : PlanePath(path, names[plane], suffix);
        const bool ok = WriteBytes(planePath, image);
        std::printf("  %s %s\n", ok ? "wrote" : "could not write", planePath.c_str());
        written = written && ok;
    }
    return written;
}

}  // namespace

int RunRasterPage(void* handle, const PageImage& page, const ConversionInfo& info,
                  const RunSettings& settings) {
    const int32_t extra = info.extraLines;
    const int32_t bits = info.outputBitsPerPixel;
    const int32_t planes = std::max(info.outputPlanes, 1);
    const int32_t bandLines = std::max(settings.bandLines, 1);
    std::vector<uint8_t> received;
    std::vector<int32_t> receivedBands;  // lines of each band received
    int32_t receivedLines = 0;
    int32_t bytesPerLine = 0;
    int failures = 0;
    const int32_t sourceX = settings.sourceXResolution > 0 ? settings.sourceXResolution : settings.xResolution;
    const int32_t sourceY = settings.sourceYResolution > 0 ? settings.sourceYResolution : settings.yResolution;
    const int32_t outputWidth = static_cast<int32_t>(int64_t{page.width} * settings.xResolution / sourceX);
    const PageWindow window{page, 0, 0, page.height};
    for (int32_t y = 0; y < page.height; y += bandLines) {
        const int32_t lines = std::min(bandLines, page.height - y);
        // A page of one band carries its context lines itself.
        const bool wholePage = y == 0 && lines == page.height;
        const int32_t context = wholePage ? extra : 0;
        std::vector<uint8_t> copy;
        const BandBytes bytes = PageBand(window, settings.inputFormat, page.width, y - context,
                                         lines + 2 * context, settings.objectByte, copy);
        BandDescriptor a = DriverBand(settings.inputFormat, page.width, lines + 2 * context, bytes);
        a.contextAbove = context;
        a.contextBelow = context;
        BandDescriptor b{};
        b.format = settings.outputFormat;
        b.width = outputWidth;
        b.lines = static_cast<int32_t>(int64_t{lines} * settings.yResolution / sourceY);
        b.bytesPerLine = static_cast<int32_t>((int64_t{outputWidth} * bits + 7) / 8);
        b.bufferSize = planes * b.bytesPerLine * b.lines;
        const int32_t result = TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &a, &b);
        std::printf("  band at line %5d, %4d lines: result %d, %d lines returned\n", y, lines,
                    result, b.data != nullptr ? b.lines : 0);
        if (result == 0) ++failures;
        if (b.data != nullptr && b.lines > 0 && b.bufferSize > 0) {
            received.insert(received.end(), b.data, b.data + b.bufferSize);
            receivedBands.push_back(b.lines);
            receivedLines += b.lines;
            bytesPerLine = b.bytesPerLine;
        }
    }
    std::printf("  %d lines received\n", receivedLines);
    std::printf("  %d of the library's calls returned 0\n", failures);
    if (settings.outputPath.empty()) return 0;
    bool written = false;
    if (const std::optional<PlaneLayout> layout = PlaneLayoutOf(settings.outputFormat); layout && receivedLines > 0) {
        return WritePlaneImages(settings.outputPath, *layout, outputWidth, bytesPerLine, received, receivedBands) ? 0
                                                                                                                  : 1;
    }
    if (planes == 1 && (bits == 8 || bits == 24) && receivedLines > 0) {
        const int32_t channels = bits / 8;
        written = WritePnm(settings.outputPath, bytesPerLine / channels, receivedLines, channels,
                           received.data());
    } else {
        written = WriteBytes(settings.outputPath, received);
    }
    std::printf("  %s %s (%zu bytes)\n", written ? "wrote" : "could not write",
                settings.outputPath.c_str(), received.size());
    return written ? 0 : 1;
}

int RunPrintJob(void* handle, const PageImage& page, const RunSettings& settings) {
    std::vector<uint8_t> buffer(1 << 22);
    std::vector<uint8_t> stream;
    JobOutputBuffer output{settings.outputFormat, static_cast<int32_t>(buffer.size()), 0,
                           buffer.data()};
    int failures = 0;
    // Sends one command and keeps what it wrote into the job buffer.
    auto send = [&](BandDescriptor& a) {
        output.length = 0;
        const int32_t result = TVRA_Process(handle, TVRA_MODE_OUTPUT_COMMAND, &a, &output);
        const int32_t length = std::clamp(output.length, 0, output.capacity);
        stream.insert(stream.end(), buffer.data(), buffer.data() + length);
        if (result == 0) ++failures;
        return std::make_pair(result, length);
    };
    auto report = [](const char* name, std::pair<int32_t, int32_t> outcome) {
        std::printf("  %-10s result %d, %d bytes\n", name, outcome.first, outcome.second);
    };

    JobRecord job{};
    job.filterCount = 1;
    BandDescriptor command{};
    command.format = settings.inputFormat;
    command.commandFlag = 1;
    command.outputCommand = TVRA_OUTPUT_START_JOB;
    command.commandRecord = &job;
    report("start job", send(command));

    // Contrast enhancement: the page's printable area (of a sheet, the
    // sheet without its margins) at one pixel per line step, the same for
    // every page.
    const PagePlacement& placement = settings.placement;
    const PageImage reduced =
        ReducePage(page, settings.ibceLineStep, placement.left, placement.top,
                   page.width - 2 * placement.left, page.height - 2 * placement.top);
    IbcePageImage pageImage{};
    if (!reduced.pixels.empty()) {
        pageImage.format = reduced.channels == 1 ? kGray8 : kRgb24;
        pageImage.width = reduced.width;
        pageImage.lines = reduced.height;
        pageImage.bytesPerLine = reduced.width * reduced.channels;
        pageImage.data = reduced.pixels.data();
        std::printf("  page image:  %d x %d, one pixel per %d x %d\n", reduced.width, reduced.height,
                    settings.ibceLineStep, settings.ibceLineStep);
    }

    for (int32_t pageNumber = 0; pageNumber < settings.pages; ++pageNumber) {
        PageSetup setup{};
        if (!reduced.pixels.empty()) setup.pageImage = &pageImage;
        setup.paperCode = placement.paperCode;
        setup.xResolution = settings.xResolution;
        setup.yResolution = settings.yResolution;
        setup.copies = 1;
        BandDescriptor told = command;
        told.outputCommand = TVRA_OUTPUT_START_PAGE;
        told.commandRecord = &setup;
        const auto started = send(told);
        std::printf("  page %d\n", pageNumber + 1);
        report("start page", started);

        const int32_t context = told.contextAbove;
        const int32_t ownLines = told.lines - 2 * context;
        if (started.first != 0 && told.width > 0 && ownLines > 0) {
            std::printf("  bands asked for: %d x %d lines (%d context above and below)\n",
                        told.width, told.lines, context);
            if (setup.bandBufferSize > output.capacity) {
                buffer.resize(static_cast<size_t>(setup.bandBufferSize));
                output.data = buffer.data();
                output.capacity = setup.bandBufferSize;
            }
            // Bands past the page's band area would be refused: the page is
            // cut to the area. A sheet's band area lies inside its margins.
            const int32_t pageLines = std::clamp(setup.bandAreaLines, 0, std::max(page.height - placement.top, 0));
            if (placement.sheet) {
                std::printf("  the sheet's band area sent: %d x %d pixels from page pixel (%d, %d)\n",
                            told.width, pageLines, placement.left, placement.top);
            } else if (pageLines < page.height) {
                std::printf("  page cropped to the band area: %d of its %d lines sent\n", pageLines,
                            page.height);
            }
            const int32_t bandLines = settings.fillBandArea ? std::max(setup.bandAreaLines, 0) : pageLines;
            if (bandLines > pageLines) {
                std::printf("  bands sent for the band area's %d lines, white below the page\n", bandLines);
            }
            int32_t bands = 0, written = 0;
            std::vector<uint8_t> copy;
            const PageWindow window{page, placement.left, placement.top, pageLines};
            for (int32_t first = 0; first < bandLines; first += ownLines, ++bands) {
                const BandBytes bytes = PageBand(window, settings.inputFormat, told.width, first - context,
                                                 told.lines, settings.objectByte, copy);
                BandDescriptor band =
                    DriverBand(settings.inputFormat, told.width, told.lines, bytes);
                band.contextAbove = context;
                band.contextBelow = context;
                band.filterIndex = 0;
                band.bandNumber = bands;
                band.firstLine = first;
                band.outputCommand = TVRA_OUTPUT_WRITE_BAND;
                const auto outcome = send(band);
                if (outcome.first != 0) ++written;
            }
            std::printf("  write band %d of %d bands written\n", written, bands);
        }

        EndPageRecord endPage{};
        BandDescriptor end = command;
        end.outputCommand = TVRA_OUTPUT_END_PAGE;
        end.commandRecord = &endPage;
        report("end page", send(end));
    }

    BandDescriptor end = command;
    end.outputCommand = TVRA_OUTPUT_END_JOB;
    end.commandRecord = nullptr;
    end.commandFlag = 0;
    report("end job", send(end));

    std::printf("  job stream: %zu bytes; %d of the library's calls returned 0\n", stream.size(),
                failures);
    if (settings.outputPath.empty()) return 0;
    const bool writtenFile = WriteBytes(settings.outputPath, stream);
    std::printf("  %s %s\n", writtenFile ? "wrote" : "could not write", settings.outputPath.c_str());
    return writtenFile ? 0 : 1;
}

}  // namespace driver
