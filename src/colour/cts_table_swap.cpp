#include "colour/cts_table_swap.h"

#include "colour/cts_byte_order.h"
#include "colour/cts_parameter_block.h"
#include "colour/cts_table_id.h"

namespace tvra {
namespace {

// Which fields of one payload change with the byte order: a head of
// `headWords` words of `headWidth` bytes, converted when the payload is
// longer than `headThreshold`, and up to two runs of words in the body whose
// extent the head gives.
struct SwapRun {
    size_t offset = 0;
    uint64_t count = 0;
    size_t width = 0;
};

struct SwapRule {
    size_t headThreshold = 0;
    size_t headWidth = 2;
    size_t headWords = 0;
};

SwapRule SwapRuleOf(uint32_t id) {
    switch (id) {
        case CTS_LUT3D: return {6, 2, 3};
        case CTS_CURVE:
        case CTS_BYTETABLE: return {4, 2, 2};
        case CTS_GRAY_CONVERSION: return {27, 2, 1};
        case CTS_FINEEDGE_GRAY: return {17049, 2, 1};
        case CTS_FINEEDGE_KCMY: return {201481, 2, 1};
        default: return {kCtsParameterHeadSize, 4, 7};
    }
}

// The body runs of a payload whose head is in the reader's order; counts
// are only trusted where the payload holds every item they name.
size_t BodyRuns(const uint8_t* payload, uint32_t id, size_t length, SwapRun runs[2]) {
    auto word = [&](size_t index) { return LoadCtsU16(payload + 2 * index, CtsByteOrder::Native); };
    switch (id) {
        case CTS_LUT3D: {
            const uint64_t grid = word(0);
            const uint64_t samples = grid * grid * grid * word(1);  // below 2^64
            if (word(2) != 2 || samples > (length - 6) / 2) return 0;
            runs[0] = {6, samples, 2};
            return 1;
        }
        case CTS_CURVE: {
            const uint64_t entries = word(0);
            if (word(1) != 2 || entries > (length - 4) / 2) return 0;
            runs[0] = {4, entries, 2};
            return 1;
        }
        case CTS_BYTETABLE:
        case CTS_GRAY_CONVERSION:
        case CTS_FINEEDGE_GRAY:
        case CTS_FINEEDGE_KCMY: return 0;
        default: {
            CtsParameterBlock head;
            CtsParameterBlock::Read(payload, length, &head);
            if (!head.FitsIn(length)) return 0;
            const uint64_t words32 = uint64_t{head.count32A} + head.count32B;
            runs[0] = {kCtsParameterHeadSize, words32, 4};
            runs[1] = {kCtsParameterHeadSize + 4 * words32,
                       uint64_t{head.count16A} + head.count16B, 2};
            return 2;
        }
    }
}

}  // namespace

void SwapCtsTable(uint8_t* payload, uint32_t id, size_t length, CtsSwapDirection direction) {
    if (payload == nullptr) return;
    const SwapRule rule = SwapRuleOf(id);
    if (length <= rule.headThreshold) return;
    if (direction == CtsSwapDirection::FromFile) ReverseCtsWords(payload, rule.headWords, rule.headWidth);
    SwapRun runs[2];
    const size_t runCount = BodyRuns(payload, id, length, runs);
    for (size_t r = 0; r < runCount; ++r) ReverseCtsWords(payload + runs[r].offset, runs[r].count, runs[r].width);
    if (direction == CtsSwapDirection::ToFile) ReverseCtsWords(payload, rule.headWords, rule.headWidth);
}

}  // namespace tvra
