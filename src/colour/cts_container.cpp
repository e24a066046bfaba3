#include "colour/cts_format.h"

#include <algorithm>
#include <cstring>

namespace tvra {

uint16_t LoadCtsU16(const uint8_t* bytes, CtsByteOrder order) {
    if (order == CtsByteOrder::Native) return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return static_cast<uint16_t>(bytes[1] | bytes[0] << 8);
}

uint32_t LoadCtsU32(const uint8_t* bytes, CtsByteOrder order) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int index = order == CtsByteOrder::Native ? 3 - i : i;
        value = value << 8 | bytes[index];
    }
    return value;
}

void StoreCtsU16(uint8_t* bytes, uint16_t value, CtsByteOrder order) {
    const int low = order == CtsByteOrder::Native ? 0 : 1;
    bytes[low] = static_cast<uint8_t>(value);
    bytes[1 - low] = static_cast<uint8_t>(value >> 8);
}

void StoreCtsU32(uint8_t* bytes, uint32_t value, CtsByteOrder order) {
    for (int i = 0; i < 4; ++i) {
        const int index = order == CtsByteOrder::Native ? i : 3 - i;
        bytes[index] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint16_t StoredCtsMark(const uint8_t* header) { return LoadCtsU16(header, CtsByteOrder::Native); }

CtsByteOrder CtsOrderOfMark(uint16_t storedMark) {
    return storedMark == CTS_BYTE_ORDER_MARK ? CtsByteOrder::Native : CtsByteOrder::Swapped;
}

namespace {

// The numeric fields of the header with their offsets; one list serves
// decoding and encoding. `Header` is CtsFileHeader, const or not.
template <class Header, class Visit>
void ForEachHeaderNumber(Header& header, Visit&& visit) {
    visit(0, header.byteOrderMark);
    visit(2, header.directoryOffset);
    visit(4, header.fileLength);
    visit(68, header.recordArrayOffset1);
    visit(72, header.recordArrayOffset2);
    visit(76, header.lowestTableId);
    visit(80, header.highestTableId);
    visit(84, header.reserved[0]);
    visit(88, header.reserved[1]);
    visit(92, header.reserved[2]);
    visit(96, header.directoryKind);
    visit(104, header.checkBlockOffset);
}

// The fields of single bytes, never swapped.
template <class Header, class Visit>
void ForEachHeaderText(Header& header, Visit&& visit) {
    visit(8, header.version, sizeof header.version);
    visit(12, header.tag, sizeof header.tag);
    visit(16, header.name, sizeof header.name);
    visit(48, header.timeStamp, sizeof header.timeStamp);
    visit(100, header.filler, sizeof header.filler);
}

}  // namespace

CtsFileHeader DecodeCtsHeader(const uint8_t* bytes, CtsByteOrder order) {
    CtsFileHeader header;
    ForEachHeaderNumber(header, [&](size_t offset, auto& field) {
        if constexpr (sizeof field == 2) {
            field = LoadCtsU16(bytes + offset, order);
        } else {
            field = LoadCtsU32(bytes + offset, order);
        }
    });
    ForEachHeaderText(header, [&](size_t offset, auto* field, size_t size) {
        std::memcpy(field, bytes + offset, size);
    });
    return header;
}

void EncodeCtsHeader(const CtsFileHeader& header, CtsByteOrder order, uint8_t* bytes) {
    std::memset(bytes, 0, kCtsHeaderSize);
    ForEachHeaderNumber(header, [&](size_t offset, const auto& field) {
        if constexpr (sizeof field == 2) {
            StoreCtsU16(bytes + offset, field, order);
        } else {
            StoreCtsU32(bytes + offset, field, order);
        }
    });
    ForEachHeaderText(header, [&](size_t offset, const auto* field, size_t size) {
        std::memcpy(bytes + offset, field, size);
    });
}

int32_t ParseCtsVersion(const char version[4]) {
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < 4 && blank(version[i])) ++i;
    bool negative = false;
    if (i < 4 && (version[i] == '+' || version[i] == '-')) negative = version[i++] == '-';
    int32_t value = 0;
    size_t digits = 0;
    for (; i < 4 && version[i] >= '0' && version[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (version[i] - '0');
    }
    if (digits == 0) return 0;
    return negative ? -value : value;
}

uint32_t CheckedCtsFileLength(const uint8_t* storedHeader) {
    const CtsByteOrder order = StoredCtsMark(storedHeader) == kCtsSwappedMark ? CtsByteOrder::Swapped
                                                                              : CtsByteOrder::Native;
    return LoadCtsU32(storedHeader + 4, order);
}

int32_t CheckCtsHeader(const uint8_t* storedHeader, uint64_t size) {
    if (std::memcmp(storedHeader + 12, "tvra", 4) != 0) return 0;
    if (CheckedCtsFileLength(storedHeader) != size) return 0;
    char version[4];
    std::memcpy(version, storedHeader + 8, 4);
    return ParseCtsVersion(version);
}

CtsDirectory DecodeCtsDirectory(const uint8_t* entryBytes, size_t count, uint16_t entrySize,
                                CtsByteOrder order) {
    CtsDirectory directory;
    directory.entrySize = entrySize;
    const size_t keyWidth = directory.KeyWidth();
    directory.entries.resize(count);
    directory.keys.resize(count * keyWidth);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* bytes = entryBytes + i * entrySize;
        CtsDirectoryEntry& entry = directory.entries[i];
        entry.id = LoadCtsU32(bytes, order);
        if (keyWidth != 0) std::memcpy(directory.keys.data() + i * keyWidth, bytes + 4, keyWidth);
        entry.offset = LoadCtsU32(bytes + entrySize - 8, order);
        entry.length = LoadCtsU32(bytes + entrySize - 4, order);
    }
    return directory;
}

void EncodeCtsDirectoryEntry(const CtsDirectoryEntry& entry, const uint8_t* key, uint16_t entrySize,
                             CtsByteOrder order, uint8_t* bytes) {
    StoreCtsU32(bytes, entry.id, order);
    if (entrySize > kCtsEntryFixedBytes) std::memcpy(bytes + 4, key, entrySize - kCtsEntryFixedBytes);
    StoreCtsU32(bytes + entrySize - 8, entry.offset, order);
    StoreCtsU32(bytes + entrySize - 4, entry.length, order);
}

int32_t FindCtsEntry(const CtsDirectory* directory, uint32_t id, const uint8_t* key,
                     int32_t keyLength) {
    if (directory == nullptr || key == nullptr) return -1;
    const int64_t width = static_cast<int64_t>(directory->KeyWidth());
    const int64_t compared = std::min<int64_t>(keyLength, width);
    for (size_t i = 0; i < directory->entries.size(); ++i) {
        if (directory->entries[i].id != id) continue;
        const uint8_t* entryKey = directory->Key(i);
        bool matches = true;
        for (int64_t k = 0; k < compared && matches; ++k) {
            matches = entryKey[k] == 0 || entryKey[k] == key[k];
        }
        if (matches) return static_cast<int32_t>(i);
    }
    return -1;
}

namespace {

template <class Word>
void ReverseWordsOf(uint8_t* bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i, bytes += sizeof(Word)) {
        Word word;
        std::memcpy(&word, bytes, sizeof word);
        if constexpr (sizeof(Word) == 2) {
            word = __builtin_bswap16(word);
        } else {
            word = __builtin_bswap32(word);
        }
        std::memcpy(bytes, &word, sizeof word);
    }
}

void ReverseWords(uint8_t* bytes, uint64_t count, size_t width) {
    if (width == 2) {
        ReverseWordsOf<uint16_t>(bytes, count);
    } else {
        ReverseWordsOf<uint32_t>(bytes, count);
    }
}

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
    if (direction == CtsSwapDirection::FromFile) ReverseWords(payload, rule.headWords, rule.headWidth);
    SwapRun runs[2];
    const size_t runCount = BodyRuns(payload, id, length, runs);
    for (size_t r = 0; r < runCount; ++r) ReverseWords(payload + runs[r].offset, runs[r].count, runs[r].width);
    if (direction == CtsSwapDirection::ToFile) ReverseWords(payload, rule.headWords, rule.headWidth);
}

int32_t MakeCtsDescription(char* text, int32_t capacity, const CtsFileHeader& header) {
    if (text == nullptr || capacity <= 0) return 0;
    int32_t length = 0;
    auto append = [&](char c) {
        if (length < capacity - 1) text[length++] = c;
    };
    auto appendPrintable = [&](const char* from, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (from[i] >= 0x20 && from[i] <= 0x7E) append(from[i]);
        }
    };
    const size_t nameLength = strnlen(header.name, sizeof header.name);
    size_t blanks = 0;
    size_t secondBlank = 0;
    for (size_t i = 0; i < nameLength; ++i) {
        if (header.name[i] != ' ') continue;
        if (++blanks == 2) secondBlank = i;
    }
    if (blanks == 2) {
        appendPrintable(header.name + secondBlank + 1,
                        std::min(nameLength - secondBlank - 1, 31 - secondBlank));
    }
    append('(');
    appendPrintable(header.timeStamp, strnlen(header.timeStamp, sizeof header.timeStamp));
    append(')');
    text[length] = '\0';
    return 1;
}

uint64_t CtsParameterBlock::DataSize() const {
    return 4 * (uint64_t{count32A} + count32B) + 2 * (uint64_t{count16A} + count16B) +
           uint64_t{count8A} + count8B;
}

bool CtsParameterBlock::FitsIn(size_t payloadLength) const {
    return payloadLength >= kCtsParameterHeadSize &&
           DataSize() <= payloadLength - kCtsParameterHeadSize;
}

bool CtsParameterBlock::Read(const uint8_t* payload, size_t length, CtsParameterBlock* head) {
    if (payload == nullptr || head == nullptr || length < kCtsParameterHeadSize) return false;
    uint32_t* fields[] = {&head->kind,     &head->count32A, &head->count32B, &head->count16A,
                          &head->count16B, &head->count8A,  &head->count8B};
    for (size_t i = 0; i < 7; ++i) *fields[i] = LoadCtsU32(payload + 4 * i, CtsByteOrder::Native);
    return true;
}

void CtsParameterBlock::Write(uint8_t* payload) const {
    const uint32_t fields[] = {kind, count32A, count32B, count16A, count16B, count8A, count8B};
    for (size_t i = 0; i < 7; ++i) StoreCtsU32(payload + 4 * i, fields[i], CtsByteOrder::Native);
}

}  // namespace tvra
