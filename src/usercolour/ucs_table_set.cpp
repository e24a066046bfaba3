/*
 * Reads table files into a set, edits and searches the set, and writes it back as a version-6
 * image. Data are held in native byte order: they are converted while reading and again in the
 * output buffer while writing. Layout assigns offsets, padding, sharing and the file length, and
 * the writer depends on them, so a set changed by deleting entries must be laid out again before
 * it is written. Directory entries, keys, names, attributes and data are parallel arrays with one
 * place per entry.
 */
#include "usercolour/ucs_table_set.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/filler_bytes.h"

namespace tvra {
namespace {

// The 144 bytes are 112 for the header with the 4-byte directory head, plus 32 for the check
// block; each entry adds 160, so the data of a 3-entry set start at 624 at the earliest.
constexpr uint64_t kFixedPartBase = 144;  // header, directory head and check block
constexpr uint64_t kBytesPerEntry = kUcsEntrySize + 2 * kUcsRecordSize;
constexpr uint32_t kPreviewTableId = 100;
constexpr uint32_t kAlgorithmRecordId = 101;

uint32_t RecordWord(const UCSEntryRecord& record, size_t offset) { return LoadLe32(record.data() + offset); }

// Entry data change with the byte order by the rules of this service's files.
void SwapUcsTable(uint8_t* data, uint32_t id, size_t length, CtsSwapDirection direction) {
    SwapCtsTable(data, id, length, direction, CtsPayloadRules::UserTableFile);
}

// The alignment words are the only numbers of an attribute record.
void ReverseAttributeWords(uint8_t* record) { ReverseCtsWords(record + kUcsAlignBaseOffset, 2, 4); }

// The records of `count` entries from `offset`, or false when they do not
// lie inside the image.
bool ReadRecords(std::span<const uint8_t> image, uint64_t offset, size_t count,
                 std::vector<UCSEntryRecord>& records) {
    // The count is widened to 64 bits before the product, so the range test cannot be fooled by a
    // wrapped size.
    if (!SpanHolds(image, offset, uint64_t{count} * kUcsRecordSize)) return false;
    records.resize(count);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(records[i].data(), image.data() + offset + i * kUcsRecordSize, kUcsRecordSize);
    }
    return true;
}

// Reads a version-2 or version-6 image into `set`; false refuses it.
bool ReadUCSImage(std::span<const uint8_t> image, int32_t version, CtsByteOrder order,
                  UCSTableSet& set) {
    CtsFileHeader header = DecodeCtsHeader(image.data(), order);
    const uint64_t directoryOffset = header.directoryOffset;
    if (!SpanHolds(image, directoryOffset, 4)) return false;
    const size_t count = LoadCtsU16(image.data() + directoryOffset, order);
    if (count < 1) return false;
    // Version 2 stores shorter entries of 20 bytes; in memory both versions use the larger entry
    // size.
    const uint16_t storedEntrySize = version == 2 ? kCtsClassicEntrySize : kUcsEntrySize;
    const uint64_t entriesOffset = directoryOffset + 4;
    if (!SpanHolds(image, entriesOffset, uint64_t{count} * storedEntrySize)) return false;

    // Everything is gathered in a local set and moved to the caller's at the end, so a refused
    // image never leaves it half filled.
    UCSTableSet read;
    const CtsDirectory stored =
        DecodeCtsDirectory(image.data() + entriesOffset, count, storedEntrySize, order);
    read.directory.entrySize = kUcsEntrySize;
    read.directory.entries = stored.entries;
    // Keys start as zeros because a stored key may be narrower than kUcsKeyBytes; the bytes it
    // lacks stay 0.
    read.directory.keys.assign(count * kUcsKeyBytes, 0);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(read.directory.keys.data() + i * kUcsKeyBytes, stored.Key(i), stored.KeyWidth());
    }

    // In version 2 the arrays directly follow the entries: with 10 entries, names begin 200 bytes
    // and attributes 840 bytes after the first entry. Version 6 gives both places in the header.
    const uint64_t namesOffset = version == 2 ? entriesOffset + 20 * uint64_t{count} : header.recordArrayOffset1;
    const uint64_t attributesOffset =
        version == 2 ? entriesOffset + 84 * uint64_t{count} : header.recordArrayOffset2;
    if (!ReadRecords(image, namesOffset, count, read.entryNames)) return false;
    if (!ReadRecords(image, attributesOffset, count, read.entryAttributes)) return false;
    if (order == CtsByteOrder::Swapped) {
        for (UCSEntryRecord& record : read.entryAttributes) ReverseAttributeWords(record.data());
    }

    read.entryData.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const CtsDirectoryEntry& entry = read.directory.entries[i];
        // A length beyond 2 GiB cannot be held or written back.
        if (entry.length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
        // An entry without data is accepted whatever its offset says, since nothing is read from
        // there.
        if (entry.length == 0) continue;
        if (!SpanHolds(image, entry.offset, entry.length)) return false;
        std::vector<uint8_t>& data = read.entryData[i].data;
        data.assign(image.begin() + entry.offset, image.begin() + entry.offset + entry.length);
        if (order == CtsByteOrder::Swapped) SwapUcsTable(data.data(), entry.id, data.size(), CtsSwapDirection::FromFile);
    }

    // Whatever a version-2 header held in these fields is dropped; the layout below then fills in
    // the lowest and highest id.
    if (version == 2) {
        header.lowestTableId = 0;
        header.highestTableId = 0;
        std::fill(std::begin(header.reserved), std::end(header.reserved), 0u);
        header.directoryKind = 0;
    }
    read.header = header;
    // The data are native by now, so this flag is what remains of the source's byte order.
    read.byteOrderFlag = order == CtsByteOrder::Swapped ? 'V' : 0;
    // The stored offsets, sharing and length are replaced by a fresh version-6 layout, and a set
    // that cannot be laid out is refused.
    if (LayoutUCSTableSet(read) == 0) return false;
    set = std::move(read);
    return true;
}

// Marks the header as version 6 even if the set was read from version 2. The time text has 19
// characters and its buffer starts as zeros, so bytes copied beyond the text are zero.
void StampHeader(CtsFileHeader& header) {
    std::memcpy(header.version, "0006", 4);
    platform::LocalTime now = platform::ReadLocalTime();
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y/%m/%d,%H:%M:%S", &now.local);
    std::memcpy(header.timeStamp, text, sizeof header.timeStamp);
}

// Whether data held under both ids are the same bytes in the other byte
// order too: shared bytes are converted by the first entry's id only.
bool ConvertAlike(const std::vector<uint8_t>& data, uint32_t firstId, uint32_t secondId) {
    if (firstId == secondId) return true;
    // Conversion works on copies because the held data must stay in native order.
    std::vector<uint8_t> first = data;
    std::vector<uint8_t> second = data;
    SwapUcsTable(first.data(), firstId, first.size(), CtsSwapDirection::ToFile);
    SwapUcsTable(second.data(), secondId, second.size(), CtsSwapDirection::ToFile);
    return first == second;
}

}  // namespace

// Reads the whole file and parses it like a memory image. The value returned is the length of the
// new layout, which can differ from the size on disk.
uint32_t LoadUCSTableSet(UCSTableSet& set, const char* path) {
    if (path == nullptr) return 0;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return 0;
    std::vector<uint8_t> bytes;
    bool complete = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        // Offsets and lengths in the format are 32-bit, so larger files are refused before any
        // memory is taken for them.
        if (size > 0 && static_cast<unsigned long>(size) <= std::numeric_limits<uint32_t>::max() &&
            std::fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<size_t>(size));
            complete = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
        }
    }
    std::fclose(file);
    if (!complete) {
        // A short read keeps only what a tag test can refuse.
        if (bytes.size() > kCtsHeaderSize && std::memcmp(bytes.data() + 12, "tvra", 4) == 0) set = UCSTableSet{};
        return 0;
    }
    return LoadUCSTableSetBuff(bytes.data(), set, bytes.size());
}

// An image that is too short or lacks the tag leaves the caller's set alone. Once the tag matches,
// the set is emptied, so a later refusal leaves it empty.
uint32_t LoadUCSTableSetBuff(const uint8_t* image, UCSTableSet& set, size_t size) {
    if (image == nullptr || size <= kCtsHeaderSize) return 0;
    if (std::memcmp(image + 12, "tvra", 4) != 0) return 0;
    set = UCSTableSet{};
    char digits[4];
    std::memcpy(digits, image + 8, 4);
    const int32_t version = ParseCtsVersion(digits);
    const uint16_t mark = StoredCtsMark(image);
    CtsByteOrder order;
    // Native order is accepted for versions 2 and 6, swapped order for version 6 alone.
    if (mark == CTS_BYTE_ORDER_MARK && (version == 2 || version == 6)) {
        order = CtsByteOrder::Native;
    } else if (mark == kCtsSwappedMark && version == 6) {
        order = CtsByteOrder::Swapped;
    } else {
        return 0;
    }
    if (!ReadUCSImage({image, size}, version, order, set)) return 0;
    return set.header->fileLength;
}

// The header and byte-order flag stay; the set then counts no entries, so layout and writing
// return 0.
void ClearUCSTableSet(UCSTableSet& set) {
    set.directory = CtsDirectory{};
    set.entryNames.clear();
    set.entryAttributes.clear();
    set.entryData.clear();
}

// Returns the first earlier entry whose bytes can serve this one too. The entry's own no-share
// mark is not looked at here; the layout tests it before calling.
int32_t FindSharedUCSEntry(const UCSTableSet& set, size_t index) {
    if (index < 1 || index >= set.Count()) return -1;
    const UCSEntryRecord& attributes = set.entryAttributes[index];
    const std::vector<uint8_t>& data = set.entryData[index].data;
    for (size_t j = 0; j < index; ++j) {
        const UCSEntryRecord& other = set.entryAttributes[j];
        if (other[0] == kUcsNoShareMark) continue;
        if (set.directory.entries[j].length != set.directory.entries[index].length) continue;
        // Shared bytes lie at a single offset, so both entries must ask for the same alignment.
        if (RecordWord(other, kUcsAlignBaseOffset) != RecordWord(attributes, kUcsAlignBaseOffset) ||
            RecordWord(other, kUcsAlignmentOffset) != RecordWord(attributes, kUcsAlignmentOffset)) {
            continue;
        }
        if (set.entryData[j].data == data && ConvertAlike(data, set.directory.entries[j].id,
                                                          set.directory.entries[index].id)) {
            return static_cast<int32_t>(j);
        }
    }
    return -1;
}

// Works on copies of the entries and a new placement list, and changes the set only after the last
// test. A return of 0 therefore leaves the set as it was, which the replace function relies on
// when it restores an entry.
uint32_t LayoutUCSTableSet(UCSTableSet& set) {
    const uint64_t n = set.Count();
    if (!set.header || n < 1) return 0;
    std::vector<CtsDirectoryEntry> entries = set.directory.entries;
    std::vector<UCSEntryData> placement(n);
    uint64_t position = kFixedPartBase + n * kBytesPerEntry;
    uint32_t lowest = 0xFFFFFFFF;
    uint32_t highest = 0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t shared =
            set.entryAttributes[i][0] == kUcsNoShareMark ? -1 : FindSharedUCSEntry(set, i);
        if (shared >= 0) {
            // The shared entry comes earlier in the list, so its offset is already settled.
            entries[i].offset = entries[shared].offset;
            placement[i].sharedIndex = shared;
        } else {
            const uint64_t base = RecordWord(set.entryAttributes[i], kUcsAlignBaseOffset);
            const uint64_t alignment = RecordWord(set.entryAttributes[i], kUcsAlignmentOffset);
            // The alignment word comes from the file: one past any table's
            // needs would pad the image by up to 4 GB.
            if (alignment > kUcsMaxAlignment) return 0;
            // Makes offset plus base a multiple of the alignment: at position 624 with base 8 and
            // alignment 16, 632 % 16 is 8, so 8 bytes of padding put the data at 632, and 632 + 8
            // = 640. A position that already fits gets one full alignment of padding.
            const uint64_t padding = base != 0 && alignment != 0 ? alignment - (position + base) % alignment : 0;
            position += padding;
            // Tested before the offset is narrowed to 32 bits; the test after the loop covers the
            // end of the last entry.
            if (position > std::numeric_limits<uint32_t>::max()) return 0;
            entries[i].offset = static_cast<uint32_t>(position);
            placement[i].padding = static_cast<uint32_t>(padding);
            placement[i].ownData = 1;
            position += entries[i].length;
        }
        const uint32_t id = entries[i].id;
        // The preview and record ids do not count towards the id range. A set holding nothing else
        // keeps the starting values, lowest 0xFFFFFFFF and highest 0.
        if (id != kPreviewTableId && id != kAlgorithmRecordId) {
            lowest = std::min(lowest, id);
            highest = std::max(highest, id);
        }
    }
    if (position > std::numeric_limits<uint32_t>::max()) return 0;

    CtsFileHeader& header = *set.header;
    header.directoryOffset = kCtsHeaderSize;
    // For 3 entries the names start at 208, the attributes at 400 and the check block at 592, so
    // the data area begins at 624. These sums must agree with the order in which the writer emits
    // the parts.
    header.recordArrayOffset1 = static_cast<uint32_t>(112 + 32 * n);
    header.recordArrayOffset2 = static_cast<uint32_t>(112 + 96 * n);
    for (uint8_t& byte : header.filler) byte = platform::NextFillerByte();
    header.checkBlockOffset = static_cast<uint32_t>(112 + 160 * n);
    header.fileLength = static_cast<uint32_t>(position);
    header.lowestTableId = lowest;
    header.highestTableId = highest;
    set.directory.entries = std::move(entries);
    for (size_t i = 0; i < n; ++i) {
        // The bytes move into the new placement, which replaces the old one whole, so no earlier
        // padding or sharing survives.
        placement[i].data = std::move(set.entryData[i].data);
        set.entryData[i] = std::move(placement[i]);
    }
    return header.fileLength;
}

// Adds the image as big-endian 16-bit words modulo 65,536; an odd last byte counts as a high byte.
// Bytes 01 02 03 give 0x0102 + 0x0300 = 0x0402.
uint16_t UcsImageSum(std::span<const uint8_t> image) {
    uint32_t sum = 0;
    for (size_t k = 0; k < image.size(); k += 2) {
        const uint32_t low = k + 1 < image.size() ? image[k + 1] : 0;
        sum += uint32_t{image[k]} << 8 | low;
    }
    return static_cast<uint16_t>(sum);
}


// Writes the set by its current layout and does not compute one. The buffer may be longer than the
// image, in which case the rest is untouched; a return of 0 can leave it partly written.
uint32_t WriteUCSTableFile(UCSTableSet& set, std::span<uint8_t> out, CtsByteOrder order) {
    if (!set.header || set.Count() < 1) return 0;
    CtsFileHeader& header = *set.header;
    const size_t n = set.Count();
    const uint64_t length = header.fileLength;
    if (length > out.size() || length < kFixedPartBase + n * kBytesPerEntry) return 0;
    // The stamp goes into the set's own header, so the set changes along with the output.
    StampHeader(header);
    std::span<uint8_t> image = out.first(length);

    uint8_t* at = image.data();
    EncodeCtsHeader(header, order, at);
    at += kCtsHeaderSize;
    StoreCtsU16(at, static_cast<uint16_t>(n), order);
    StoreCtsU16(at + 2, kUcsEntrySize, order);
    at += 4;
    for (size_t i = 0; i < n; ++i, at += kUcsEntrySize) {
        EncodeCtsDirectoryEntry(set.directory.entries[i], set.directory.Key(i), kUcsEntrySize, order, at);
    }
    for (const UCSEntryRecord& record : set.entryNames) {
        std::memcpy(at, record.data(), kUcsRecordSize);
        at += kUcsRecordSize;
    }
    for (const UCSEntryRecord& record : set.entryAttributes) {
        std::memcpy(at, record.data(), kUcsRecordSize);
        if (order == CtsByteOrder::Swapped) ReverseAttributeWords(at);
        at += kUcsRecordSize;
    }
    // The check block is left for last because its sum covers the finished image.
    uint8_t* checkBlock = at;
    at += kUcsCheckBlockSize;

    const uint8_t* end = image.data() + image.size();
    for (size_t i = 0; i < n; ++i) {
        const UCSEntryData& entry = set.entryData[i];
        // An entry that shares data has nothing to write: its offset points at bytes emitted for
        // an earlier entry.
        if (entry.ownData == 0) continue;
        const std::vector<uint8_t>& data = entry.data;
        // Data edited since the last layout could exceed the space reserved, so the room is tested
        // before each copy.
        if (static_cast<uint64_t>(end - at) < uint64_t{entry.padding} + data.size()) return 0;
        std::memset(at, 0, entry.padding);
        at += entry.padding;
        if (!data.empty()) std::memcpy(at, data.data(), data.size());
        if (order == CtsByteOrder::Swapped) {
            // Only the written copy is converted, by the id of the entry that owns it; sharing was
            // allowed only where the other ids convert the same way.
            SwapUcsTable(at, set.directory.entries[i].id, data.size(), CtsSwapDirection::ToFile);
        }
        at += data.size();
    }
    if (at != end) return 0;  // the layout is not current

    for (size_t k = 0; k < kUcsCheckBlockSize; ++k) checkBlock[k] = platform::NextFillerByte();
    // The field is zeroed so that its filler does not enter the sum, then set to the target minus
    // the sum, which brings the whole image to the target. It is big-endian in either file order
    // because the sum reads words that way.
    StoreBe16(checkBlock, 0);
    StoreBe16(checkBlock, static_cast<uint16_t>(UCS_CHECKSUM_TARGET - UcsImageSum(image)));
    return static_cast<uint32_t>(length);
}

uint32_t WriteUCSTableImage(UCSTableSet& set, std::span<uint8_t> out) {
    return WriteUCSTableFile(set, out, set.Order());
}

// Swaps in a copy of the new data and lays the set out again, as later offsets may move. If that
// fails, the old bytes and length return, so the set stays usable.
uint32_t ReplaceUCSEntryData(UCSTableSet& set, size_t index, const uint8_t* data, int32_t length) {
    if (length < 1 || data == nullptr || !set.header || index >= set.Count()) return 0;
    // Rounds up to a multiple of 4, with zeros in the added bytes: 34 becomes 36, and the
    // directory records 36.
    const size_t rounded = (static_cast<size_t>(length) + 3) & ~size_t{3};
    std::vector<uint8_t> replacement(rounded, 0);
    std::memcpy(replacement.data(), data, static_cast<size_t>(length));
    const std::vector<uint8_t> previous = std::move(set.entryData[index].data);
    const uint32_t previousLength = set.directory.entries[index].length;
    set.entryData[index].data = std::move(replacement);
    set.directory.entries[index].length = static_cast<uint32_t>(rounded);
    const uint32_t fileLength = LayoutUCSTableSet(set);
    if (fileLength == 0) {
        set.entryData[index].data = previous;
        set.directory.entries[index].length = previousLength;
    }
    return fileLength;
}

// Removes the same place from all the parallel arrays; keys are one flat array, so a run of
// kUcsKeyBytes goes. Later entries move down by one, and offsets and shared indexes stay out of
// date until the next layout.
void DeleteUCSEntry(UCSTableSet& set, size_t index) {
    if (index >= set.Count()) return;
    set.directory.entries.erase(set.directory.entries.begin() + index);
    set.directory.keys.erase(set.directory.keys.begin() + index * kUcsKeyBytes,
                             set.directory.keys.begin() + (index + 1) * kUcsKeyBytes);
    set.entryNames.erase(set.entryNames.begin() + index);
    set.entryAttributes.erase(set.entryAttributes.begin() + index);
    set.entryData.erase(set.entryData.begin() + index);
}

int32_t FindUCSEntry(const UCSTableSet& set, uint32_t id, const uint8_t* key, int32_t keyLength) {
    if (set.Count() == 0) return -1;
    // A null key is accepted only when its length is not positive; a static byte then stands in,
    // so the search gets a valid pointer.
    if (key == nullptr) {
        if (keyLength > 0) return -1;
        static constexpr uint8_t kNoKey = 0;
        key = &kNoKey;
    }
    return FindCtsEntry(&set.directory, id, key, keyLength);
}

// The pointer belongs to the set and ends with any change to that entry. For an entry without data
// the length is still written although null is returned; for an index out of range it is not.
const uint8_t* GetUCSEntryData(const UCSTableSet& set, size_t index, uint32_t* lengthOut) {
    if (index >= set.Count()) return nullptr;
    if (lengthOut != nullptr) *lengthOut = set.directory.entries[index].length;
    const std::vector<uint8_t>& data = set.entryData[index].data;
    return data.empty() ? nullptr : data.data();
}

}  // namespace tvra
