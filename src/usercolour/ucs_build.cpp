// Building colour tables for the driver: one adjusted table, a new set of
// adjusted base tables with the record of the adjustment and the preview
// table, and the tables of one id range.
#include <algorithm>
#include <cstring>

#include "colour/cts_parameter_block.h"
#include "colour/cts_table_id.h"
#include "usercolour/adjust/uccm_algorithm.h"
#include "usercolour/adjust/uccm_numeric.h"
#include "usercolour/ucs_operations.h"

namespace tvra {
namespace {

constexpr uint32_t kBuiltDirectoryKind = 2;
constexpr uint32_t kRecordId = 101;
constexpr uint32_t kPreviewId = 100;
// Equals the 331 words of four bytes that BuildUCSEntryRecord may fill.
constexpr size_t kRecordBytes = 1324;
constexpr uint32_t kPsEmulationSecondLut = 100006;  // kept with the emulation base tables
constexpr size_t kNameChars = 31;
constexpr size_t kMaxEntries = 65535;
constexpr uint16_t kGridPoints = 17;
constexpr size_t kShapeBytes = 6;  // grid points, channels, bytes per sample
constexpr size_t kAdjustedTableBytes = uccm::kTableBytes;
constexpr size_t kPreviewTableBytes = uccm::kNodeCount * 3;
constexpr size_t kStoredTableBytes = kCtsParameterHeadSize + kShapeBytes + kAdjustedTableBytes;
constexpr size_t kStoredPreviewBytes = kCtsParameterHeadSize + kShapeBytes + kPreviewTableBytes;

// Whether the request's table (word 23) is a 17-point table of `channels`
// channels of 1-byte samples.
bool HasTableOfShape(const UCSRequest& request, uint16_t channels) {
    // The pointed-to table is taken to hold what its shape implies: 4913 nodes x 4 = 19,652 bytes
    // for four channels, or 14,739 for three.
    return request.word[kUcsWordTableShape].half[0] == kGridPoints &&
           request.word[kUcsWordTableShape].half[1] == channels && request.word[kUcsWordSampleBytes].half[0] == 1 &&
           request.word[kUcsWordTable].pointer != nullptr;
}

// A table as a parameter block of three 16-bit shape words and its bytes.
std::vector<uint8_t> StoredTable(const uint8_t* table, size_t tableBytes, uint16_t channels) {
    // The zero fill matters when `table` is null: UCSMakeUCS asks for such a block and lets the
    // adjustment write its samples directly into it.
    std::vector<uint8_t> record(kCtsParameterHeadSize + kShapeBytes + tableBytes, 0);
    CtsParameterBlock head;
    head.count16B = 3;
    head.count8B = static_cast<uint32_t>(tableBytes);
    head.Write(record.data());
    const uint16_t shape[3] = {kGridPoints, channels, 1};
    std::memcpy(record.data() + kCtsParameterHeadSize, shape, sizeof shape);
    if (table != nullptr) std::memcpy(record.data() + kCtsParameterHeadSize + kShapeBytes, table, tableBytes);
    return record;
}

// The 8-bit table of a base entry: its samples after the shape words, the
// high bytes of 16-bit samples; zero when the entry is too short for it or
// its samples are of another size. Entries of id 0 carry no parameter-block
// head, all others do.
std::vector<uint8_t> BaseTable(const UCSTableSet& set, size_t index) {
    std::vector<uint8_t> work(kAdjustedTableBytes, 0);
    const std::vector<uint8_t>& data = set.entryData[index].data;
    const size_t skip = set.directory.entries[index].id == CTS_LUT3D ? 0 : kCtsParameterHeadSize;
    // Tested before the subtraction below, which is unsigned and would wrap to a huge size for a
    // short entry.
    if (data.size() < skip + kShapeBytes) return work;
    const uint8_t* src = data.data() + skip;
    const size_t available = data.size() - skip - kShapeBytes;
    uint16_t sampleBytes;
    // The sample size is the third shape word, hence offset 4. It is copied bytewise because the
    // entry data may lie at an odd address.
    std::memcpy(&sampleBytes, src + 4, sizeof sampleBytes);
    const uint8_t* samples = src + kShapeBytes;
    if (sampleBytes == 1 && available >= kAdjustedTableBytes) {
        std::memcpy(work.data(), samples, kAdjustedTableBytes);
    } else if (sampleBytes == 2 && available >= 2 * kAdjustedTableBytes) {
        for (size_t j = 0; j < kAdjustedTableBytes; ++j) {
            uint16_t sample;
            std::memcpy(&sample, samples + 2 * j, sizeof sample);
            work[j] = static_cast<uint8_t>(sample >> 8);
        }
    }
    return work;
}

// Directory entries, keys, names, attributes and data are parallel lists that share one index, so
// each must grow here by one. The key is all zero, which the selection of base tables treats as
// generic. The name must fit into a name record.
void AppendEntry(UCSTableSet& set, uint32_t id, const char* name) {
    set.directory.entries.push_back({id, 0, 0});
    set.directory.keys.insert(set.directory.keys.end(), kUcsKeyBytes, 0);
    UCSEntryRecord nameRecord{};
    std::memcpy(nameRecord.data(), name, std::strlen(name));
    set.entryNames.push_back(nameRecord);
    set.entryAttributes.push_back(UCSEntryRecord{});
    set.entryData.emplace_back();
}

// A base id stands for its whole family: either emulation id keeps three table ids, CTS_LUT3D or
// CTS_PRINT_LUT keeps both of these. Another base id keeps nothing, which makes UCSMakeUCS return
// 0.
bool KeptAsBase(uint32_t id, int32_t baseId) {
    switch (baseId) {
        case CTS_PSEMUL_LUT:
        case CTS_PCLEMUL_LUT: return id == CTS_PSEMUL_LUT || id == kPsEmulationSecondLut || id == CTS_PCLEMUL_LUT;
        case CTS_LUT3D:
        case CTS_PRINT_LUT: return id == CTS_LUT3D || id == CTS_PRINT_LUT;
        default: return false;
    }
}

}  // namespace

// A length of 0 is how the layout steps report failure, so it ends here. The writer must produce
// exactly the announced length; otherwise no image is handed out.
int32_t HandOutUCSSetImage(UCSServiceState& state, UCSTableSet& set, uint32_t length, UCSResult* out) {
    if (length < 1 || out == nullptr) return 0;
    std::vector<uint8_t> image(length);
    if (WriteUCSTableImage(set, image) != length) return 0;
    return HandOutUCSResult(state, std::move(image), out);
}

// Reduces the set to the generic tables of the base family and appends two empty entries. The
// result k is both the number of tables kept and the index of the record entry, with the preview
// at k + 1; -1 means the set cannot be used.
int32_t SelectUCSBaseTables(const char* name, UCSTableSet& set, int32_t baseId) {
    if (name == nullptr || !set.header) return -1;
    CtsFileHeader& header = *set.header;
    // The name is cut to 31 characters, leaving the place after them for the terminator.
    const size_t nameLength = strnlen(name, kNameChars);
    std::memcpy(header.name, name, nameLength);
    header.name[nameLength] = '\0';
    header.directoryKind = kBuiltDirectoryKind;
    // Running backwards keeps the indices still to be visited valid when an entry is deleted.
    for (size_t i = set.Count(); i-- > 0;) {
        set.entryAttributes[i][0] = 0;
        // A key whose first byte is 0 marks a generic table; tables with another key are dropped
        // even when their id belongs to the family.
        const bool generic = set.directory.Key(i)[0] == 0;
        if (!generic || !KeptAsBase(set.directory.entries[i].id, baseId)) DeleteUCSEntry(set, i);
    }
    // Room for both appended entries is checked before either is added.
    if (set.Count() + 2 > kMaxEntries) return -1;
    const auto k = static_cast<int32_t>(set.Count());
    AppendEntry(set, kRecordId, "UCCM");
    AppendEntry(set, kPreviewId, "preview");
    return k;
}

// Keeps the hundred ids from `base` on, so 200 keeps 200 to 299, and returns how many entries
// remain. Unlike SelectUCSBaseTables it ignores keys, clears the set's name and appends nothing.
size_t KeepUCSIdRange(UCSTableSet& set, uint32_t base) {
    if (!set.header) return 0;
    std::memset(set.header->name, 0, sizeof set.header->name);
    set.header->directoryKind = kBuiltDirectoryKind;
    // Computed in 64 bits: in 32 bits a base of 4294967290 would wrap to an upper end of 93 and
    // drop every entry.
    const uint64_t last = uint64_t{base} + 99;
    for (size_t i = set.Count(); i-- > 0;) {
        set.entryAttributes[i][0] = 0;
        const uint32_t id = set.directory.entries[i].id;
        if (id < base || id > last) DeleteUCSEntry(set, i);
    }
    return set.Count();
}

// The record goes to entry k and the preview to k + 1, as SelectUCSBaseTables laid them out. The
// result of the last replacement is passed on as the image length, so the preview has to be stored
// last; 0 means the request has no three-channel table.
uint32_t StoreRecordAndPreview(UCSTableSet& set, int32_t k, const UCSRequest& request) {
    std::vector<uint8_t> record(kRecordBytes, 0);
    BuildUCSEntryRecord(record.data(), request);
    ReplaceUCSEntryData(set, static_cast<size_t>(k), record.data(), static_cast<int32_t>(record.size()));
    if (!HasTableOfShape(request, 3)) return 0;
    const std::vector<uint8_t> preview = StoredTable(
        static_cast<const uint8_t*>(request.word[kUcsWordTable].pointer), kPreviewTableBytes, 3);
    return ReplaceUCSEntryData(set, static_cast<size_t>(k) + 1, preview.data(), static_cast<int32_t>(preview.size()));
}

int32_t UCSApplyUCCMTable(UCSServiceState& state, const UCSRequest& request, UCSResult* out) {
    if (out == nullptr || !HasTableOfShape(request, 4)) return 0;
    // A separate buffer is needed because the adjustment must not write into the table it reads.
    std::vector<uint8_t> adjusted(kAdjustedTableBytes, 0);
    const CUCCMAlgorithm algorithm;
    if (algorithm.Apply(static_cast<const uint8_t*>(request.word[kUcsWordTable].pointer), &request,
                        adjusted.data()) == 0) {
        return 0;
    }
    return HandOutUCSResult(state, std::move(adjusted), out) > 0 ? 1 : 0;
}

int32_t UCSMakeUCS(UCSServiceState& state, const UCSRequest& request, const UCSTableSource& source,
                   UCSResult* out) {
    // An adjustment that cannot be recorded, or a missing preview, builds nothing.
    if (out == nullptr || UCSRecordKind(request) < 0 || !HasTableOfShape(request, 3)) return 0;
    UCSTableSet set = LoadOperationSet(source);
    const int32_t baseId = request.word[kUcsWordBaseId].value;
    const int32_t k = SelectUCSBaseTables(static_cast<const char*>(request.word[kUcsWordName].pointer), set, baseId);
    // Covers both a failed selection (-1) and a set without a table of the family (0).
    if (k < 1) return 0;
    const CUCCMAlgorithm algorithm;
    for (int32_t i = 0; i < k; ++i) {
        // The old samples are copied out before the entry is replaced at the end of this pass, and
        // the adjustment writes to a different buffer.
        const std::vector<uint8_t> work = BaseTable(set, static_cast<size_t>(i));
        std::vector<uint8_t> stored = StoredTable(nullptr, kAdjustedTableBytes, 4);
        // Kinds recorded only (12 to 17) leave the table zero.
        algorithm.Apply(work.data(), &request, stored.data() + kCtsParameterHeadSize + kShapeBytes);
        const size_t skip = baseId == CTS_LUT3D ? kCtsParameterHeadSize : 0;
        ReplaceUCSEntryData(set, static_cast<size_t>(i), stored.data() + skip,
                            static_cast<int32_t>(kStoredTableBytes - skip));
    }
    return HandOutUCSSetImage(state, set, StoreRecordAndPreview(set, k, request), out);
}

// Extracts a set unchanged in its table data: no adjustment, record or preview is involved. An id
// range without entries returns 0 instead of an empty image.
int32_t UCSMakeBase(UCSServiceState& state, const UCSRequest& request, const UCSTableSource& source,
                    UCSResult* out) {
    if (out == nullptr || source.path == nullptr) return 0;
    UCSTableSet set = LoadOperationSet(source);
    if (KeepUCSIdRange(set, static_cast<uint32_t>(request.word[kUcsWordTableId].value)) == 0) return 0;
    // The layout runs after the deletions, so the length it returns counts only the entries kept.
    return HandOutUCSSetImage(state, set, LayoutUCSTableSet(set), out);
}

}  // namespace tvra
