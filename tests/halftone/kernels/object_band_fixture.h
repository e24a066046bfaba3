// Bands with an object plane after their colour data, planar output bands
// and the scalar service's screens, for the tests of the screening kernels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <vector>

#include "halftone/screens/screen_preparation.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftoning_service.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone/halftone_fixtures.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra::test {

// A band of `channels` bytes per pixel followed by its object plane, as the
// slot hands it on: data and the object pointer at the first own line, with
// `above` and `below` context lines around the own lines.
struct ObjectBand {
    ObjectBand(int32_t format, int32_t channels, int32_t w, int32_t h, int32_t above = 0, int32_t below = 0)
        : width(w), lines(h), channels(channels), above(above), below(below),
          bytes(static_cast<size_t>(w) * (above + h + below) * (channels + 1), 255),
          tags(static_cast<size_t>(h), 4) {
        d.format = format;
        d.width = w;
        d.lines = h;
        d.bytesPerLine = w * channels;
        d.bufferSize = static_cast<int32_t>(bytes.size());
        d.data = bytes.data() + static_cast<size_t>(above) * w * channels;
        d.contextAbove = above;
        d.contextBelow = below;
        d.lineTags = tags.data();
        std::fill(Objects() - static_cast<size_t>(above) * w, Objects() + static_cast<size_t>(h + below) * w, 0);
    }
    ObjectBand(const ObjectBand& other) : ObjectBand(other.d.format, other.channels, other.width, other.lines,
                                                     other.above, other.below) {
        bytes = other.bytes;
        tags = other.tags;
    }
    // Object byte of (0, 0); lines -above .. lines + below - 1 are readable.
    uint8_t* Objects() {
        return bytes.data() + static_cast<size_t>(width) * (above + lines + below) * channels +
               static_cast<size_t>(above) * width;
    }
    uint8_t* Pixel(int32_t x, int32_t y) {
        return bytes.data() + (static_cast<size_t>(y + above) * width + x) * channels;
    }
    // Every own and context pixel random, a quarter of them white.
    void Random(uint32_t seed) {
        std::mt19937 random(seed);
        for (size_t i = 0; i < static_cast<size_t>(width) * (above + lines + below) * channels; ++i) {
            bytes[i] = static_cast<uint8_t>(random() % 4 == 0 ? 255 : random());
        }
    }
    void Fill(std::initializer_list<uint8_t> pixel) {
        for (int32_t y = -above; y < lines + below; ++y)
            for (int32_t x = 0; x < width; ++x) std::copy(pixel.begin(), pixel.end(), Pixel(x, y));
    }
    // Lines [first, first + count) of this band (which has no context) as a
    // band with up to `context` lines of it around them.
    ObjectBand Lines(int32_t first, int32_t count, int32_t context = 0) {
        const int32_t up = std::min(context, first);
        const int32_t down = std::min(context, lines - first - count);
        ObjectBand part(d.format, channels, width, count, up, down);
        const size_t total = static_cast<size_t>(up + count + down);
        std::copy_n(Pixel(0, first - up), static_cast<size_t>(width) * total * channels, part.Pixel(0, -up));
        std::copy_n(Objects() + static_cast<ptrdiff_t>(first - up) * width, static_cast<size_t>(width) * total,
                    part.Objects() - static_cast<ptrdiff_t>(up) * width);
        std::copy_n(tags.begin() + first, count, part.tags.begin());
        return part;
    }
    int32_t width, lines, channels, above, below;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> tags;
    BandDescriptor d{};
};

struct Output {
    Output(int32_t format, int32_t w, int32_t h, int32_t planes) {
        d.format = format;
        d.width = w;
        d.lines = h;
        d.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(w, format));
        d.bufferSize = d.bytesPerLine * h * planes;
        bytes.assign(static_cast<size_t>(d.bufferSize), 0xFF);
        d.data = bytes.data();
        d.side = &side;
    }
    // Plane p's line y.
    const uint8_t* Line(int p, int32_t y) const {
        return bytes.data() + (static_cast<size_t>(p) * d.lines + y) * d.bytesPerLine;
    }
    std::vector<uint8_t> bytes;
    BandDescriptor d{};
    BandSideRecord side{};
};

// Prepared screens of one output depth in the scalar layout: the built-in
// screen as default, its thresholds mirrored (255 - t) as alternate.
class ObjectBandTest : public ::testing::Test {
protected:
    ObjectBandTest() { dither.PointTo(service.iemTables); }

    void Screens(int32_t screenFormat, bool mirroredAlternates = true) {
        for (int i = 0; i < kScreenCount; ++i) {
            ASSERT_EQ(BuildDefaultScreen(&service.screens[i], screenFormat, service.Layout()), 1);
            if (i % 2 == 1 && mirroredAlternates) {
                PreparedScreen& s = service.screens[i];
                for (size_t b = 0; b < s.size; ++b) s.thresholds[b] = static_cast<uint8_t>(255 - s.thresholds[b]);
            }
        }
    }
    // A one-pixel cell holding `thresholds` for every screen.
    void OnePixelScreens(int32_t screenFormat, std::vector<uint8_t> thresholds) {
        const uint16_t levels = static_cast<uint16_t>(thresholds.size());
        thresholds.push_back(0);
        const std::vector<uint8_t> table = test::ScreenTableData(1, 1, levels, thresholds);
        for (int i = 0; i < kScreenCount; ++i) {
            ASSERT_EQ(PrepareScreenForFormat(&service.screens[i], table, screenFormat, service.Layout()), 1);
        }
    }

    // Runs `entry`; `swapped` hands each colorant's alternate screen in place
    // of its default.
    int32_t Run(HalftoneKernelEntry entry, Output& out, ObjectBand& in, int32_t firstLine,
                bool swapped = false, const CIEMService* withDither = nullptr) {
        ScreenSet screens;
        for (int i = 0; i < kScreenCount; ++i) {
            const int from = swapped ? i ^ 1 : i;
            screens.screens[i] = &service.screens[from];
            screens.columns[i] = service.GetColumnIndex(from, out.d.width);
        }
        screens.objectPlane = in.Objects();
        HalftoneSettings s = settings;
        s.firstLine = firstLine;
        return entry(&out.d, &in.d, withDither, &s, &screens);
    }

    CHalftoningService service;
    CMultiLevelColorDitherFourObj dither;
    HalftoneSettings settings;
};

}  // namespace tvra::test
