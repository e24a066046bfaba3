// The copy-distance coder against plain models of its distance analysis and
// its token rule: the models count and measure byte by byte and keep no
// search state, so that any faster search in the coder must find exactly the
// same distances and tokens.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "output/compress/band_fixtures.h"
#include "output/compress/lz_band_format.h"
#include "output/compress/lz_offsets_codec.h"

namespace tvra {
namespace {

// Counts byte repeats at distances 1 to 1024 at sampled positions, then
// picks the 64 largest counts by selection with exchanges.
LzTables ModelAnalysis(const std::vector<uint8_t>& data, int32_t rowLength, int32_t rows, int32_t level) {
    const int64_t n = static_cast<int64_t>(rowLength) * rows;
    // One sample per row after the first, at most 1024; a single row also takes 1024. This count
    // only sets the step, and as the step rounds down, a few more positions may be visited.
    int64_t samples = rows - 1;
    if (samples > 1024 || samples < 1) samples = 1024;
    std::vector<int32_t> counts(1024, 0);  // entry k: distance k + 1
    if (n > 1024) {
        // A band of 620 by 128 arrives transposed as 620 rows of 128 bytes: (79360 - 1024) / 619
        // gives a step of 126. The floor of 1 keeps the loop moving when the band is barely longer
        // than 1024.
        const int64_t step = std::max<int64_t>((n - 1024) / samples, 1);
        // Starting at 1024 keeps p - d inside the data for the largest distance.
        for (int64_t p = 1024; p < n; p += step) {
            for (int32_t d = 1; d <= 1024; ++d) counts[d - 1] += data[p] == data[p - d];
        }
    }
    std::vector<int32_t> candidates(1024);
    std::iota(candidates.begin(), candidates.end(), 0);
    LzTables tables;
    for (int i = 0; i < 64; ++i) {
        int32_t best = candidates[i];
        for (int j = i + 1; j < 1024; ++j) {
            // The order of ties is part of the result, and it comes from the exchanges, not from a
            // stable sort. Counts 5, 5, 7 for distances 1, 2, 3 pick 3 first and put 1 in its
            // place, so the order is 3, 2, 1 where a stable sort would give 3, 1, 2.
            if (counts[candidates[j]] > counts[best]) std::swap(best, candidates[j]);
        }
        candidates[i] = best;
        tables.distance[i] = best + 1;
    }
    for (int i = 0; i < 64; ++i) {
        // Levels 0 and 100 are taken out first, which also keeps level 0 from dividing by zero. In
        // between, the step is reduced modulo 256 before it is multiplied by the slot, and the
        // result never falls below 3.
        tables.threshold[i] = level == 0 || level >= 100
                                  ? 514
                                  : std::max(514 - i * ((25700 / (64 * level)) % 256), 3);
    }
    return tables;
}

// The stream from offset 4 on (the magic is the caller's), or nothing when
// the coder gives up.
std::optional<std::vector<uint8_t>> ModelStream(const std::vector<uint8_t>& data,
                                                const LzTables& tables, int64_t capacity) {
    const int32_t n = static_cast<int32_t>(data.size());
    std::vector<uint8_t> out(4, 0);
    int32_t prefix = 0;
    for (const int32_t d : tables.distance) prefix = std::max(prefix, d);
    // The prefix reaches as far back as the largest distance, but at most 128 bytes and never past
    // the data. Distances above 128 therefore stay unusable until enough bytes precede the
    // position.
    prefix = std::min({prefix, 128, n});
    // The header, the distance list and the whole prefix must fit before anything is written, so
    // this is the earliest way to give up.
    if (capacity < 136 + prefix) return std::nullopt;
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(prefix >> shift));
    for (const int32_t d : tables.distance) {
        out.push_back(static_cast<uint8_t>(d));
        out.push_back(static_cast<uint8_t>(d >> 8));
    }
    out.insert(out.end(), data.begin(), data.begin() + prefix);

    // Literal bytes may not take the stream past this size; a copy only needs
    // its two bytes below the capacity.
    const int64_t literalLimit = std::min<int64_t>(8 + (3 * int64_t{n}) / 4, capacity - 2);
    size_t runHead = 0;
    int32_t run = 0;
    for (int32_t p = prefix; p < n;) {
        int32_t best = 0;
        int32_t bestSlot = 0;
        // With fewer than 3 bytes left no copy is possible, so the tail goes out as literals.
        if (n - p >= 3) {
            const int32_t longest = std::min(n - p, 514);
            for (int s = 0; s < 64; ++s) {
                const int32_t d = tables.distance[s];
                // Skips cleared slots and distances that reach back before the start of the data.
                if (d <= 0 || d > p) continue;
                // The source may run into the bytes being matched: with distance 1 a single
                // earlier zero matches a whole run of zeros.
                int32_t len = 0;
                while (len < longest && data[p + len] == data[p + len - d]) ++len;
                // Only a strictly longer match replaces the best, so among equal lengths the
                // lowest slot wins.
                if (len > best) {
                    best = len;
                    bestSlot = s;
                    // The threshold counts only for a slot that has just improved the match. At
                    // level 10 a match of 100 in slot 0 stays below 514 and the search goes on; an
                    // equal 100 in slot 13 changes nothing despite its threshold of 3, but 120 in
                    // slot 20 is taken and ends the search.
                    if (len >= tables.threshold[s] || len == longest) break;
                }
            }
        }
        if (best >= 3) {
            // Copies are measured against the capacity alone, so they may pass the limit that
            // stops literals.
            if (capacity - static_cast<int64_t>(out.size()) < 2) return std::nullopt;
            // The open literal run gets its length now. After a full run of 128 the count is
            // already 0 and its head is left alone.
            if (run > 0) out[runHead] = static_cast<uint8_t>(run - 1);
            run = 0;
            // A copy of 200 from slot 5 has code 197: the low seven bits 0x45 with the top bit
            // give 0xC5, and the remaining 1 goes above the slot number as 0x45.
            const int32_t code = best - 3;
            out.push_back(static_cast<uint8_t>(0x80 | (code & 0x7F)));
            out.push_back(static_cast<uint8_t>(((code >> 7) << 6) | bestSlot));
            p += best;
            continue;
        }
        if (run == 0) {
            // The head byte is reserved before the run's length is known and filled in when the
            // run ends. It counts towards the limit like the literals.
            runHead = out.size();
            out.push_back(0);
        }
        // A head below 0x80 can state at most 128 bytes, so the run is closed here, just before
        // its last byte is added, and the next literal opens a new one.
        if (++run == 128) {
            out[runHead] = 127;
            run = 0;
        }
        out.push_back(data[p++]);
        // Checked after the byte is added: a stream exactly at the limit goes on, one byte more
        // gives up.
        if (static_cast<int64_t>(out.size()) > literalLimit) return std::nullopt;
    }
    if (run > 0) out[runHead] = static_cast<uint8_t>(run - 1);
    return out;
}

std::optional<std::vector<uint8_t>> CoderStream(const std::vector<uint8_t>& data,
                                                const LzTables& tables, int64_t capacity) {
    // The buffer is exactly as long as the capacity passed on, and the filler makes a byte the
    // coder skipped differ from the model unless it happens to be 0xA5.
    std::vector<uint8_t> out(static_cast<size_t>(capacity), 0xA5);
    const int32_t size = EncodeLzOffsets(out.data(), capacity, data.data(),
                                         static_cast<int32_t>(data.size()), tables);
    if (size == kLzGaveUp) return std::nullopt;
    EXPECT_GE(size, kLzPrefixOffset);
    // Keeps at least 4 bytes, so that clearing the magic below stays inside the vector even when
    // the check above has failed.
    out.resize(static_cast<size_t>(std::max(size, 4)));
    // The model leaves the first four bytes zero, so they are cleared here to let the two streams
    // compare equal from the start.
    std::fill_n(out.begin(), 4, 0);
    return out;
}

// Pieces that each token kind meets: noise, runs of one value, repeats from
// random distances up to 1100 (some beyond every table), a few stray bytes.
std::vector<uint8_t> MixedData(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data;
    data.reserve(size);
    while (data.size() < size) {
        // The kind and the distance are drawn once per piece, so a repeat holds long enough to
        // give copies of many lengths, up to 700 bytes at a time.
        const size_t piece = std::min<size_t>(size - data.size(), 1 + random() % 700);
        const uint32_t kind = random() % 4;
        const size_t back = 1 + random() % 1100;
        for (size_t i = 0; i < piece; ++i) {
            if (kind == 0) {
                data.push_back(static_cast<uint8_t>(random()));
            } else if (kind == 1) {
                data.push_back(static_cast<uint8_t>(seed));
            } else if (data.size() >= back && random() % 97 != 0) {
                // Reads what has been generated so far, so a distance shorter than the piece
                // repeats the piece's own bytes. Until enough data exists for the distance, the
                // small values below are used instead.
                data.push_back(data[data.size() - back]);
            } else {
                data.push_back(static_cast<uint8_t>(random() % 3));
            }
        }
    }
    return data;
}

// A random pattern of `period` bytes over and over, each byte changed with
// probability 1 / `noise`.
std::vector<uint8_t> PeriodicData(size_t size, int32_t period, uint32_t noise, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) {
        // The source is the data already changed, so an altered byte is carried into the following
        // periods instead of standing alone. `noise` must not be 0, as it is a divisor.
        data[i] = i < static_cast<size_t>(period) || random() % noise == 0
                      ? static_cast<uint8_t>(random())
                      : data[i - static_cast<size_t>(period)];
    }
    return data;
}

struct TableCase {
    std::string name;
    LzTables tables;
};

// Goes through the given distances in turn and adds 1 on every new round. From 1, 8, 128, 1024
// slot 5 gets 8 + 1 = 9 and slot 7 gets 1025; slot 28 gets 1 + 7 = 8, the same as slot 1, so the
// tables can hold duplicates and values above 1024. The list must not be empty.
LzTables FixedTables(const std::vector<int32_t>& distances, int32_t threshold) {
    LzTables t;
    for (int s = 0; s < kLzDistanceSlots; ++s) {
        t.distance[s] = distances[static_cast<size_t>(s) % distances.size()] +
                        static_cast<int32_t>(s / distances.size());
        t.threshold[s] = threshold;
    }
    return t;
}

// Hand-made tables next to the ones the analysis gives the data itself.
std::vector<TableCase> TablesFor(const std::vector<uint8_t>& data) {
    std::vector<TableCase> cases;
    LzTables ones;
    std::iota(ones.distance.begin(), ones.distance.end(), 1);
    ones.threshold.fill(kLzMaxCopy);
    cases.push_back({"distances 1-64", ones});
    cases.push_back({"distances 961-1024, threshold 3", FixedTables({961}, kLzMinCopy)});
    LzTables holes = FixedTables({1, 8, 128, 1024}, 40);
    // Clears slots 5, 12 and so on to 61, so the search has to step over gaps instead of ending at
    // the first zero.
    for (int s = 5; s < kLzDistanceSlots; s += 7) holes.distance[s] = 0;
    cases.push_back({"cleared slots among 1, 8, 128, 1024", holes});
    const int32_t rows = std::max<int32_t>(1, static_cast<int32_t>(data.size() / 128));
    for (const int32_t level : {10, 50, 100}) {
        LzTables analysed;
        // The row length is rounded down, so a few bytes at the end may stay out of the analysis:
        // 1153 bytes become 9 rows of 128. The tables are still valid for the whole data.
        AnalyseCopyDistances(analysed, data.data(), static_cast<int32_t>(data.size()) / rows, rows, level);
        cases.push_back({"analysed at level " + std::to_string(level), analysed});
    }
    return cases;
}

struct DataCase {
    std::string name;
    std::vector<uint8_t> data;
};

std::vector<DataCase> DataCases() {
    std::vector<DataCase> cases{
        {"halftoned 1 bit", testing::HalftonedBand(620, 128, 1)},
        {"halftoned 2 bits", testing::MultiLevelHalftonedBand(620, 64, 2, 2)},
        {"halftoned 4 bits", testing::MultiLevelHalftonedBand(600, 48, 4, 3)},
        {"all zero", std::vector<uint8_t>(20000, 0x00)},
        {"all 0xFF", std::vector<uint8_t>(3001, 0xFF)},
        {"noise", testing::NoiseBand(5000, 4)},
        {"text", testing::TextLikeBand(300, 64, 5)},
    };
    for (const int32_t period : {1, 2, 3, 7, 8, 64, 128, 129, 513, 1000, 1024, 1025}) {
        cases.push_back({"period " + std::to_string(period), PeriodicData(12000, period, 300, period)});
    }
    // The band's start repeated from one byte after a far distance, where
    // that distance first reaches back to the start; the zeros after it keep
    // the coder from giving up.
    for (const size_t distance : {975, 990, 991, 992, 1007, 1023}) {
        auto data = testing::NoiseBand(1100, static_cast<uint32_t>(distance));
        // The longer data raises the literal limit from 833 to 3008; the noise before the repeat
        // alone would pass 833.
        data.resize(4000, 0);
        // Makes the match fail at `distance` itself, so that it can begin only one byte later,
        // with its source at index 1.
        data[distance] = static_cast<uint8_t>(data[0] ^ 1);
        std::copy_n(data.begin() + 1, 40, data.begin() + static_cast<std::ptrdiff_t>(distance) + 1);
        cases.push_back({"start repeated at distance " + std::to_string(distance), data});
    }
    // Matches that mostly end within a few bytes of 16 and 32.
    for (const uint32_t noise : {15, 16, 17, 31, 33}) {
        cases.push_back({"period 5, noise " + std::to_string(noise), PeriodicData(9000, 5, noise, noise)});
    }
    for (uint32_t seed = 0; seed < 12; ++seed) {
        cases.push_back({"mixed " + std::to_string(seed), MixedData(3000 + 1777 * seed, seed)});
    }
    // Sizes around the copy lengths, the literal run and the window.
    for (const size_t size : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 129, 130,
                              131, 133, 136, 200, 641, 1023, 1024, 1025, 1027, 1031, 1153}) {
        auto data = MixedData(size, static_cast<uint32_t>(size));
        cases.push_back({"size " + std::to_string(size), data});
        std::vector<uint8_t> zeros(size, 0);
        // The 1 breaks the zeros two bytes before the end, too few for a copy, so beyond the
        // prefix these bytes have to go out as literals.
        if (size > 3) zeros[size - 2] = 1;
        cases.push_back({"zeros of size " + std::to_string(size), zeros});
    }
    return cases;
}

TEST(LzOffsetsTokenRuleTest, AnalysisPicksTheModelsDistances) {
    for (const auto& d : DataCases()) {
        const int32_t n = static_cast<int32_t>(d.data.size());
        // Rows of the band as the coder sees it: many, few, one.
        for (const int32_t rows : {1, 2, 7, 128, 620, 3000}) {
            // Row counts that do not divide the size are passed over, since n / rows would leave
            // the last bytes out.
            if (n % rows != 0 && rows != 1) continue;
            for (const int32_t level : {0, 10, 50, 100}) {
                LzTables actual;
                AnalyseCopyDistances(actual, d.data.data(), n / rows, rows, level);
                const LzTables expected = ModelAnalysis(d.data, n / rows, rows, level);
                ASSERT_EQ(actual.distance, expected.distance) << d.name << ", " << rows << " rows";
                ASSERT_EQ(actual.threshold, expected.threshold) << d.name << ", level " << level;
            }
        }
    }
}

TEST(LzOffsetsTokenRuleTest, CoderWritesTheModelsBytes) {
    for (const auto& d : DataCases()) {
        for (const auto& t : TablesFor(d.data)) {
            const int64_t capacity = LzOutputSize(static_cast<int64_t>(d.data.size()));
            const auto expected = ModelStream(d.data, t.tables, capacity);
            const auto actual = CoderStream(d.data, t.tables, capacity);
            // Giving up together counts as agreement. This check comes first because the
            // comparison below reads both streams.
            ASSERT_EQ(expected.has_value(), actual.has_value()) << d.name << ", " << t.name;
            if (expected) {
                ASSERT_EQ(*actual, *expected) << d.name << ", " << t.name;
            }
        }
    }
}

TEST(LzOffsetsTokenRuleTest, GivesUpWhereTheModelDoes) {
    // A capacity below the budget: copies stop at the capacity, literals two
    // bytes before it; below the header and prefix nothing is written. The
    // coder's buffer ends at the capacity, so a write past it shows.
    const std::vector<DataCase> cases{{"mixed", MixedData(6000, 77)},
                                      {"zeros", std::vector<uint8_t>(40000, 0)},
                                      {"period 100", PeriodicData(9000, 100, 40, 5)}};
    for (const auto& d : cases) {
        for (const auto& t : TablesFor(d.data)) {
            // Header, list and prefix take 200 bytes with distances 1 to 64 and 264 with a prefix
            // of 128, so 150 is too small for either and 263 for the second only. With distances 1
            // to 64 the 40000 zeros need 78 copies, 356 bytes in all: 302 gives up among the
            // copies and 420 is enough.
            for (const int64_t capacity : {150, 263, 300, 301, 302, 420, 1000, 2500}) {
                const auto expected = ModelStream(d.data, t.tables, capacity);
                const auto actual = CoderStream(d.data, t.tables, capacity);
                ASSERT_EQ(expected.has_value(), actual.has_value())
                    << d.name << ", " << t.name << ", capacity " << capacity;
                if (expected) {
                    ASSERT_EQ(*actual, *expected) << d.name << ", " << t.name << ", capacity " << capacity;
                }
            }
        }
    }
}

// The whole band coder against the model behind a plain transpose: page-wide
// table reuse at level 0, and the raw fallback.
TEST(LzOffsetsTokenRuleTest, BandStreamsMatchTheModelThroughAPage) {
    struct Band {
        int32_t bytesPerLine;
        int32_t lines;
        std::vector<uint8_t> data;
    };
    const std::vector<Band> page{{620, 128, testing::HalftonedBand(620, 128, 8)},
                                 {620, 128, testing::MultiLevelHalftonedBand(620, 128, 2, 9)},
                                 {620, 128, testing::NoiseBand(620 * 128, 10)},
                                 {620, 128, testing::MultiLevelHalftonedBand(620, 128, 4, 11)},
                                 {620, 1, testing::HalftonedBand(620, 1, 12)},
                                 {1, 300, testing::HalftonedBand(1, 300, 13)},
                                 {33, 7, MixedData(231, 14)}};
    // Both sets of tables live through all levels and bands, so a difference in when one side
    // analyses shows up in later bands too.
    LzTables coderTables;
    LzTables modelTables;
    int32_t number = 0;
    // Each page ends with a band of 231 bytes, too short to sample, so a page at level 0 starts
    // from the distances 1 to 64 which that band left behind.
    for (const int32_t level : {10, 0, 0, 50, 0, 100, 10, 0}) {
        for (const auto& band : page) {
            const int32_t w = band.bytesPerLine;
            const int32_t h = band.lines;
            const size_t n = band.data.size();
            const int64_t capacity = LzOutputSize(static_cast<int64_t>(n));
            std::vector<uint8_t> output(static_cast<size_t>(capacity));
            std::vector<uint8_t> work(static_cast<size_t>(LzWorkSize(static_cast<int64_t>(n))));
            const int32_t size =
                CompressLzOffsets(output.data(), static_cast<int64_t>(output.size()), w, band.data.data(),
                                  h, work.data(), static_cast<int64_t>(work.size()), level, coderTables);
            ASSERT_GT(size, 0);
            output.resize(static_cast<size_t>(size));

            std::vector<uint8_t> coded = band.data;
            int32_t rowLength = w;
            int32_t rows = h;
            if (w > 1 && h > 1) {
                for (int32_t y = 0; y < h; ++y) {
                    for (int32_t x = 0; x < w; ++x) {
                        coded[static_cast<size_t>(x) * h + y] = band.data[static_cast<size_t>(y) * w + x];
                    }
                }
                // Transposing swaps the two sides: each column of the band is now a row of h
                // bytes. The analysis takes its sample count from the rows, so the order matters.
                rowLength = h;
                rows = w;
            }
            // Mirrors the reuse rule: level 0 analyses only while the tables are still empty,
            // which a first distance of 0 shows.
            if (level != 0 || modelTables.distance[0] == 0) {
                AnalyseCopyDistances(modelTables, coded.data(), rowLength, rows, level);
            }
            auto expected = ModelStream(coded, modelTables, capacity);
            // Where the model gives up, the raw form carries the band in its original order, not
            // the transposed bytes that were tried.
            if (!expected) {
                expected = std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
                expected->insert(expected->end(), band.data.begin(), band.data.end());
            }
            (*expected)[0] = 0xEF;
            (*expected)[1] = 0xCD;
            (*expected)[2] = 0xAB;
            (*expected)[3] = 0x09;
            ASSERT_EQ(output, *expected) << "band " << number << " at level " << level;
            ++number;
        }
    }
}

}  // namespace
}  // namespace tvra
