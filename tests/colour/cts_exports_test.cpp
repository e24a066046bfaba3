/*
 * Runs the decoder through its exported functions, where the handle is a void pointer and tables
 * are raw pointers. A caller creates a handle, fetches tables by id and key, and releases both; a
 * table may be released before or after its handle. No length comes back with a table, so the
 * comparisons take their sizes from the sample data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cts_fixture.h"
#include "tvra.h"

namespace tvra {
namespace {

using test::Bytes;

TEST(CtsExports, OpenFetchAndReleaseThroughTheHandle) {
    const auto folder = test::TestFolder();
    const std::string path =
        test::WriteBytes(folder / "tv.cts", test::SampleWriter().Write(CtsByteOrder::Swapped));
    CtsFileInfo info;
    // Filled with a non-zero pattern, so the checks below prove that the fields were written and
    // not merely left at zero.
    std::memset(&info, 0x55, sizeof info);
    void* handle = TVRA_CreateCTSHandle(path.c_str(), nullptr, nullptr, 0, &info);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(info.lowestTableId, 7u);
    EXPECT_EQ(info.lowestTableIdCopy, 7u);
    EXPECT_STREQ(info.description, "v1.2(2014/08/06,12:00:00)");

    const auto samples = test::SampleTables();
    CtsTableUsage usage{};
    std::vector<uint8_t*> tables;
    for (const test::SampleTable& sample : {samples[3], samples[8]}) {
        tables.push_back(TVRA_GetCTSService(handle, sample.id, sample.key.data(),
                                            static_cast<int32_t>(sample.key.size()), &usage));
        ASSERT_NE(tables.back(), nullptr);
    }
    // A miss leaves the usage record alone, so the count stays at 2. The recorded numbers are
    // directory positions counted from 1: samples[3] gives 4 and samples[8] gives 9.
    EXPECT_EQ(TVRA_GetCTSService(handle, 424242, Bytes({1}).data(), 1, &usage), nullptr);
    EXPECT_EQ(usage.count, 2);
    EXPECT_EQ(usage.entries[0], 4);
    EXPECT_EQ(usage.entries[1], 9);

    // The tables outlive the handle.
    EXPECT_EQ(TVRA_ReleaseCTSHandle(handle), 1);
    EXPECT_EQ(std::memcmp(tables[0], samples[3].payload.data(), samples[3].payload.size()), 0);
    EXPECT_EQ(std::memcmp(tables[1], samples[8].payload.data(), samples[8].payload.size()), 0);
    for (uint8_t* table : tables) EXPECT_EQ(TVRA_ReleaseCTSTable(table), 1);
}

TEST(CtsExports, OpensAMemoryImageOfTheGivenSize) {
    const auto image = test::SampleWriter().Write(CtsByteOrder::Native);
    void* handle = TVRA_CreateCTSHandle(nullptr, nullptr, image.data(), image.size(), nullptr);
    ASSERT_NE(handle, nullptr);
    const auto samples = test::SampleTables();
    const auto& curve = samples[1];
    // Its value does not matter, because length 0 compares no key byte, but the pointer must not
    // be null.
    const uint8_t key = 0;
    uint8_t* table = TVRA_GetCTSService(handle, curve.id, &key, 0, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::memcmp(table, curve.payload.data(), curve.payload.size()), 0);
    EXPECT_EQ(TVRA_ReleaseCTSTable(table), 1);
    EXPECT_EQ(TVRA_ReleaseCTSHandle(handle), 1);
    // Fewer bytes than the header claims: refused, and without a file nothing opens.
    EXPECT_EQ(TVRA_CreateCTSHandle(nullptr, nullptr, image.data(), image.size() - 1, nullptr), nullptr);
}

TEST(CtsExports, NullArgumentsFail) {
    EXPECT_EQ(TVRA_CreateCTSHandle(nullptr, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(TVRA_CreateCTSHandle("/nonexistent/tv.cts", nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(TVRA_GetCTSService(nullptr, 0, Bytes({0}).data(), 1, nullptr), nullptr);
    // Releasing a null table counts as success, while releasing a null handle below is a failure.
    EXPECT_EQ(TVRA_ReleaseCTSTable(nullptr), 1);
    EXPECT_EQ(TVRA_ReleaseCTSHandle(nullptr), 0);
}

}  // namespace
}  // namespace tvra
