/*
 * Keeps up to two parsed containers, a primary and an override, beside the byte sources they were
 * read from. Open parses each header and directory once; GetTable then searches the parsed
 * directories and goes back to the source for the payload bytes alone. The primary directory
 * decides whether a table exists, and the override can merely substitute its bytes. Each close
 * method resets a source together with its container, which lets Open start from a clean state.
 */
#include "colour/cts_decoder.h"

#include <cstring>

namespace tvra {

CCTSDecoder::~CCTSDecoder() {
    ClosePrimary();
    CloseOverride();
}

int32_t CCTSDecoder::Open(const char* primaryPath, const uint8_t* memoryImage, size_t memorySize,
                          CtsFileInfo* info, const char* overridePath) {
    ClosePrimary();
    CloseOverride();

    // A refused image is not an error: the code falls through to the file path, and primary_ is
    // still empty because ReadCtsContainer fills its output on success alone. memoryImage_ keeps
    // the pointer, not the bytes, so the caller's image must stay valid while tables are fetched.
    if (memoryImage != nullptr && memorySize != 0) {
        const CtsMemorySource image(memoryImage, memorySize);
        if (ReadCtsContainer(image, CtsContainerRole::MemoryImage, &primary_)) {
            memoryImage_ = image;
            FillInfo(info);
            return 1;
        }
    }

    if (!primaryFile_.Open(primaryPath)) return 0;
    if (!ReadCtsContainer(primaryFile_, CtsContainerRole::TableFile, &primary_)) {
        ClosePrimary();
        return 0;
    }
    // A missing or refused override does not fail Open. The close matters after a refusal, as the
    // file would otherwise stay open beside an empty directory and HasOverride would report true.
    if (overrideFile_.Open(overridePath) &&
        !ReadCtsContainer(overrideFile_, CtsContainerRole::OverrideFile, &override_)) {
        CloseOverride();
    }
    FillInfo(info);
    return 1;
}

void CCTSDecoder::FillInfo(CtsFileInfo* info) const {
    if (info == nullptr) return;
    info->lowestTableId = primary_.header.lowestTableId;
    info->lowestTableIdCopy = primary_.header.lowestTableId;
    MakeCtsDescription(info->description, sizeof info->description, primary_.header);
}

uint8_t* CCTSDecoder::GetTable(int32_t id, const uint8_t* key, int32_t keyLength,
                               CtsUsageRecord* usage, size_t* payloadLength) {
    const uint32_t tableId = static_cast<uint32_t>(id);
    const int32_t index = FindCtsEntry(&primary_.directory, tableId, key, keyLength);
    if (index < 0) return nullptr;

    const CtsByteSource* source = nullptr;
    if (primaryFile_.IsOpen()) {
        source = &primaryFile_;
    } else if (memoryImage_.Data() != nullptr) {
        source = &memoryImage_;
    }
    const CtsContainer* container = &primary_;
    const CtsDirectoryEntry* entry = &primary_.directory.entries[index];

    // An override entry replaces the table only when its key is exactly the
    // colour-table file's.
    if (overrideFile_.IsOpen()) {
        const int32_t replacement = FindCtsEntry(&override_.directory, tableId, key, keyLength);
        // The whole key width is compared, zeros included, not just the requested bytes. For a
        // request {3, 5}, a primary key {3, 0} and an override key {3, 5} both match, yet they
        // differ in the second byte, so the primary table is kept.
        const size_t width = primary_.directory.KeyWidth();
        if (replacement >= 0 && override_.directory.KeyWidth() == width &&
            (width == 0 || std::memcmp(override_.directory.Key(replacement),
                                       primary_.directory.Key(index), width) == 0)) {
            source = &overrideFile_;
            container = &override_;
            entry = &override_.directory.entries[replacement];
        }
    }
    if (source == nullptr) return nullptr;

    uint8_t* table = ReadCtsPayload(*source, *container, *entry, payloadLength);
    if (table == nullptr) return nullptr;
    // The index recorded is the primary one even when the override supplied the bytes. A record
    // that is full, or has a negative count, is left alone and the table is still returned.
    if (usage != nullptr && usage->count >= 0 && usage->count < CTS_USAGE_MAX) {
        usage->entries[usage->count++] = static_cast<uint16_t>(index + 1);
    }
    return table;
}

int32_t CCTSDecoder::ClosePrimary() {
    primaryFile_.Close();
    memoryImage_ = CtsMemorySource();
    primary_ = CtsContainer();
    return 1;
}

int32_t CCTSDecoder::CloseOverride() {
    overrideFile_.Close();
    override_ = CtsContainer();
    return 1;
}

}  // namespace tvra
