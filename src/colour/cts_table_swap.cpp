#include "colour/cts_table_swap.h"

#include <algorithm>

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

SwapRule SwapRuleOf(uint32_t id, CtsPayloadRules rules) {
    SwapRule rule;
    switch (id) {
        case CTS_LUT3D: rule = {6, 2, 3}; break;
        case CTS_CURVE:
        case CTS_BYTETABLE: rule = {4, 2, 2}; break;
        case CTS_GRAY_CONVERSION: rule = {27, 2, 1}; break;
        case CTS_FINEEDGE_GRAY: rule = {17049, 2, 1}; break;
        case CTS_FINEEDGE_KCMY: rule = {201481, 2, 1}; break;
        default: rule = {kCtsParameterHeadSize, 4, 7}; break;
    }
    // A user-colour-table file converts the head whenever the payload holds it.
    if (rules == CtsPayloadRules::UserTableFile) rule.headThreshold = rule.headWords * rule.headWidth - 1;
    return rule;
}

// The words of a run from `offset` that the payload holds, or, under the
// colour-table file's rules, none unless it holds them all.
uint64_t HeldWords(uint64_t count, uint64_t offset, size_t width, size_t length, CtsPayloadRules rules) {
    const uint64_t room = offset < length ? (length - offset) / width : 0;
    if (count <= room) return count;
    return rules == CtsPayloadRules::UserTableFile ? room : 0;
}

// The body runs of a payload whose head is in the reader's order; counts
// are only trusted as far as the rules allow.
size_t BodyRuns(const uint8_t* payload, uint32_t id, size_t length, CtsPayloadRules rules, SwapRun runs[2]) {
    auto word = [&](size_t index) { return LoadCtsU16(payload + 2 * index, CtsByteOrder::Native); };
    switch (id) {
        case CTS_LUT3D: {
            const uint64_t grid = word(0);
            const uint64_t samples = grid * grid * grid * word(1);  // below 2^64
            if (word(2) != 2) return 0;
            runs[0] = {6, HeldWords(samples, 6, 2, length, rules), 2};
            return 1;
        }
        case CTS_CURVE: {
            if (word(1) != 2) return 0;
            runs[0] = {4, HeldWords(word(0), 4, 2, length, rules), 2};
            return 1;
        }
        case CTS_BYTETABLE:
        case CTS_GRAY_CONVERSION:
        case CTS_FINEEDGE_GRAY:
        case CTS_FINEEDGE_KCMY: return 0;
        default: {
            CtsParameterBlock head;
            CtsParameterBlock::Read(payload, length, &head);
            if (rules == CtsPayloadRules::ColourTableFile && !head.FitsIn(length)) return 0;
            const uint64_t words32 = uint64_t{head.count32A} + head.count32B;
            const uint64_t offset16 = kCtsParameterHeadSize + 4 * words32;
            runs[0] = {kCtsParameterHeadSize, HeldWords(words32, kCtsParameterHeadSize, 4, length, rules), 4};
            runs[1] = {static_cast<size_t>(std::min<uint64_t>(offset16, length)),
                       HeldWords(uint64_t{head.count16A} + head.count16B, offset16, 2, length, rules), 2};
            return 2;
        }
    }
}

}  // namespace

void SwapCtsTable(uint8_t* payload, uint32_t id, size_t length, CtsSwapDirection direction,
                  CtsPayloadRules rules) {
    if (payload == nullptr) return;
    const SwapRule rule = SwapRuleOf(id, rules);
    if (length <= rule.headThreshold) return;
    if (direction == CtsSwapDirection::FromFile) ReverseCtsWords(payload, rule.headWords, rule.headWidth);
    SwapRun runs[2];
    const size_t runCount = BodyRuns(payload, id, length, rules, runs);
    for (size_t r = 0; r < runCount; ++r) ReverseCtsWords(payload + runs[r].offset, runs[r].count, runs[r].width);
    if (direction == CtsSwapDirection::ToFile) ReverseCtsWords(payload, rule.headWords, rule.headWidth);
}

}  // namespace tvra
