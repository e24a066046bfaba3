// The EncCore block coder. A plane is cut into blocks of 128 samples. A
// block equal to the one before it is a block repeat; any other is sent raw
// or predictively: each sample's difference to the one before it in the
// cheapest of four prefix-code tables, with repeat runs (a pair repeating,
// or a constant step going on) taken out and sent as Elias gamma lengths.
//
// The estimate of a block stores its tokens (residuals and run counts) in
// the write buffer; the coding pass writes them without finding them again.
// One body serves every plane count.
#include <algorithm>
#include <cstring>

#include "output/compress/enccore/enccore_code_tables.h"
#include "output/compress/enccore/enccore_encoder.h"

namespace tvra {
namespace {

// A token of the write buffer: a residual, or a run of `count` repeats.
constexpr uint16_t kRunToken = 0x8000;

struct Run {
    int32_t count = -1;  // -1: no run starts here
    uint32_t period = 1;
};

// The run that starts at position i of the block, if one triggers there:
// the pair before i repeating, else the step before i going on.
Run RunAt(const uint8_t* b, uint32_t i, uint32_t len) {
    Run run;
    if (i >= 4 && i + 2 <= len && b[i - 1] == b[i - 3] && b[i - 2] == b[i - 4]) {
        run.count = 0;
        run.period = 2;
        for (uint32_t j = i; j + 1 < len && b[j] == b[i - 2] && b[j + 1] == b[i - 1]; j += 2) ++run.count;
    } else if (i >= 3 && static_cast<uint8_t>(b[i - 1] - b[i - 2]) == static_cast<uint8_t>(b[i - 2] - b[i - 3])) {
        const int32_t step = int32_t{b[i - 1]} - b[i - 2];
        run.count = 0;
        for (uint32_t j = i; j < len && int32_t{b[j]} - b[j - 1] == step; ++j) ++run.count;
    }
    return run;
}

// Walks the block as the estimate and the coding pass both read it: the
// residual of sample 0 against the previous block's last sample, then runs
// and residuals. Stores the tokens; returns their count and sets the lanes.
uint32_t Estimate(EncCorePlaneCoder& coder, const uint8_t* b, uint32_t len, uint16_t* tokens) {
    const std::array<uint64_t, 256>& cost = EncCoreCostTable();
    uint32_t n = 0;
    uint64_t lanes = 0;
    uint32_t overhead = 0;
    const uint8_t first = static_cast<uint8_t>(b[0] - coder.lastSample);
    lanes += cost[first];
    tokens[n++] = first;
    for (uint32_t i = 1; i < len;) {
        const Run run = RunAt(b, i, len);
        if (run.count >= 0) {
            const auto count = static_cast<uint32_t>(run.count);
            overhead += 2 * EncCoreBitLength(count + 1) + 1;
            tokens[n++] = static_cast<uint16_t>(kRunToken | count);
            i += run.period * count;
            if (i >= len) break;
        }
        const uint8_t residual = static_cast<uint8_t>(b[i] - b[i - 1]);
        lanes += cost[residual];
        tokens[n++] = residual;
        ++i;
    }
    coder.runOverhead = overhead;
    coder.costLanes = lanes + uint64_t{overhead} * 0x0001000100010001u;
    return n;
}

// A truncated unary code of d with maximum `most`: d zeros, then a 1
// unless d is the maximum.
void PutTruncatedUnary(BitstreamBuffer& out, uint32_t d, uint32_t most) {
    EncPutBits(out, d < most ? 1u : 0u, d < most ? d + 1 : d);
}

void CodePredictive(EncCorePlaneCoder& coder, BitstreamBuffer& out, const uint16_t* tokens, uint32_t n) {
    const std::array<EncCoreCode, kEncCoreTableCount * 256>& codes = EncCoreCodeTables();
    const EncCoreCode* table = &codes[coder.tableIndex * 256];
    EncPutBits(out, 1, 1);
    PutTruncatedUnary(out, (coder.mode - coder.previousMode) & 1, 1);
    PutTruncatedUnary(out, (coder.tableIndex - coder.previousTableIndex) & 3, 3);
    for (uint32_t k = 0; k < n; ++k) {
        if ((tokens[k] & kRunToken) != 0) {
            EncPutGamma(out, (tokens[k] & ~kRunToken) + 1u);
        } else {
            const EncCoreCode& code = table[tokens[k]];
            EncPutBits(out, code.bits, code.length);
        }
    }
    coder.previousMode = coder.mode;
    coder.previousTableIndex = coder.tableIndex;
}

// Reads the samples of one plane, pixel after pixel, across the lines.
class PlaneSamples {
public:
    PlaneSamples(const EncCoreState& state, uint32_t plane)
        : line_(state.source + plane), width_(state.width), planes_(state.planeCount),
          stride_(state.sourceStride) {}

    // Copies the next `len` samples into the block; true when none changed.
    bool CopyBlock(uint8_t* block, uint32_t len) {
        bool same = true;
        for (uint32_t i = 0; i < len; ++i) {
            const uint8_t sample = line_[size_t{x_} * planes_];
            same &= block[i] == sample;
            block[i] = sample;
            if (++x_ == width_) {
                x_ = 0;
                line_ += stride_;
            }
        }
        return same;
    }

private:
    const uint8_t* line_;
    uint32_t x_ = 0;
    uint32_t width_;
    uint32_t planes_;
    size_t stride_;
};

void CodePlane(EncCoreState& state, uint32_t plane) {
    BitstreamBuffer& out = state.streams[plane];
    EncCorePlaneCoder& coder = state.coders[plane];
    uint16_t* const tokens = state.writeBuffer;
    const bool lastUnit = state.unitIndex + 1 >= state.unitCount;
    EncPutBits(out, (lastUnit ? 1u << 11 : 0u) | ((state.unitIndex >> 16) & 0x7FF), 12);
    EncPutBits(out, state.unitIndex & 0xFFFF, 16);
    EncPutBits(out, state.unitSize >> 16, 16);
    EncPutBits(out, state.unitSize & 0xFFFF, 16);

    std::memset(coder.blockBuffer, 0, kEncCoreBlockSize);
    coder.repeatOpen = coder.repeatCount = 0;
    coder.previousMode = coder.previousTableIndex = 0;
    coder.lastSample = 0;
    coder.mode = 1;
    PlaneSamples samples(state, plane);
    uint8_t* const block = coder.blockBuffer;
    for (uint32_t start = 0; start < state.unitSize;) {
        const uint32_t len = std::min(kEncCoreBlockSize, state.unitSize - start);
        start += len;
        const bool last = start == state.unitSize;
        coder.same = samples.CopyBlock(block, len) ? 1 : 0;
        if (coder.same != 0) {
            if (coder.repeatOpen == 0) {
                EncPutBits(out, 0, 2);
                coder.repeatOpen = 1;
                coder.repeatCount = 0;
            } else {
                ++coder.repeatCount;
                if (last) {
                    EncPutBits(out, 0, 2);
                    if (coder.repeatCount != 1) EncPutGamma(out, coder.repeatCount);
                    coder.repeatOpen = 0;
                }
            }
        } else {
            if (coder.repeatOpen != 0 && coder.repeatCount > 0) {
                EncPutBits(out, 0, 2);
                EncPutGamma(out, coder.repeatCount);
            }
            coder.repeatOpen = 0;
            const uint32_t n = Estimate(coder, block, len, tokens);
            uint32_t best = 0;
            uint32_t least = static_cast<uint32_t>(coder.costLanes & 0xFFFF);
            for (uint32_t t = 1; t < kEncCoreTableCount; ++t) {
                const auto lane = static_cast<uint32_t>((coder.costLanes >> (16 * t)) & 0xFFFF);
                if (lane < least) {
                    least = lane;
                    best = t;
                }
            }
            // Predictive when the raw samples would take more than the
            // estimate and the raw bias.
            if (8 * len > least + state.rawBias) {
                coder.blockKind = 0;
                coder.tableIndex = best;
                CodePredictive(coder, out, tokens, n);
            } else {
                coder.blockKind = 2;
                EncPutBits(out, 1, 2);
                for (uint32_t i = 0; i < len; ++i) EncPutBits(out, block[i], 8);
            }
        }
        coder.lastSample = block[len - 1];
    }
    EncPutBits(out, state.checkFlag, 1);
    EncFlushBits(out);
}

}  // namespace

void EncCoreCodePlanes(EncCoreState& state) {
    for (uint32_t p = 0; p < state.planeCount; ++p) CodePlane(state, p);
}

void EncCoreCodePlanes4(EncCoreState& state) { EncCoreCodePlanes(state); }

}  // namespace tvra
