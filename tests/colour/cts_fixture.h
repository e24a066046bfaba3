// Colour-table files for the tests, built by the writer in a temporary
// folder of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "colour/cts_format.h"
#include "colour/cts_writer.h"

namespace tvra::test {

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

// Bytes 0, 1, 2, ... starting at `seed`.
inline std::vector<uint8_t> Ramp(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// A parameter-block payload: the head, then `data` (which must be as long as
// the head's counts say, or deliberately not).
inline std::vector<uint8_t> ParameterPayload(const CtsParameterBlock& head,
                                             const std::vector<uint8_t>& data) {
    std::vector<uint8_t> payload(kCtsParameterHeadSize);
    head.Write(payload.data());
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

// A payload of 16-bit words after a head of 16-bit words, in the reader's
// order.
inline std::vector<uint8_t> WordPayload(std::initializer_list<uint16_t> head, size_t samples) {
    std::vector<uint8_t> payload;
    auto put = [&](uint16_t value) {
        payload.push_back(static_cast<uint8_t>(value));
        payload.push_back(static_cast<uint8_t>(value >> 8));
    };
    for (uint16_t word : head) put(word);
    for (size_t i = 0; i < samples; ++i) put(static_cast<uint16_t>(0x0102 + i * 0x0301));
    return payload;
}

// A folder for the files of the running test.
inline std::filesystem::path TestFolder() {
    const char* root = std::getenv("TVRA_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    std::filesystem::path folder =
        std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) / "cts" /
        name;
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path.string();
}

// One of every payload kind, each with its own id, in the reader's order.
struct SampleTable {
    uint32_t id;
    std::vector<uint8_t> key;
    std::vector<uint8_t> payload;
};

inline std::vector<SampleTable> SampleTables() {
    CtsParameterBlock records;
    records.count32A = 1;
    records.count32B = 2;
    records.count16A = 3;
    records.count16B = 1;
    records.count8A = 5;
    records.count8B = 2;
    CtsParameterBlock curve;
    curve.kind = 6;
    curve.count8B = 256;
    CtsParameterBlock iem;
    iem.count8A = 11;
    return {
        {CTS_LUT3D, {}, WordPayload({2, 3, 2}, 2 * 2 * 2 * 3)},
        {CTS_CURVE, {}, WordPayload({4, 2}, 4)},
        {CTS_BYTETABLE, Bytes({1, 2, 3}), WordPayload({2, 2}, 2)},
        {CTS_PRINT_CURVE, Bytes({1, 2, 3, 1, 0, 9}), ParameterPayload(curve, Ramp(256, 3))},
        {CTS_DOCTYPE_RECORDS, Bytes({1, 2}), ParameterPayload(records, Ramp(4 * 3 + 2 * 4 + 7, 5))},
        {CTS_GRAY_CONVERSION, Bytes({1, 1, 1, 1, 1, 1, 1, 1}), WordPayload({1}, 14)},
        {CTS_FINEEDGE_GRAY, Bytes({2}), Ramp(17050, 11)},
        {CTS_FINEEDGE_KCMY, Bytes({2}), Ramp(100, 13)},
        {CTS_IEM_PARAMS, Bytes({3, 3}), ParameterPayload(iem, Ramp(11, 17))},
        {CTS_PSEMUL_SCREEN_DATA, Bytes({4}), Ramp(28, 19)},  // a head alone: never converted
    };
}

inline CCTSWriter SampleWriter(const char* version = "0002", uint16_t entrySize = 20) {
    CCTSWriter writer;
    writer.SetVersion(version);
    writer.SetEntrySize(entrySize);
    std::memcpy(writer.Header().name, "tv colour v1.2", 14);
    std::memcpy(writer.Header().timeStamp, "2014/08/06,12:00:00", 19);
    writer.Header().lowestTableId = 7;
    for (const SampleTable& table : SampleTables()) writer.AddTable(table.id, table.key, table.payload);
    return writer;
}

inline const char* OrderName(CtsByteOrder order) {
    return order == CtsByteOrder::Native ? "native" : "swapped";
}

}  // namespace tvra::test
