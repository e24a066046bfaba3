// The windowed band engine of processing mode 3: for chains whose stages
// need lines above and below each band, every driver band is held in the
// input window until the next call brings the lines below it; the result
// comes one call late, and the page's last call returns both remaining bands.
#include <algorithm>
#include <cstring>
#include <limits>

#include "interface/band_lines.h"
#include "interface/interface_manager.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// The lines of a band that are its own, not context.
int32_t OwnLines(const BandDescriptor& band) {
    return band.lines - band.contextAbove - band.contextBelow;
}

}  // namespace

int32_t CarryWindowContext(const BandDescriptor& newWindow, const BandDescriptor& oldWindow,
                           int32_t extraLines) {
    return CopyBandLines(newWindow, 0, oldWindow, oldWindow.lines - 2 * extraLines, extraLines)
               ? 1
               : 0;
}

int32_t CInterfaceManager::RunStageChainWindowed(BandDescriptor* a, BandDescriptor* b) {
    const int32_t extra = pipeline_.extraLines;
    const int32_t pageLine = pageLine_;
    if (pipeline_.inputFormat != a->format || pipeline_.outputFormat != b->format) return 0;
    const bool lastBand = int64_t{a->lines} + pageLine >= conversionOptions_.sourceHeight;
    // A held band is completed with the next band's first lines, and its own
    // last lines become the next band's context: it needs that many lines.
    // A band refused here hands back no raster (b all 0).
    if (!IsConsistentBand(*a) || !LastStageOutputSize(*b) || (!lastBand && a->lines < extra)) {
        CopyBandGeometry(*b, BandDescriptor{});
        return 0;
    }

    // The halftoning stage screens each driver band into the output band
    // that came with it; a pair it cannot screen is not processed.
    BandDescriptor* source = nullptr;
    const BandDescriptor* target = nullptr;
    BandDescriptor wholePage{};
    const BandDescriptor& held = lineWindows_[kInputWindow];
    bool served = true;
    if (!lastBand) {
        source = CompleteInputWindow(a, pageLine, extra);
        const BandDescriptor& previous = lineWindows_[kOutputTarget];
        if (pageLine != 0 && previous.bufferSize != 0) target = &previous;
        served = source == nullptr || target == nullptr ||
                 HalftoningServes(source->width, OwnLines(*source), target->width, target->lines);
    } else {
        if (pageLine == 0) {
            served = HalftoningServes(a->width, OwnLines(*a), b->width, b->lines);
        } else {
            const BandDescriptor& previous = lineWindows_[kOutputTarget];
            served = held.data != nullptr &&
                     HalftoningServes(held.width, OwnLines(held), previous.width, previous.lines) &&
                     HalftoningServes(a->width, a->lines, b->width, b->lines);
        }
        if (pageLine == 0 && a->contextAbove == 0 && a->contextBelow == 0) {
            // A page of one band without context lines: held like a page's
            // first band, it starts and ends on blank lines.
            if (served && StoreInputBand(a, extra, pageLine) != 0) {
                source = &lineWindows_[kInputWindow];
            }
        } else if (pageLine == 0) {
            // A page of one band that carries its own context lines.
            CopyBandGeometry(wholePage, *a);
            wholePage.contextAbove = a->contextAbove;
            wholePage.contextBelow = a->contextBelow;
            source = &wholePage;
        } else if (served) {
            source = JoinFinalWindow(a, extra);
        }
        target = AccumulateOutputTarget(b, pageLine);
    }

    BandDescriptor last{};
    std::optional<int32_t> result;
    if (served && source != nullptr && target != nullptr && LastStageOutputSize(*target)) {
        // One tag per source line, and as many as the last stage's output
        // has lines from where its tags start.
        const int64_t tagCount = std::max<int64_t>(source->lines, int64_t{extra} + target->lines);
        uint8_t* tags = GetLineTagSlice(tagCount, 0);
        if (tags == nullptr) tags = AllocateLineTags(tagCount);
        if (tags != nullptr && source->contextAbove == extra && source->contextBelow == extra) {
            BandSideRecord side{};
            const int32_t heldLines = held.data != nullptr ? OwnLines(held) : 0;
            // A page of one band starts at line 0, wherever it lies.
            const int32_t lineOffset = pageLine == 0 ? 0 : pageLine - heldLines;
            source->lineTags = tags;
            source->side = &side;
            if (PrepareLastStageBand(*target, &last)) {
                result = RunEnabledStages(source, &last, tags, &side, lineOffset);
            }
            source->lineTags = nullptr;
            source->side = nullptr;
        }
    }

    if (!lastBand) {
        StoreInputBand(a, extra, pageLine);
        lineWindows_[kOutputTarget] = *b;
        pageLine_ = pageLine + a->lines;
    } else {
        pageLine_ = 0;
    }
    // The band the call finished, or nothing (all 0: the driver sees lines
    // 0) when it processed none.
    CopyBandGeometry(*b, result ? last : BandDescriptor{});
    return result.value_or(0);
}

BandDescriptor* CInterfaceManager::CompleteInputWindow(const BandDescriptor* a, int32_t pageLine,
                                                       int32_t count) {
    BandDescriptor& window = lineWindows_[kInputWindow];
    if (pageLine == 0 || a == nullptr || window.data == nullptr) return nullptr;
    if (count < 0 || count > window.lines) return nullptr;
    const int32_t first = window.lines - count;
    // A band laid out unlike the held one cannot continue it: the held band
    // then ends on blank lines instead of mismatched ones.
    if (!SameLineLayout(window, *a) || !CopyBandLines(window, first, *a, 0, count)) {
        if (!BlankBandLines(window, first, count)) return nullptr;
    }
    return &window;
}

int32_t CInterfaceManager::StoreInputBand(const BandDescriptor* a, int32_t extraLines,
                                          int32_t pageLine) {
    if (a == nullptr || !GetFormatLayout(a->format)) return 0;
    const std::optional<int32_t> need = ComputeBandSize(int64_t{a->lines} + 2 * extraLines,
                                                        a->bytesPerLine, a->width, a->format);
    if (!need) return 0;
    const BandDescriptor old = lineWindows_[kInputWindow];
    BandDescriptor window{};
    window.format = a->format;
    window.width = a->width;
    window.lines = a->lines + 2 * extraLines;
    window.bytesPerLine = a->bytesPerLine;
    window.contextAbove = extraLines;
    window.contextBelow = extraLines;
    // Context above comes from the band before, when it belongs to the same
    // page and is laid out alike; otherwise the window starts blank.
    const bool carry = pageLine != 0 && old.data != nullptr && SameLineLayout(old, *a);
    const size_t needBytes = static_cast<size_t>(*need);
    if (old.data == nullptr || old.bufferSize < *need) {
        window.bufferSize = *need;
        window.data = AllocateBandMemory(needBytes);
        if (window.data == nullptr) {
            // Nothing is held: the next call finds no band to complete.
            FreeInputWindow();
            return 0;
        }
        std::memset(window.data, 0xFF, needBytes);
        if (carry) CarryWindowContext(window, old, extraLines);
        FreeInputWindow();
    } else {
        window.bufferSize = old.bufferSize;
        window.data = old.data;
        if (carry) {
            CarryWindowContext(window, old, extraLines);
        } else {
            std::memset(window.data, 0xFF, needBytes);
        }
    }
    lineWindows_[kInputWindow] = window;
    CopyBandLines(window, extraLines, *a, 0, a->lines);
    return 1;
}

void CInterfaceManager::FreeInputWindow() {
    FreeBandMemory(lineWindows_[kInputWindow].data);
    lineWindows_[kInputWindow] = BandDescriptor{};
}

BandDescriptor* CInterfaceManager::JoinFinalWindow(const BandDescriptor* a, int32_t extraLines) {
    const BandDescriptor& held = lineWindows_[kInputWindow];
    if (a == nullptr || a->data == nullptr || held.data == nullptr) return nullptr;
    // Bands laid out unlike the held one are not joined to it.
    if (!SameLineLayout(held, *a) || held.lines < extraLines) return nullptr;
    const int64_t lines = int64_t{held.lines} + a->lines;
    const std::optional<int32_t> need =
        ComputeBandSize(lines, held.bytesPerLine, held.width, held.format);
    if (!need) return nullptr;

    BandDescriptor& joined = lineWindows_[kFinalWindow];
    if (joined.data == nullptr || joined.bufferSize < *need) {
        FreeBandMemory(joined.data);
        joined = BandDescriptor{};
        joined.data = AllocateBandMemory(static_cast<size_t>(*need));
        if (joined.data == nullptr) return nullptr;
        joined.bufferSize = *need;
    }
    joined.format = held.format;
    joined.width = held.width;
    joined.lines = static_cast<int32_t>(lines);
    joined.bytesPerLine = held.bytesPerLine;
    joined.contextAbove = extraLines;
    joined.contextBelow = extraLines;
    // Context above and the held band, then the last band, then blank lines
    // where the page ends.
    const int32_t heldPart = held.lines - extraLines;
    if (!CopyBandLines(joined, 0, held, 0, heldPart) ||
        !CopyBandLines(joined, heldPart, *a, 0, a->lines) ||
        !BlankBandLines(joined, joined.lines - extraLines, extraLines)) {
        return nullptr;
    }
    return &joined;
}

BandDescriptor* CInterfaceManager::AccumulateOutputTarget(const BandDescriptor* b,
                                                          int32_t pageLine) {
    if (b == nullptr) return nullptr;
    BandDescriptor& target = lineWindows_[kOutputTarget];
    if (pageLine == 0) {
        target = *b;
        return &target;
    }
    const int64_t lines = int64_t{target.lines} + b->lines;
    const int64_t size = int64_t{target.bufferSize} + b->bufferSize;
    if (lines > std::numeric_limits<int32_t>::max() || size > std::numeric_limits<int32_t>::max()) {
        return nullptr;
    }
    target.lines = static_cast<int32_t>(lines);
    target.bufferSize = static_cast<int32_t>(size);
    return &target;
}

}  // namespace tvra
