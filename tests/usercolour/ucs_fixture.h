// Table files for the user-colour-table tests: written by the colour-table
// fixture writer, with the name and attribute records placed as blocks, and
// a fixed clock and counting filler bytes so that written images repeat.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "colour/cts_fixture.h"
#include "colour/cts_writer.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/filler_bytes.h"
#include "tvra.h"
#include "usercolour/ucs_table_set.h"

namespace tvra::test {

// Builds table files in memory and drives the user-colour-table service on them. Tests describe
// tables as entries, turn them into a file image of a chosen version and byte order, and hand that
// image over in a request or save it and name it when a handle is created. The loading and writing
// helpers turn images into sets and back, so that results can be checked entry by entry. The base
// test class pins the clock and the filler bytes before a test and resets both afterwards.
struct UcsFixtureEntry {
    uint32_t id = 0;
    std::vector<uint8_t> key;
    std::vector<uint8_t> data;
    std::string name;
    uint8_t noShare = 0;
    uint32_t alignBase = 0;
    uint32_t alignment = 0;
};

// A version-2 or version-6 file of the entries, in `order`.
inline std::vector<uint8_t> UcsFixtureFile(const std::vector<UcsFixtureEntry>& entries, int version,
                                           CtsByteOrder order) {
    CCTSWriter writer;
    writer.SetPayloadRules(CtsPayloadRules::UserTableFile);
    const uint32_t n = static_cast<uint32_t>(entries.size());
    const uint32_t entrySize = version == 2 ? 20 : 32;
    // The blocks follow the directory: four version-6 entries put the names at 112 + 4 * 32 = 240
    // and the attributes at 240 + 4 * 64 = 496.
    const uint32_t names = 112 + entrySize * n;
    const uint32_t attributes = names + 64 * n;
    // The header gets the two offsets for version 6 only; a version-2 file still has both blocks
    // behind its 20-byte entries.
    if (version == 6) {
        writer.SetVersion("0006");
        writer.SetEntrySize(32);
        writer.Header().recordArrayOffset1 = names;
        writer.Header().recordArrayOffset2 = attributes;
        writer.Header().directoryKind = 2;
    }
    std::snprintf(writer.Header().name, sizeof writer.Header().name, "fixture set");
    std::vector<uint8_t> nameBlock(64 * n, 0);
    std::vector<uint8_t> attributeBlock(64 * n, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const UcsFixtureEntry& entry = entries[i];
        writer.AddTable(entry.id, entry.key, entry.data);
        // A name takes the front of a zeroed 64-byte record, so it may have at most 64 bytes, and
        // 63 if a zero is to end it.
        std::copy(entry.name.begin(), entry.name.end(), nameBlock.begin() + 64 * i);
        uint8_t* record = attributeBlock.data() + 64 * i;
        record[0] = entry.noShare;
        // These words are put in the file's order here, before the block goes to the writer as
        // plain bytes.
        StoreCtsU32(record + 56, entry.alignBase, order);
        StoreCtsU32(record + 60, entry.alignment, order);
    }
    writer.AddBlock(names, nameBlock);
    writer.AddBlock(attributes, attributeBlock);
    return writer.Write(order);
}

inline UcsFixtureEntry Table(uint32_t id, std::vector<uint8_t> key, std::vector<uint8_t> data) {
    UcsFixtureEntry entry;
    entry.id = id;
    entry.key = std::move(key);
    entry.data = std::move(data);
    return entry;
}

// A request for the table of the id and key, from `image` when given.
inline UCSRequest Request(uint32_t id, const uint8_t* key, int32_t keyLength,
                          const std::vector<uint8_t>* image = nullptr) {
    UCSRequest request;
    // Words not set below read as 0 or null.
    std::memset(&request, 0, sizeof request);
    request.word[0].value = static_cast<int32_t>(id);
    // Key and image are borrowed: both must outlive the calls that use the request.
    request.word[1].pointer = key;
    request.word[2].value = keyLength;
    if (image != nullptr) {
        request.word[3].pointer = image->data();
        request.word[4].value = static_cast<int32_t>(image->size());
    }
    return request;
}

inline UCSTableSet LoadedSet(const std::vector<uint8_t>& image) {
    UCSTableSet set;
    LoadUCSTableSetBuff(image.data(), set, image.size());
    return set;
}

inline std::vector<uint8_t> WrittenImage(UCSTableSet& set) {
    if (!set.header) return {};
    // The header's length sizes the buffer, and the count returned by the write trims it.
    std::vector<uint8_t> image(set.header->fileLength);
    image.resize(WriteUCSTableImage(set, image));
    return image;
}

// A handle performing `operation` on the given files.
class UcsHandle {
   public:
    UcsHandle(const std::string& operation, const std::string& ctsPath, const std::string& ucsPath) {
        std::string creation = "ID_UCSSERVICE=" + operation;
        if (!ctsPath.empty()) creation += ",S_CTSFULLNAME=\"" + ctsPath + "\"";
        if (!ucsPath.empty()) creation += ",S_UCSFULLNAME=\"" + ucsPath + "\"";
        HandleInfo info{};
        handle_ = TVRA_CreateHandle(creation.c_str(), &info);
    }
    ~UcsHandle() {
        if (handle_ != nullptr) TVRA_ReleaseHandle(handle_);
    }
    // A copy would release the same handle twice.
    UcsHandle(const UcsHandle&) = delete;
    UcsHandle& operator=(const UcsHandle&) = delete;

    int32_t Run(UCSRequest& request, UCSResult& result) {
        return TVRA_Process(handle_, TVRA_MODE_SUBSERVICE, &request, &result);
    }
    void* handle_ = nullptr;
};

// Fixes the clock at 2024/03/05,06:07:08 local time and the filler bytes to
// a counter from 0x10.
class FixedClockTest : public ::testing::Test {
   protected:
    void SetUp() override {
        // This is 22,028 seconds past a UTC midnight: 6 h, 7 min and 8 s.
        platform::SetClockForTesting(1709618828, 0);
        platform::UseCounterFillerBytesForTesting(0x10);
    }
    void TearDown() override {
        platform::ResetClock();
        platform::ResetFillerBytes();
    }
};

}  // namespace tvra::test
