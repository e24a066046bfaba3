#include "fineedge/fine_edge_state.h"

#include <array>
#include <cstring>
#include <new>

#include "colour/cts_decoder.h"
#include "colour/cts_table_id.h"
#include "fineedge/edge_tables.h"
#include "interface/conversion_options.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

constexpr int32_t kKeyLength = 12;
constexpr size_t kPayloadHead = 2;  // a 16-bit word before the table proper

// Lines above and below a band that the kernels read.
constexpr int32_t kGrayExtraLines = 3;
constexpr int32_t kColourExtraLines = 2;      // the "ON" colour kernel
constexpr int32_t kColourAutoExtraLines = 3;  // the automatic colour kernel

bool IsGrayOutput(int32_t format) { return format == kBlack1 || format == kBlack2 || format == kBlack4; }
bool IsKcmyOutput(int32_t format) {
    return format == kKcmy1x4 || format == kKcmy2x4 || format == kKcmy4x4;
}

// The table of the id from the open decoder, when its payload holds the
// whole table; the buffer goes to `held`. Null (nothing held) otherwise.
const uint8_t* FetchTable(CCTSDecoder* decoder, CtsTableId id, size_t tableSize,
                          const std::array<uint8_t, kKeyLength>& key, ConversionOptions* options,
                          uint8_t** held) {
    *held = nullptr;
    if (decoder == nullptr) return nullptr;
    size_t length = 0;
    uint8_t* buffer = decoder->GetTable(id, key.data(), kKeyLength,
                                        options != nullptr ? &options->tableUsage : nullptr, &length);
    if (buffer == nullptr) return nullptr;
    if (length < tableSize + kPayloadHead) {
        ReleaseCtsTable(buffer);
        return nullptr;
    }
    *held = buffer;
    return buffer + kPayloadHead;
}

}  // namespace

CFineEdge::~CFineEdge() { ReleaseTables(); }

int32_t CFineEdge::ReleaseTables() {
    ReleaseCtsTable(grayBuffer_);
    grayBuffer_ = nullptr;
    grayTable_ = nullptr;
    return ReleaseColorTable();
}

int32_t CFineEdge::ReleaseColorTable() {
    ReleaseCtsTable(colourBuffer_);
    colourBuffer_ = nullptr;
    colourTable_ = nullptr;
    return 1;
}

const uint8_t* CFineEdge::WhiteLine(int64_t bytes) {
    if (bytes > whiteBytes_) {
        whiteLine_.reset(new (std::nothrow) uint8_t[bytes]);
        if (!whiteLine_) {
            whiteBytes_ = 0;
            return nullptr;
        }
        std::memset(whiteLine_.get(), 0xFF, static_cast<size_t>(bytes));
        whiteBytes_ = bytes;
    }
    return whiteLine_.get();
}

int32_t CFineEdge::LoadEdgeTables(StageDescriptor& stage, ConversionOptions* options,
                                  const char* ctsPath, const OptionGroup& slotOptions) {
    const int32_t mode = slotOptions[0];
    std::array<uint8_t, kKeyLength> key{};
    key[0] = static_cast<uint8_t>(mode);

    std::unique_ptr<CCTSDecoder> decoder(new (std::nothrow) CCTSDecoder());
    if (decoder && (ctsPath == nullptr ||
                    decoder->Open(ctsPath, nullptr, 0, nullptr, nullptr) == 0)) {
        decoder.reset();
    }

    const int32_t wanted = stage.inputFormat;
    const int32_t output = options != nullptr ? options->outputFormat : -1;
    int32_t extraLines = 0;
    if ((wanted == kGray8 || wanted == kGray8Po8) && IsGrayOutput(output)) {
        ReleaseTables();
        grayTable_ = FetchTable(decoder.get(), CTS_FINEEDGE_GRAY, gray_edge::kSize, key, options,
                                &grayBuffer_);
        if (grayTable_ == nullptr) grayTable_ = BuiltinGrayEdgeTable();
        if (mode != 0 || grayTable_[gray_edge::kEnable] == 1) {
            stage.enabled = 1;
            extraLines = kGrayExtraLines;
        } else {
            stage.enabled = 0;
            ReleaseTables();
        }
    } else if ((wanted == kCmyk32 || wanted == kCmyk32Po8) && IsKcmyOutput(output)) {
        ReleaseColorTable();
        colourTable_ = FetchTable(decoder.get(), CTS_FINEEDGE_KCMY, colour_edge::kSize, key, options,
                                  &colourBuffer_);
        if (colourTable_ == nullptr) colourTable_ = BuiltinColourEdgeTable();
        if (mode != 0) {
            stage.enabled = 1;
            extraLines = kColourExtraLines;
        } else if (colourTable_[colour_edge::kEnable] == 1) {
            stage.enabled = 1;
            extraLines = kColourAutoExtraLines;
        } else {
            stage.enabled = 0;
            ReleaseColorTable();
        }
    }
    if (decoder) {
        decoder->ClosePrimary();
        decoder->CloseOverride();
    }
    return extraLines;
}

}  // namespace tvra
