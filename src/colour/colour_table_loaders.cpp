/*
 * Fills the colour state with the tone curves and colour tables that the band kernels read, from
 * table files, built-in tables or a table supplied by the driver. A loader builds a main and a
 * fallback key from the options, selects channel and object type in both, and fetches one record
 * at a time. Missing curves become the identity and missing CMYK tables the default table, whereas
 * a missing preview table leaves its slot empty. CMYK tables pass through three ordered steps:
 * load, document-type map, then colour and black adjustment.
 */
#include "colour/colour_table_loaders.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "colour/builtin_colour_tables.h"
#include "colour/table_adjustment_calls.h"
#include "colour/tetrahedral_interpolation.h"
#include "interface/conversion_options.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

constexpr int32_t kPrintLut = 5;
constexpr int32_t kPrintCurve = 6;
constexpr int32_t kPsEmulLut = 100000;
constexpr int32_t kPclEmulLut = 100100;
constexpr uint32_t kGenericLut = 0;       // CTS_LUT3D
constexpr uint32_t kGenericCurve = 1;     // CTS_CURVE
constexpr uint32_t kDocTypeRgbMap = 30;   // CTS_DOCTYPE_RGBMAP
constexpr uint32_t kDocTypeRecords = 31;  // CTS_DOCTYPE_RECORDS
constexpr uint32_t kBlackOptParams = 32;  // CTS_BLACKOPT_PARAMS
constexpr uint32_t kUserPreviewLut = 100; // CTS_USER_PREVIEW_LUT
constexpr size_t kCurveBytes = 256;
// A generic curve has four bytes ahead of its values, so its payload must hold at least 4 + 256 =
// 260 bytes.
constexpr size_t kGenericCurveHead = 4;
constexpr int32_t kExtTableExt3d = 1;

enum ConversionMode : int32_t { kModePrint = 0, kModePreview = 1, kModePsEmul = 2, kModePclEmul = 3 };
enum GrayChannel : uint8_t { kChannelGray = 5 };

// For these outputs the gray loaders read curves from the table files; for others they start from
// the identity curve.
bool IsHalftonedGray(int32_t format) { return format == kBlack1 || format == kBlack2 || format == kBlack4; }

// The keys of one loader: both built from the options, bytes 3 and 4 set
// on both alike.
struct LoaderKeys {
    TableKey key;
    TableKey fallback;
    // These ids stay in force when GetCurveTableIds knows no ids for the conversion mode, as in
    // preview mode.
    int32_t lutId = kPrintLut;
    int32_t curveId = kPrintCurve;

    explicit LoaderKeys(const ConversionOptions& options)
        : key(BuildTableKey(options)), fallback(BuildFallbackTableKey(options)) {
        GetCurveTableIds(&lutId, &curveId, options);
    }
    // Has to be called before each fetch that needs another channel or object type, since the keys
    // keep the last selection. Setting both keys together makes the fallback search for the same
    // curve as the main one.
    void Select(uint8_t channel, uint8_t objectType) {
        key[kKeyChannel] = fallback[kKeyChannel] = channel;
        key[kKeyObjectType] = fallback[kKeyObjectType] = objectType;
    }
};

// The curve record under the table key, else the generic curve under the
// fallback key, else none; then built into `slot`.
int32_t FetchCurve(CtsTableSource* source, const LoaderKeys& keys, ToneCurvePtr& slot,
                   const ConversionOptions* adjustWith, CtsUsageRecord* usage) {
    // `curve` points into this buffer, so the buffer must live, unchanged, until BuildCurve has
    // copied the values.
    std::vector<uint8_t> payload;
    const uint8_t* curve = nullptr;
    if (source != nullptr) {
        payload = source->Fetch(static_cast<uint32_t>(keys.curveId), keys.key.data(), kTableKeyLength, usage);
        const auto data = ParameterBlockData(payload);
        // A record with fewer than 256 bytes of data counts as missing and leads to the generic
        // curve.
        if (data && data->size() >= kCurveBytes) {
            curve = data->data();
        } else {
            payload = source->Fetch(kGenericCurve, keys.fallback.data(), kTableKeyLength, usage);
            if (payload.size() >= kGenericCurveHead + kCurveBytes) curve = payload.data() + kGenericCurveHead;
        }
    }
    // With no curve found, the null pointer makes BuildCurve start from the identity, so the slot
    // ends up empty only when memory runs out.
    return BuildCurve(curve, slot, adjustWith);
}

// The four colorant curves, object type 0, without adjustment.
void LoadCmykCurves(CtsTableSource* source, LoaderKeys& keys, ColorConversionState& state,
                    CtsUsageRecord* usage) {
    // Channel numbers start at 1 and curve indexes at 0, so channel 4 fills curve 3, black.
    static constexpr struct {
        uint8_t channel;
        int curve;
    } kOrder[] = {{4, kCurveBlack}, {3, kCurveYellow}, {2, kCurveMagenta}, {1, kCurveCyan}};
    for (const auto& c : kOrder) {
        keys.Select(c.channel, 0);
        // The result can be ignored: an empty slot is read as the identity by
        // ColorConversionState::Curve.
        FetchCurve(source, keys, state.curves[c.curve], nullptr, usage);
    }
}

// The driver's table (EXT3D), read only within the size it gave.
std::optional<Lut3dBlock> ExternalBlock(const ConversionOptions& options) {
    if (options.externalTable == nullptr) return std::nullopt;
    return ReadLut3dBlock(std::span<const uint8_t>(options.externalTable, options.externalTableSize));
}

// The table block in a parameter block's data.
std::optional<Lut3dBlock> RecordBlock(const std::vector<uint8_t>& payload) {
    const auto data = ParameterBlockData(payload);
    if (!data) return std::nullopt;
    return ReadLut3dBlock(*data);
}

bool IsLutRequestId(int32_t id) { return id == kPrintLut || id == kPsEmulLut || id == kPclEmulLut; }

// The last node starts `nodeBytes` before the end of the table. The slot must hold data.
void SetWhiteNode(LutSlot& slot) {
    std::memset(slot.data.get() + slot.totalBytes - slot.nodeBytes, 0xFF, slot.nodeBytes);
}

// Returns the flag it stores, so that a loader's result and the stage's state agree.
int32_t StageEnabled(StageDescriptor& stage, bool enabled) {
    stage.enabled = enabled ? 1 : 0;
    return stage.enabled;
}

}  // namespace

// Either pointer may be null, but not both. A mode without table ids returns 0 and leaves the
// outputs untouched, which LoaderKeys relies on to keep its defaults.
int32_t GetCurveTableIds(int32_t* lutId, int32_t* curveId, const ConversionOptions& options) {
    if (lutId == nullptr && curveId == nullptr) return 0;
    int32_t lut, curve;
    switch (options.conversionMode) {
        case kModePrint: lut = 5, curve = 6; break;
        case kModePsEmul: lut = 100000, curve = 100001; break;
        case kModePclEmul: lut = 100100, curve = 100101; break;
        default: return 0;
    }
    if (lutId != nullptr) *lutId = lut;
    if (curveId != nullptr) *curveId = curve;
    return 1;
}

int32_t BuildCurve(const uint8_t* source, ToneCurvePtr& slot, const ConversionOptions* options) {
    // The old curve goes first, so a failed allocation leaves the slot empty and not with the
    // curve of an earlier conversion.
    slot.reset();
    ToneCurvePtr curve(new (std::nothrow) ToneCurve);
    if (!curve) return 0;
    *curve = IdentityCurve();
    // The source must hold at least 256 bytes; FetchCurve checks this before passing a pointer.
    if (source != nullptr) std::memcpy(curve->data(), source, kCurveBytes);
    // An adjustment may move the last entry, so input 255 is pinned to 255 again whenever the
    // curve was changed.
    if (options != nullptr && AdjustGrayCurve(*curve, *options)) (*curve)[255] = 255;
    slot = std::move(curve);
    return 1;
}

int32_t LoadGrayCurve(ColorConversionState& state, StageDescriptor& stage, ConversionOptions& options,
                      const char* ctsPath, const char* ucsPath) {
    ToneCurvePtr& curve = state.curves[kCurveGray];
    if (IsHalftonedGray(options.outputFormat)) {
        LoaderKeys keys(options);
        keys.Select(kChannelGray, 0);
        const auto source = OpenCtsTables(ctsPath, ucsPath, &options);
        FetchCurve(source.get(), keys, curve, &options, &options.tableUsage);
        // With equal formats and an identity curve the stage would change nothing, so it is turned
        // off. Differing formats keep it on even with an identity curve.
        return StageEnabled(stage, curve && (stage.inputFormat != stage.outputFormat || !IsIdentityCurve(*curve)));
    }
    // No table file is opened here; the curve is the identity with the adjustments from the
    // options.
    BuildCurve(nullptr, curve, &options);
    return StageEnabled(stage, curve != nullptr);
}

int32_t LoadObjectGrayCurves(ColorConversionState& state, StageDescriptor& stage,
                             ConversionOptions& options, const char* ctsPath, const char* ucsPath) {
    // The gray curves of object types 0, 1 and 2 lie side by side at indexes 4, 5 and 6, so
    // `curves[t]` is the curve of type `t`.
    ToneCurvePtr* curves = &state.curves[kCurveGray];
    const bool halftoned = IsHalftonedGray(options.outputFormat);
    if (halftoned) {
        LoaderKeys keys(options);
        const auto source = OpenCtsTables(ctsPath, ucsPath, &options);
        for (uint8_t t = 0; t < 3; ++t) {
            keys.Select(kChannelGray, t);
            FetchCurve(source.get(), keys, curves[t], &options, &options.tableUsage);
        }
    } else {
        for (int t = 0; t < 3; ++t) BuildCurve(nullptr, curves[t], &options);
    }
    const bool all = curves[0] && curves[1] && curves[2];
    if (!halftoned) return StageEnabled(stage, all);
    // `all` is tested first because the identity tests dereference all three curves.
    const bool shaped = all && (!IsIdentityCurve(*curves[0]) || !IsIdentityCurve(*curves[1]) ||
                                !IsIdentityCurve(*curves[2]));
    // Differing formats enable the stage even if a curve could not be built, as Curve() then
    // supplies the identity.
    return StageEnabled(stage, stage.inputFormat != stage.outputFormat || shaped);
}

int32_t FillRgbPreviewLut(const std::optional<Lut3dBlock>& source, LutSlot& slot) {
    slot.Reset(3);
    // Another grid or channel count is not a preview table either: read as
    // one it would give wrong nodes.
    if (!source || !source->Holds(kLutGridPoints, 3)) return 0;
    // The table is built apart and moved in only when complete, so the slot is either empty or
    // fully filled.
    AlignedBytes data = AllocateAlignedBytes(kRgbLutBytes);
    if (!data) return 0;
    for (int n = 0; n < kRgbLutBytes; ++n) data[n] = source->Byte(n);
    slot.data = std::move(data);
    return 1;
}

int32_t SelectRgbPreviewTable(const char* ucsPath, LutSlot& slot, ConversionOptions& options) {
    int32_t filled = 0;
    // Every built-in rendering takes the same path as a table from a file, including the check of
    // grid and channels.
    const auto builtin = [&](PreviewRendering r) { return FillRgbPreviewLut(ReadLut3dBlock(PreviewTable(r)), slot); };
    switch (options.rgbColor) {
        case 1: filled = builtin(PreviewRendering::kVivid); break;
        case 2: filled = builtin(PreviewRendering::kDevice); break;
        case 17: filled = builtin(PreviewRendering::k17); break;
        case 18: filled = builtin(PreviewRendering::k18); break;
        case 19: filled = builtin(PreviewRendering::k19); break;
        case 127: {
            // The user's table is looked up in the `ucsPath` file alone. If the file does not
            // open, `filled` stays 0.
            const auto source = OpenCtsTables(ucsPath, nullptr, &options);
            if (source) {
                const TableKey zero{};
                const std::vector<uint8_t> payload = source->Fetch(kUserPreviewLut, zero, &options.tableUsage);
                filled = FillRgbPreviewLut(RecordBlock(payload), slot);
            }
            break;
        }
        default: break;
    }
    // Covers colour settings without a table, such as 3, for which no fill ran: the slot may still
    // hold the table of an earlier choice.
    if (!filled) slot.Reset(3);
    return filled;
}

int32_t LoadRgbPreviewLut(ColorConversionState& state, ConversionOptions& options, const char* ucsPath) {
    LutSlot& slot = state.luts[kLutRgbPreview];
    // Outside preview mode the slot is emptied, so no preview table remains from an earlier
    // set-up.
    if (options.conversionMode != kModePreview) {
        slot.Reset(3);
        return 0;
    }
    SelectRgbPreviewTable(ucsPath, slot, options);
    return slot.HasData() ? 1 : 0;
}

int32_t FillCmykLut(const std::optional<Lut3dBlock>& block, LutSlot& slot) {
    slot.Reset(4);
    AlignedBytes data = AllocateAlignedBytes(kCmykLutBytes);
    if (!data) return 0;
    const std::span<const uint8_t> fallback = DefaultCmykTable();
    // The default table is laid down first and overwritten only by a block with the right grid and
    // four channels. A missing or unsuitable block therefore still gives a complete table, and the
    // result is 0 only when allocation fails.
    std::copy(fallback.begin(), fallback.end(), data.get());
    if (block && block->Holds(kLutGridPoints, 4)) {
        for (int n = 0; n < kCmykLutBytes; ++n) data[n] = block->Byte(n);
    }
    slot.data = std::move(data);
    return 1;
}

namespace {

// Record `index` (from 1) of a record array of the print tables: a copy of
// its bytes, when the array passes RecordOfArray's checks.
template <size_t RecordBytes>
std::optional<std::array<uint8_t, RecordBytes>> ReadPrintRecord(uint32_t tableId, size_t minimumSize, int32_t index,
                                                                const CtsTableRequest& request) {
    // Index 0 stands for no record. Requests for the emulation tables, 100000 and 100100, also end
    // here, since these records are read for print table 5 only.
    if (index == 0 || request.tableId != kPrintLut || request.decoder == nullptr || request.key == nullptr) {
        return std::nullopt;
    }
    const std::vector<uint8_t> payload = request.decoder->Fetch(tableId, request.key->data(), request.keyLength, request.usage);
    const auto data = ParameterBlockData(payload);
    if (!data) return std::nullopt;
    const auto record = RecordOfArray(*data, RecordBytes, minimumSize, index);
    if (!record) return std::nullopt;
    std::array<uint8_t, RecordBytes> out;
    // The bytes are copied out because `payload` ends with this function.
    std::copy(record->begin(), record->end(), out.begin());
    return out;
}

}  // namespace

std::optional<DocTypeFields> ReadColorDocTypeRecord(int32_t docType, const CtsTableRequest& request) {
    const auto record = ReadPrintRecord<kDocTypeRecordLength>(kDocTypeRecords, 36, docType, request);
    if (!record) return std::nullopt;
    return ParseDocTypeRecord(*record);
}

std::optional<std::array<uint8_t, 8>> ReadBlackOptionParams(int32_t level, const CtsTableRequest& request) {
    return ReadPrintRecord<8>(kBlackOptParams, 12, level, request);
}

int32_t LoadCmykLut(LutSlot& slot, const ConversionOptions& options, CtsTableRequest* request) {
    if (request == nullptr || request->key == nullptr || request->decoder == nullptr ||
        !IsLutRequestId(request->tableId)) {
        // A request that cannot be used is not a failure: the slot gets the default table.
        return FillCmykLut(std::nullopt, slot);
    }
    TableKey& key = *request->key;
    // The key is shared with the caller and with the later steps, so both bytes are saved here and
    // restored after the fetches. No return may be added in between without restoring them.
    const uint8_t savedColour = key[kKeyRgbColor];
    const uint8_t savedObject = key[kKeyObjectType];
    if (options.docType != 0) {
        if (const auto record = ReadColorDocTypeRecord(options.docType, *request)) {
            key[kKeyRgbColor] = record->lutKeyByte;
            // The signed cast and range test keep the index within the three object types: a byte
            // of 200 becomes -56 and is left as it is. The document-type record was read with the
            // key still unchanged.
            const int8_t object = static_cast<int8_t>(key[kKeyObjectType]);
            if (record->objectKeyEnable != 0 && object >= 0 && object <= 2) {
                key[kKeyObjectType] = static_cast<uint8_t>(record->objectKeyBytes[object]);
            }
        }
    }
    // A record too short for its table counts as missing.
    std::vector<uint8_t> payload = request->decoder->Fetch(static_cast<uint32_t>(request->tableId), key.data(),
                                                           request->keyLength, request->usage);
    std::optional<Lut3dBlock> block = RecordBlock(payload);
    // Declared outside the branch so that the generic table's bytes are still there when `block`
    // is read at the end.
    std::vector<uint8_t> generic;
    if (!block) {
        generic = request->decoder->Fetch(kGenericLut, request->fallbackKey->data(), request->keyLength,
                                            request->usage);
        // The generic table is read straight from its payload, whereas the main record is first
        // unwrapped from a parameter block.
        block = ReadLut3dBlock(generic);
    }
    key[kKeyRgbColor] = savedColour;
    key[kKeyObjectType] = savedObject;
    return FillCmykLut(block, slot);
}

// Returns 1 whenever the slot holds a table to go on with, mapped or not; 0 means there was no
// request or no table.
int32_t ComposeDocTypeMap(CtsTableRequest* request, LutSlot& slot, const ConversionOptions& options) {
    if (request == nullptr || !slot.HasData()) return 0;
    if (request->tableId != kPrintLut || request->decoder == nullptr || request->key == nullptr ||
        options.docType == 0) {
        return 1;
    }
    // The clamp keeps the length within the local 20-byte key: 32 becomes 20 and a negative length
    // becomes 0. The copy also stops at the end of the source key, leaving any remaining bytes
    // zero.
    const int32_t length = std::clamp(request->keyLength, 0, 20);
    uint8_t key[20] = {};
    std::memcpy(key, request->key->data(), std::min<size_t>(length, kTableKeyLength));
    // The document type replaces the first byte in the local copy only, so the request's key stays
    // valid for AdjustCmykLut.
    key[0] = static_cast<uint8_t>(options.docType);
    const std::vector<uint8_t> payload = request->decoder->Fetch(kDocTypeRgbMap, key, length, request->usage);
    const std::optional<Lut3dBlock> map = RecordBlock(payload);
    // One-byte samples are required because the loop below points straight into them.
    if (!map || !map->Holds(kLutGridPoints, 3) || map->sampleBytes != 1) return 1;
    AlignedBytes composed = AllocateAlignedBytes(kCmykLutBytes);
    if (!composed) return 1;
    std::memset(composed.get(), 0xFF, kCmykLutBytes);
    // The white node (the last) is not mapped and stays without colorant.
    for (int n = 0; n < kLutNodes - 1; ++n) {
        // Each map node holds an RGB colour, which is looked up in the current CMYK table to give
        // the new node. Node 2 reads samples 6 to 8 and writes bytes 8 to 11. The results go to a
        // separate buffer because later lookups still need the old table.
        InterpolateTetrahedral(slot, &map->samples[3 * n], &composed[4 * n]);
    }
    std::memcpy(slot.data.get(), composed.get(), kCmykLutBytes);
    return 1;
}

// Returns 1 only if the table was changed; 0 covers both an empty slot and nothing to adjust.
int32_t AdjustCmykLut(CtsTableRequest* request, LutSlot& slot, const ConversionOptions& options) {
    if (!slot.HasData()) return 0;
    int32_t level = options.blackOpt;
    if (options.docType != 0 && request != nullptr) {
        if (const auto record = ReadColorDocTypeRecord(options.docType, *request)) {
            int type = 0;
            // A key of four bytes or fewer has no object type and counts as type 0, as does any
            // value other than 1 or 2.
            if (request->key != nullptr && request->keyLength > 4) {
                const int8_t object = static_cast<int8_t>((*request->key)[kKeyObjectType]);
                if (object == 1 || object == 2) type = object;
            }
            // The record's level replaces the one from the options, even when it is 0 and so turns
            // black optimization off.
            level = record->blackOptLevels[type];
        }
    }
    std::optional<std::array<uint8_t, 8>> params;
    // Without a parameter record the optimization still runs, with a null parameter pointer.
    if (level != 0 && request != nullptr) params = ReadBlackOptionParams(level, *request);
    bool changed = false;
    // Colour adjustment comes first, so black optimization works on the adjusted nodes. Each may
    // alter the last node, so white is restored after either one.
    if (AdjustColourTable(slot, options)) {
        SetWhiteNode(slot);
        changed = true;
    }
    if (level != 0 && OptimizeBlackInTable(slot, level, params ? params->data() : nullptr)) {
        SetWhiteNode(slot);
        changed = true;
    }
    return changed ? 1 : 0;
}

namespace {

// One CMYK table: the driver's (EXT3D) adjusted without records, or the
// file's with its document-type map and adjustments.
void LoadOneCmykTable(CtsTableSource* source, LoaderKeys& keys, LutSlot& slot,
                      ConversionOptions& options, const OptionGroup& group) {
    // With no request, the black level comes from the options alone and no parameter record is
    // read. If the driver gave no readable table, FillCmykLut supplies the default.
    if (group[0] == kExtTableExt3d) {
        FillCmykLut(ExternalBlock(options), slot);
        AdjustCmykLut(nullptr, slot, options);
        return;
    }
    CtsTableRequest request{source, keys.lutId, &keys.key, &keys.fallback, kTableKeyLength, &options.tableUsage};
    // The order matters: the document-type map looks its colours up in the loaded table, and the
    // adjustments must then act on the mapped nodes.
    LoadCmykLut(slot, options, &request);
    ComposeDocTypeMap(&request, slot, options);
    AdjustCmykLut(&request, slot, options);
}

}  // namespace

// Reports 1 whatever was found, since missing records are replaced by defaults along the way.
int32_t LoadRgbToCmykTables(ColorConversionState& state, ConversionOptions& options,
                            const OptionGroup& group, const char* ctsPath, const char* ucsPath) {
    LoaderKeys keys(options);
    const auto source = OpenCtsTables(ctsPath, ucsPath, &options);
    keys.Select(0, 0);
    LoadOneCmykTable(source.get(), keys, state.luts[kLutCmykObject0], options, group);
    LoadCmykCurves(source.get(), keys, state, &options.tableUsage);
    return 1;
}

int32_t LoadObjectCmykTables(ColorConversionState& state, ConversionOptions& options,
                             const OptionGroup& group, const char* ctsPath, const char* ucsPath) {
    LoaderKeys keys(options);
    const auto source = OpenCtsTables(ctsPath, ucsPath, &options);
    for (uint8_t t = 0; t < 3; ++t) {
        // With black optimization requested, all three slots are loaded under object type 0. For
        // `t` = 2 the table still goes to slot 7, but its key says 0, so AdjustCmykLut also takes
        // the record's level for type 0.
        keys.Select(0, options.blackOpt != 0 ? 0 : t);
        LoadOneCmykTable(source.get(), keys, state.luts[kLutCmykObject0 + t], options, group);
    }
    LoadCmykCurves(source.get(), keys, state, &options.tableUsage);
    // LoadCmykCurves left the keys on another channel and on object type 0, so both must be
    // selected again. The curve of object type 0 is not loaded here.
    keys.Select(kChannelGray, 1);
    // Unlike the colorant curves, the gray ones are adjusted by the options.
    FetchCurve(source.get(), keys, state.curves[kCurveGrayObject1], &options, &options.tableUsage);
    keys.Select(kChannelGray, 2);
    FetchCurve(source.get(), keys, state.curves[kCurveGrayObject2], &options, &options.tableUsage);
    return 1;
}

// Loads the four colorant curves only and leaves the table slots as they are.
int32_t LoadCmykDirectCurves(ColorConversionState& state, ConversionOptions& options,
                             const char* ctsPath, const char* ucsPath) {
    LoaderKeys keys(options);
    const auto source = OpenCtsTables(ctsPath, ucsPath, &options);
    LoadCmykCurves(source.get(), keys, state, &options.tableUsage);
    return 1;
}

}  // namespace tvra
