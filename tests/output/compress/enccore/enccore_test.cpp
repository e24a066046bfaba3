/*
 * Encodes small bands with EncCoreEncode and checks the outcome against fixed bytes, by reading
 * the streams back with the test decoder, and by the result codes of set-ups and allocations that
 * fail. The local Encode helper prepares the state, gives the encoder one output area a plane and
 * returns the trimmed streams for a test to compare or decode. The code tables are checked on
 * their own, without the encoder. The allocation test works through global counters, which must be
 * reset before each encode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "output/compress/enccore/enccore_code_tables.h"
#include "output/compress/enccore/enccore_decoder.h"
#include "output/compress/enccore/enccore_encoder.h"
#include "platform/console_output.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

// The plane streams of a band of `planes` components a pixel, or nothing
// when the encoder failed (its result in `result`).
std::vector<Bytes> Encode(const Bytes& band, uint32_t width, uint32_t lines, uint32_t planes,
                          int32_t* result = nullptr, EncCoreAllocator allocate = nullptr,
                          EncCoreDeallocator deallocate = nullptr) {
    EncCoreState state;
    EncCoreSetFormat(state, EncCoreFormatCode(static_cast<int32_t>(planes)), width, lines);
    EncCoreSetUnit(state, width * lines);
    state.source = band.data();
    state.allocate = allocate;
    state.deallocate = deallocate;
    const size_t capacity = EncCorePlaneCapacity(uint64_t{width} * lines);
    std::vector<Bytes> outputs(planes, Bytes(capacity, 0));
    std::vector<uint8_t*> areas;
    // These pointers go into the vectors of `outputs`, so none of those may be resized until the
    // encoder has returned.
    for (Bytes& o : outputs) areas.push_back(o.data());
    const int32_t r = EncCoreEncode(state, areas.data(), capacity);
    if (result != nullptr) *result = r;
    if (r != kEncCoreOk) return {};
    // Each area is cut from its full capacity to the size reported for its plane, so that a test
    // can compare whole streams and find the end code in the last four bytes.
    for (uint32_t p = 0; p < planes; ++p) outputs[p].resize(state.planeOutputSizes[p]);
    return outputs;
}

Bytes Hex(std::initializer_list<int> bytes) { return Bytes(bytes.begin(), bytes.end()); }

// A code of length n takes 2^(20-n) of the 2^20 units: length 1 takes 524288, length 20 takes 1. A
// sum of exactly 2^20 leaves no bit pattern unused, and the overlap check below shows that no two
// codes claim the same pattern. The length bounds are asserted first because the shifts by 20 -
// length depend on them.
TEST(EncCoreTablesTest, EveryTableIsACompletePrefixCodeKeepingItsGivenRows) {
    const auto& codes = EncCoreCodeTables();
    for (uint32_t t = 0; t < kEncCoreTableCount; ++t) {
        uint64_t kraft = 0;  // in units of 2^-20
        std::vector<std::pair<uint32_t, uint32_t>> leftAligned;
        for (uint32_t r = 0; r < 256; ++r) {
            const EncCoreCode& code = codes[t * 256 + r];
            ASSERT_GE(code.length, 1u) << t << " " << r;
            ASSERT_LE(code.length, 20u) << t << " " << r;
            ASSERT_LT(code.bits, 1u << code.length);
            kraft += uint64_t{1} << (20 - code.length);
            // Shifted to the top of 20 bits, a code becomes the start of the range of patterns it
            // covers. The code 000011 starts at 3 << 14 = 49152 and covers 16384 values, up to
            // 65535.
            leftAligned.push_back({code.bits << (20 - code.length), code.length});
        }
        EXPECT_EQ(kraft, uint64_t{1} << 20) << "table " << t;
        // No code is a prefix of the next one in address order.
        std::sort(leftAligned.begin(), leftAligned.end());
        // Comparing neighbours is enough: once sorted by start, a range that reaches into any
        // later one also reaches into the next.
        for (size_t i = 1; i < leftAligned.size(); ++i) {
            const uint32_t end = leftAligned[i - 1].first + (1u << (20 - leftAligned[i - 1].second));
            EXPECT_LE(end, leftAligned[i].first) << "table " << t << ": overlapping codes";
        }
    }
    struct Row {
        uint32_t table, residual, length;
        const char* bits;  // null: length only
    };
    const Row rows[] = {
        {0, 0, 1, "1"},  {0, 1, 6, "000011"}, {0, 2, 8, "00100111"}, {0, 5, 10, "0001101100"},
        {0, 16, 10, "0110101011"}, {0, 240, 12, "010000110000"}, {0, 254, 18, nullptr}, {0, 255, 20, nullptr},
        {1, 0, 1, "1"}, {1, 1, 5, "00100"}, {1, 2, 8, "01001100"}, {1, 5, 10, "0111001110"},
        {1, 16, 5, "00001"}, {1, 240, 9, "011110000"}, {1, 254, 18, nullptr}, {1, 255, 18, nullptr},
        {2, 0, 1, "1"}, {2, 1, 4, "0111"}, {2, 2, 9, "000001010"}, {2, 5, 10, "0000110111"},
        {2, 16, 4, "0101"}, {2, 240, 3, "001"}, {2, 254, 12, nullptr}, {2, 255, 11, nullptr},
        {3, 0, 2, "01"}, {3, 1, 4, "0010"}, {3, 2, 5, "11110"}, {3, 5, 6, "101101"},
        {3, 16, 7, "1001011"}, {3, 240, 7, "1001100"}, {3, 254, 5, "11111"}, {3, 255, 4, "0011"},
    };
    for (const Row& row : rows) {
        const EncCoreCode& code = codes[row.table * 256 + row.residual];
        EXPECT_EQ(code.length, row.length) << row.table << " " << row.residual;
        if (row.bits != nullptr) {
            // The string is read as a binary number, which drops leading zeros: 000011 and 11 both
            // give 3. Only together with the length check above does this pin the code.
            EXPECT_EQ(code.bits, std::strtoul(row.bits, nullptr, 2)) << row.table << " " << row.residual;
        }
    }
    // Table 3 favours small steps either way; the cost table holds the
    // four lengths in 16-bit lanes.
    EXPECT_LT(codes[3 * 256 + 3].length, codes[3 * 256 + 100].length);
    // Residuals are taken modulo 256, so 253 is a step of -3 and 156 a step of -100; this is the
    // downward twin of the check before it.
    EXPECT_LT(codes[3 * 256 + 253].length, codes[3 * 256 + 156].length);
    for (uint32_t r = 0; r < 256; ++r) {
        for (uint32_t t = 0; t < kEncCoreTableCount; ++t) {
            // Lane t starts at bit 16 * t, so the length from table 2 sits in bits 32 to 47.
            EXPECT_EQ((EncCoreCostTable()[r] >> (16 * t)) & 0xFFFF, codes[t * 256 + r].length);
        }
    }
}

// Pins the whole stream, including what the decoder would only accept or refuse. The data segment
// shows the layout: its length field says 9, nine payload bytes follow, and three zero bytes fill
// up to a multiple of four before the end code 00 00 01 03.
TEST(EncCoreEncoderTest, ZeroPlaneOfSixteenSamplesIsFiftySixBytes) {
    const std::vector<Bytes> planes = Encode(Bytes(16, 0), 8, 2, 1);
    ASSERT_EQ(planes.size(), 1u);
    const Bytes expected = Hex({0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x11,
                                0x19, 0xDC, 0xC5, 0x40, 0x10, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,
                                0x2A, 0xAA, 0xAA, 0xAA, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02,
                                0x00, 0x00, 0x00, 0x09, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03});
    EXPECT_EQ(planes[0], expected);
}

// Data payloads of one-plane bands: the bits of the blocks after the unit
// header.
TEST(EncCoreEncoderTest, DataPayloads) {
    struct Case {
        const char* name;
        Bytes samples;
        uint32_t width;
        Bytes payload;
        const char* kinds;
    };
    Bytes flat(128, 9);
    // Each payload starts with the eight-byte unit header, which ends in the sample count: 04 for
    // 4 samples, 01 80 for 384. An all-zero plane gives kind 's' even for its first block, so the
    // block taken to precede the first is one of zeros.
    const Case cases[] = {
        {"5, 5, 5, 5", Bytes(4, 5), 4, Hex({0x18, 0, 0, 0, 0, 0, 0, 0x04, 0x85, 0xAA, 0x80}), "p"},
        {"one zero block", Bytes(128, 0), 128, Hex({0x18, 0, 0, 0, 0, 0, 0, 0x80, 0x00}), "s"},
        {"two zero blocks", Bytes(256, 0), 256, Hex({0x18, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00}), "ss"},
        {"three zero blocks", Bytes(384, 0), 384, Hex({0x18, 0, 0, 0, 0, 0, 0x01, 0x80, 0x04}), "sss"},
    };
    for (const Case& c : cases) {
        // The line count is derived from the samples, so a case's width must divide their number.
        const std::vector<Bytes> planes = Encode(c.samples, c.width, static_cast<uint32_t>(c.samples.size()) / c.width, 1);
        ASSERT_EQ(planes.size(), 1u) << c.name;
        std::string why;
        const auto read = testing::DecodeEncCorePlane(planes[0], &why);
        ASSERT_TRUE(read) << c.name << ": " << why;
        EXPECT_EQ(read->dataPayload, c.payload) << c.name;
        EXPECT_EQ(read->blockKinds, c.kinds) << c.name;
        EXPECT_EQ(read->samples, c.samples) << c.name;
    }
}

// A first block of 128 samples v: v's residual, two zeros, then one step
// run of 125 (G(126)) to the end of the block.
TEST(EncCoreEncoderTest, FlatBlockIsOneStepRun) {
    const std::vector<Bytes> planes = Encode(Bytes(128, 40), 128, 1, 1);
    ASSERT_EQ(planes.size(), 1u);
    const auto read = testing::DecodeEncCorePlane(planes[0]);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->blockKinds, "p");
    // The encoder is free to choose the table, so the expected size is worked out from the table
    // it reports and not from a fixed one.
    const EncCoreCode* table = &EncCoreCodeTables()[read->tables[0] * 256];
    // Block code, mode and table fields, three codes, G(126) (13 bits),
    // check flag.
    const uint32_t tableField = read->tables[0] == 0 ? 1 : read->tables[0] == 3 ? 3 : read->tables[0] + 1;
    // The 64 bits are the unit header, and the table field takes 1, 2, 3 or 3 bits for tables 0 to
    // 3. G(126) has 13 bits because 126 needs 7 binary digits and 6 zeros go before them. With
    // table 0 the sum is 83 bits plus the length of the code for 40, rounded up to whole bytes.
    const size_t bits = 64 + 1 + 1 + tableField + table[40].length + 2 * table[0].length + 13 + 1;
    EXPECT_EQ(read->dataPayload.size(), (bits + 7) / 8);
}

// Builds `size` samples of the named kind; a name that matches no line leaves them zero. The noise
// comes from a generator seeded by the caller, so a given seed repeats the same noise.
Bytes Pattern(const std::string& kind, size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) {
        if (kind == "random") b[i] = static_cast<uint8_t>(random());
        if (kind == "flat") b[i] = 77;
        if (kind == "ramp") b[i] = static_cast<uint8_t>(i * 3);
        if (kind == "alternating") b[i] = i % 2 ? 200 : 13;
        // The step is 128 in both directions modulo 256, so going up and coming down leave the
        // same residual.
        if (kind == "wrapped steps") b[i] = i % 2 ? 128 : 0;
        if (kind == "photo") b[i] = static_cast<uint8_t>(128 + 60 * std::sin(i * 0.01) + random() % 9);
        // Runs of seven equal samples, about one in five of them 0 and the rest 255; the i / 300
        // term shifts the pattern along every 300 samples.
        if (kind == "text") b[i] = (i / 7 + i / 300) % 5 == 0 ? 0 : 255;
        // In every 700 samples the first 300 are noise and the other 400 a slow staircase rising
        // by one every 50, so a single plane holds stretches that suit different block kinds.
        if (kind == "mixed") b[i] = i % 700 < 300 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i / 50);
    }
    return b;
}

TEST(EncCoreEncoderTest, RoundTripsOfOneToFourPlanes) {
    const char* kinds[] = {"random", "flat", "ramp", "alternating", "wrapped steps", "photo", "text", "mixed"};
    struct Shape {
        uint32_t width, lines;
    };
    // Short last blocks: widths and lines that are no multiple of 128.
    const Shape shapes[] = {{1, 1}, {3, 5}, {128, 1}, {129, 3}, {300, 7}, {64, 2}};
    for (uint32_t planes = 1; planes <= 4; ++planes) {
        for (const char* kind : kinds) {
            for (const Shape& shape : shapes) {
                // The band is interleaved by pixel, so its size counts every component, and the
                // plane count doubles as the seed.
                const Bytes band = Pattern(kind, size_t{shape.width} * shape.lines * planes, planes);
                const std::vector<Bytes> streams = Encode(band, shape.width, shape.lines, planes);
                ASSERT_EQ(streams.size(), planes);
                for (uint32_t p = 0; p < planes; ++p) {
                    ASSERT_EQ(streams[p].size() % 4, 0u);
                    ASSERT_EQ(Bytes(streams[p].end() - 4, streams[p].end()), Hex({0, 0, 1, 3}));
                    std::string why;
                    const auto read = testing::DecodeEncCorePlane(streams[p], &why);
                    ASSERT_TRUE(read) << kind << " " << planes << " planes, plane " << p << ": " << why;
                    // Indexed by plane count and then by plane: three planes carry 1, 2 and 3, and
                    // a fourth is numbered 0. Row 0 is empty because the loop starts at one plane.
                    static constexpr uint32_t kIds[5][4] = {{}, {7}, {7, 0}, {1, 2, 3}, {1, 2, 3, 0}};
                    EXPECT_EQ(read->componentId, kIds[planes][p]);
                }
                EXPECT_EQ(testing::DecodeEncCoreBand(streams), band)
                    << kind << " " << planes << " planes " << shape.width << " x " << shape.lines;
            }
        }
    }
}

TEST(EncCoreEncoderTest, BlockKindsFollowTheCosts) {
    // Noise is cheaper raw; after it a repeat of the same noise block.
    Bytes noise = Pattern("random", 128, 5);
    // The 306 samples fall into three blocks: 128 of noise, the same 128 again, and a short one of
    // 50 equal samples. They should come out as raw, same and predictive, in that order.
    Bytes twice = noise;
    twice.insert(twice.end(), noise.begin(), noise.end());
    twice.insert(twice.end(), 50, 3);
    auto read = testing::DecodeEncCorePlane(Encode(twice, 306, 1, 1)[0]);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->blockKinds, "rsp");
    // Alternating samples: period-2 runs; wrapped steps 0, 128, 0 trigger a
    // step run of count 0 where the pair rule does not.
    for (const char* kind : {"alternating", "wrapped steps"}) {
        read = testing::DecodeEncCorePlane(Encode(Pattern(kind, 128, 1), 128, 1, 1)[0]);
        ASSERT_TRUE(read) << kind;
        EXPECT_EQ(read->blockKinds, "p") << kind;
        // A payload of at most 23 bytes leaves 15 after the unit header, which is 120 bits for 128
        // samples. Even one bit a sample would not fit, so only runs can meet this bound.
        EXPECT_LT(read->dataPayload.size(), 24u) << kind;  // raw: 8 + 129 bytes
    }
}

TEST(EncCoreEncoderTest, BadSetUpIsRefused) {
    int32_t result = 0;
    EXPECT_TRUE(Encode(Bytes(1), 0, 1, 1, &result).empty());
    EXPECT_EQ(result, kEncCoreBadSetUp);
    EXPECT_TRUE(Encode(Bytes(1), 1, 0, 1, &result).empty());
    EXPECT_EQ(result, kEncCoreBadSetUp);
    EncCoreState state;
    EncCoreSetFormat(state, 7, 100, 2);
    EncCoreSetUnit(state, 200);
    Bytes band(200, 1);
    state.source = band.data();
    // The plane has 200 samples and this area holds 100 bytes; too small an area is reported with
    // the same result as an empty image.
    Bytes small(100);
    uint8_t* area = small.data();
    EXPECT_EQ(EncCoreEncode(state, &area, small.size()), kEncCoreBadSetUp);
    EXPECT_EQ(EncCoreFormatCode(0), 0u);
    // Format 0, the code given for zero planes, still answers one plane, so the plane count alone
    // does not tell a usable format from an unusable one.
    EXPECT_EQ(EncCorePlanesOfFormat(0), 1u);
    EXPECT_EQ(EncCorePlanesOfFormat(9), 2u);
    EXPECT_EQ(EncCorePlanesOfFormat(13), 4u);
}

// The allocation the test lets fail: the n-th from 1, 0 for none.
int gFailAt = 0;
// The allocator is passed a size and nothing else, so its counts have to live outside it. gCalls
// counts requests, failed ones included, and gLive the blocks handed out and not yet returned.
int gCalls = 0;
int gLive = 0;
void* CountingAllocate(size_t bytes) {
    // The count is raised before the comparison, so the first request is number 1 and a gFailAt of
    // 0 never matches.
    if (++gCalls == gFailAt) return nullptr;
    ++gLive;
    return std::malloc(bytes);
}
// A null block is counted as well, so an encoder that returned a block it never got would leave
// gLive below zero and fail the test.
void CountingFree(void* block) {
    --gLive;
    std::free(block);
}

TEST(EncCoreEncoderTest, ShortOfMemoryPrintsItsMessageAndFreesEverything) {
    std::string printed;
    // The sink writes to the local `printed` by reference, so the earlier sink must be back before
    // this test returns. The checks here are EXPECTs, which carry on after a failure; an ASSERT
    // could leave early and skip the restoring call at the end.
    const platform::ConsoleSink previous = platform::SetConsoleSink([&](std::string_view t) { printed += t; });
    struct Case {
        int failAt;
        int32_t result;
        const char* message;
    };
    // Two planes: coders, bitstream records, write buffer, two block buffers.
    const Case cases[] = {
        {1, kEncCoreNoCoderMemory, "EncCore Structure memory not allocated. Short of memory!!!\n"},
        {2, kEncCoreNoBitstreamMemory, "Bitstream Buffer memory not allocated. Short of memory!!!\n"},
        {3, kEncCoreNoWriteBufferMemory, "Bitstream write Buffer memory not allocated. Short of memory!!!\n"},
        {5, kEncCoreNoBlockMemory, "EncCore Structure AU Buffer memory not allocated. Short of memory!!!\n"},
    };
    const Bytes band = Pattern("photo", 2 * 300, 1);
    for (const Case& c : cases) {
        printed.clear();
        gFailAt = c.failAt;
        // Both counters start afresh for each case, since failAt counts from the first request of
        // that one encode.
        gCalls = gLive = 0;
        int32_t result = 0;
        EXPECT_TRUE(Encode(band, 300, 1, 2, &result, &CountingAllocate, &CountingFree).empty());
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(printed, c.message);
        // The later the failure, the more there is to give back: when request 5 fails, the four
        // blocks before it must all have been freed.
        EXPECT_EQ(gLive, 0) << c.failAt;
    }
    gFailAt = 0;
    gCalls = gLive = 0;
    printed.clear();
    EXPECT_EQ(Encode(band, 300, 1, 2, nullptr, &CountingAllocate, &CountingFree).size(), 2u);
    // This ties the failAt numbers above to their allocations: if the encoder makes more or fewer
    // requests, the cases have to be renumbered.
    EXPECT_EQ(gCalls, 5);
    EXPECT_EQ(gLive, 0);
    EXPECT_TRUE(printed.empty());
    platform::SetConsoleSink(previous);
}

}  // namespace
}  // namespace tvra
