// Hand-made CMYK bands, KCMY1X4 output bands, screens and screen sets for the
// tests of the bi-level colour kernels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "halftone/edge/colour_iem_fixture.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/screens/prepared_screen.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"
#include "tvra.h"

namespace tvra::testing {

// A 1-bit screen whose rows repeat the cell past its width, as prepared.
struct TestScreen {
    PreparedScreen screen;
    // Cell column of output pixel x, which is x % w: a 5-wide cell and 6 output pixels give 0 1 2
    // 3 4 0.
    std::vector<uint16_t> columns;

    TestScreen(int w, int h, const std::function<uint8_t(int column, int row)>& threshold,
               int outputWidth) {
        screen.cellWidth = w;
        screen.cellHeight = h;
        // Rounds w + 16 up to a multiple of 16, so a row holds at least 16 bytes past the cell: w
        // = 4 gives 32, w = 17 gives 48.
        screen.rowStride = (w + 31) / 16 * 16;
        screen.levels = 1;
        screen.size = static_cast<size_t>(screen.rowStride) * h;
        screen.thresholds = AllocateAlignedBytes(screen.size);
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < screen.rowStride; ++i)
                screen.thresholds[r * screen.rowStride + i] = threshold(i % w, r);
        for (int i = 0; i < outputWidth; ++i) columns.push_back(static_cast<uint16_t>(i % w));
    }
};

// The 16 thresholds 8, 24, ..., 248 in a 4 x 4 cell; `shift` moves them so
// that the alternate screens differ.
inline std::function<uint8_t(int, int)> SpreadThresholds(int shift) {
    static constexpr int kOrder[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // Rank plus shift wraps at 16, so a shift only reorders the same 16 values: rank 12 with shift
    // 5 gives 17 % 16 = 1 and threshold 24. The dot count of a whole cell does not depend on the
    // shift.
    return [shift](int column, int row) {
        return static_cast<uint8_t>(8 + 16 * ((kOrder[row][column] + shift) % 16));
    };
}

struct ScreenBank {
    // Owns the screens that the set points to, so the bank must outlive the kernel calls. Holding
    // them by unique_ptr keeps their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<TestScreen>> screens;
    ScreenSet set;

    // Default screens shift 0, alternates shift 5.
    explicit ScreenBank(int outputWidth, bool alternates = true) {
        for (int i = 0; i < kScreenCount; ++i) {
            if (i % 2 == 1 && !alternates) {
                // The null entry keeps screens[i] in step with slot i of the set.
                screens.push_back(nullptr);
                continue;
            }
            // Even slot i takes shift i, so slot 2 starts its cell with 8 + 16 * 2 = 40; odd slots
            // take shift 5.
            screens.push_back(std::make_unique<TestScreen>(4, 4, SpreadThresholds(i % 2 ? 5 : i), outputWidth));
            set.screens[i] = &screens.back()->screen;
            set.columns[i] = screens.back()->columns.data();
        }
    }
};

// A chunky CMYK band with context lines and an object plane, as the slot
// hands it on: data at the first own line, lines the own lines.
class CmykBand {
public:
    // One allocation holds the CMYK lines at 4 bytes a pixel and, after them, the object plane at
    // 1 byte a pixel, both with their context lines. Width 12 with 3 + 4 + 3 lines takes 480 + 120
    // bytes.
    CmykBand(int width, int lines, int above = 0, int below = 0)
        : width_(width), lines_(lines), above_(above), below_(below),
          buffer_(static_cast<size_t>((above + lines + below) * width * 5), 255),
          tags_(static_cast<size_t>(lines), 4) {
        // Replaces the 255 fill in the object plane, because 0xFF is itself an object byte that
        // methods 0 and 2 can leave white.
        FillObjects(0);
    }

    // y counts from the first own line and may run from -above to lines + below - 1. Level 255
    // means no colorant.
    void Set(int x, int y, uint8_t c, uint8_t m, uint8_t yl, uint8_t k) {
        uint8_t* p = &buffer_[static_cast<size_t>(((y + above_) * width_ + x) * 4)];
        p[0] = c, p[1] = m, p[2] = yl, p[3] = k;
    }
    void SetLevel(int x, int y, int p, uint8_t level) {
        buffer_[static_cast<size_t>(((y + above_) * width_ + x) * 4 + p)] = level;
    }
    uint8_t Level(int x, int y, int p) const {
        return buffer_[static_cast<size_t>(((y + above_) * width_ + x) * 4 + p)];
    }
    void Fill(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
        for (int yy = -above_; yy < lines_ + below_; ++yy)
            for (int x = 0; x < width_; ++x) Set(x, yy, c, m, y, k);
    }
    void SetObject(int x, int y, uint8_t object) { Objects()[static_cast<ptrdiff_t>(y) * width_ + x] = object; }
    uint8_t Object(int x, int y) { return Objects()[static_cast<ptrdiff_t>(y) * width_ + x]; }
    void FillObjects(uint8_t object) {
        for (int y = -above_; y < lines_ + below_; ++y)
            for (int x = 0; x < width_; ++x) SetObject(x, y, object);
    }
    // Context lines have no tag, so y must lie in 0 to lines - 1. Tag 0 makes the kernels leave
    // the line unscreened.
    void Tag(int y, uint8_t tag) { tags_[static_cast<size_t>(y)] = tag; }

    // The descriptor points into this object, so the band must outlive it. bufferSize covers the
    // whole allocation, context and object plane included, although data starts past the context
    // above.
    BandDescriptor Descriptor() {
        BandDescriptor band{};
        band.format = kCmyk32Pe8;
        band.width = width_;
        band.lines = lines_;
        band.bytesPerLine = 4 * width_;
        band.bufferSize = static_cast<int32_t>(buffer_.size());
        band.data = buffer_.data() + static_cast<size_t>(above_ * 4 * width_);
        band.contextAbove = above_;
        band.contextBelow = below_;
        band.lineTags = tags_.data();
        return band;
    }
    // Object byte of the first own line.
    uint8_t* Objects() {
        // Skips the CMYK bytes of all lines, then the object bytes of the context above, so that a
        // negative line index reaches the context's objects.
        return buffer_.data() + static_cast<size_t>((above_ + lines_ + below_) * 4 * width_ +
                                                    above_ * width_);
    }

private:
    int width_, lines_, above_, below_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> tags_;
};

// KCMY1X4 output, prefilled with ones.
class KcmyOutput {
public:
    // The four planes follow one another, each of lines * stride bytes. A bit that no kernel
    // writes stays 1 and reads as no colorant.
    KcmyOutput(int width, int lines)
        : width_(width), lines_(lines), stride_((width + 7) / 8),
          buffer_(static_cast<size_t>(4 * lines * stride_), 0xFF) {}

    BandDescriptor Descriptor() {
        BandDescriptor band{};
        band.format = kKcmy1x4;
        band.width = width_;
        band.lines = lines_;
        band.bytesPerLine = stride_;
        band.bufferSize = static_cast<int32_t>(buffer_.size());
        band.data = buffer_.data();
        // The kernel sees the record through this pointer, so bandClass has to be set before the
        // call.
        band.side = &side;
        return band;
    }
    // 1 = no colorant. plane: 0 K, 1 C, 2 M, 3 Y.
    int Bit(int plane, int x, int y) const {
        // The leftmost pixel is the top bit of its byte: x = 10 is bit 5 of byte 1.
        return buffer_[static_cast<size_t>((plane * lines_ + y) * stride_ + x / 8)] >> (7 - x % 8) & 1;
    }
    // Counts the zero bits inside the width, so the padding bits at the end of a line are left
    // out.
    int Dots(int plane) const {
        int dots = 0;
        for (int y = 0; y < lines_; ++y)
            for (int x = 0; x < width_; ++x) dots += 1 - Bit(plane, x, y);
        return dots;
    }
    const std::vector<uint8_t>& Bytes() const { return buffer_; }
    BandSideRecord side{};

private:
    int width_, lines_, stride_;
    std::vector<uint8_t> buffer_;
};

// A dither object pointing to the test tables.
template <typename Dither>
Dither DitherOn(const ColourTables& tables) {
    // The pointers refer to the caller's tables, which must stay alive as long as the dither
    // object is used.
    Dither dither;
    const ColourIemTables view = tables.View();
    dither.iemTable1 = view.t1;
    dither.iemTable3 = view.t3;
    dither.iemTable4 = view.t4;
    return dither;
}

}  // namespace tvra::testing
