// Gray pages and the scalar gray kernels run on them directly, with the
// screens and tables of a scalar halftoning service.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftoning_service.h"
#include "halftone/setup/kernel_entries.h"
#include "interface/pixel_format.h"

namespace tvra::test {

// Lines of 8-bit levels, optionally with an object plane of the same size.
struct GrayPage {
    GrayPage(int32_t w, int32_t h, uint8_t fill = 255)
        : width(w), lines(h), levels(static_cast<size_t>(w) * h, fill), objects(levels.size(), 0) {}
    uint8_t& At(int32_t x, int32_t y) { return levels[static_cast<size_t>(y) * width + x]; }
    int32_t width, lines;
    std::vector<uint8_t> levels;
    std::vector<uint8_t> objects;
};

// An input band of page lines [first, first + count) with up to `context`
// lines of the page around them, as the band engine hands them on.
struct GrayBand {
    GrayBand(const GrayPage& page, int32_t first, int32_t count, int32_t context, bool withObjects) {
        above = std::min(context, first);
        below = std::min(context, page.lines - first - count);
        const int32_t total = above + count + below;
        const size_t plane = static_cast<size_t>(total) * page.width;
        bytes.assign(plane * (withObjects ? 2 : 1), 0);
        const size_t from = static_cast<size_t>(first - above) * page.width;
        std::copy_n(page.levels.begin() + from, plane, bytes.begin());
        if (withObjects) std::copy_n(page.objects.begin() + from, plane, bytes.begin() + plane);
        tags.assign(static_cast<size_t>(total), 4);
        d.format = withObjects ? kGray8Pe8 : kGray8;
        d.width = page.width;
        d.lines = count;
        d.bytesPerLine = page.width;
        d.bufferSize = static_cast<int32_t>(bytes.size());
        d.data = bytes.data() + static_cast<size_t>(above) * page.width;
        d.contextAbove = above;
        d.contextBelow = below;
        d.lineTags = tags.data() + above;
        objectPlane = withObjects ? bytes.data() + plane + static_cast<size_t>(above) * page.width
                                  : nullptr;
    }
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> tags;
    BandDescriptor d{};
    int32_t above = 0, below = 0;
    const uint8_t* objectPlane = nullptr;
};

struct OutputBand {
    OutputBand(int32_t format, int32_t width, int32_t lines) {
        d.format = format;
        d.width = width;
        d.lines = lines;
        d.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(width, format));
        d.bufferSize = d.bytesPerLine * lines;
        bytes.assign(static_cast<size_t>(d.bufferSize), 0xFF);
        d.data = bytes.data();
    }
    std::vector<uint8_t> bytes;
    BandDescriptor d{};
};

class MonoKernelTest : public ::testing::Test {
protected:
    MonoKernelTest() { dither.PointTo(service.iemTables); }

    // Screens 0 and 1 become the built-in screen for `screenFormat`.
    void BuiltinScreens(int32_t screenFormat) {
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(BuildDefaultScreen(&service.screens[i], screenFormat, service.Layout()), 1);
        }
    }

    int32_t Run(HalftoneKernelEntry entry, OutputBand& out, const GrayBand& in, int32_t firstLine) {
        ScreenSet screens;
        for (int i = 0; i < 2; ++i) {
            screens.screens[i] = &service.screens[i];
            screens.columns[i] = service.GetColumnIndex(i, out.d.width);
        }
        screens.objectPlane = in.objectPlane;
        HalftoneSettings s = settings;
        s.firstLine = firstLine;
        return entry(&out.d, &in.d, &dither, &s, &screens);
    }

    CHalftoningService service;
    CMonoDitherNoObj dither;
    HalftoneSettings settings;
};

}  // namespace tvra::test
