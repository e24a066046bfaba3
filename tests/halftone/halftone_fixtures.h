// Tables built in memory for the halftoning tests: a table source that the
// set-up can be handed instead of a colour-table file, parameter blocks and
// the screen parts in their stored form.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "halftone/tables/halftone_table_source.h"
#include "interface/conversion_options.h"
#include "platform/byte_order.h"

namespace tvra::test {

inline void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t value) { StoreLe16(out.data() + at, value); }
inline void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) { StoreLe32(out.data() + at, value); }

// A parameter block whose data is `data` (counted as bytes of the fifth array).
inline std::vector<uint8_t> ParameterBlock(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> block(28, 0);
    PutU32(block, 20, static_cast<uint32_t>(data.size()));
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

// The curve part: 256 16-bit entries.
inline std::vector<uint8_t> CurveData(uint32_t (*entry)(int)) {
    std::vector<uint8_t> data(512);
    for (int i = 0; i < 256; ++i) PutU16(data, 2 * i, entry(i));
    return data;
}
inline std::vector<uint8_t> IdentityCurveData() {
    return CurveData([](int i) { return static_cast<uint32_t>(i); });
}

struct CellOrderSpec {
    uint32_t a, b, c, d, e;
    uint16_t levels, count;
    std::vector<uint16_t> dotOrder;   // b rows of a
    std::vector<uint16_t> cellOrder;  // e rows of d
};

inline std::vector<uint8_t> CellOrderData(const CellOrderSpec& s) {
    std::vector<uint8_t> data(48 + 2 * (s.dotOrder.size() + s.cellOrder.size()), 0);
    const uint32_t words[5] = {s.a, s.b, s.c, s.d, s.e};
    for (int i = 0; i < 5; ++i) PutU32(data, 4 * i, words[i]);
    PutU32(data, 20, 0);                                               // dot order at 48
    PutU32(data, 24, static_cast<uint32_t>(s.dotOrder.size()));       // cell order after it
    PutU16(data, 28, s.levels);
    PutU16(data, 32, s.count);
    size_t at = 48;
    for (uint16_t v : s.dotOrder) PutU16(data, (at += 2) - 2, v);
    for (uint16_t v : s.cellOrder) PutU16(data, (at += 2) - 2, v);
    return data;
}

struct MatrixSpec {
    uint16_t width, height;
    uint32_t step;
    uint16_t levels, count;
    uint32_t mode, cellValue;
    std::vector<uint16_t> values;
};

inline std::vector<uint8_t> MatrixData(const MatrixSpec& s) {
    std::vector<uint8_t> data(32 + 2 * s.values.size(), 0);
    PutU16(data, 0, s.width);
    PutU16(data, 4, s.height);
    PutU32(data, 8, s.step);
    PutU16(data, 12, s.levels);
    PutU16(data, 16, s.count);
    PutU32(data, 20, s.mode);
    PutU32(data, 28, s.cellValue);
    for (size_t i = 0; i < s.values.size(); ++i) PutU16(data, 32 + 2 * i, s.values[i]);
    return data;
}

// A threshold table: w x h pixels of n bytes given row-major.
inline std::vector<uint8_t> ScreenTableData(uint16_t w, uint16_t h, uint16_t levels,
                                            const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> data(12, 0);
    PutU16(data, 0, w);
    PutU16(data, 2, h);
    PutU16(data, 4, w);
    PutU16(data, 6, h);
    PutU16(data, 8, levels);
    PutU16(data, 10, 1);
    data.insert(data.end(), pixels.begin(), pixels.end());
    return data;
}

inline std::vector<uint8_t> ByteTableData(uint16_t firstWord, uint16_t h,
                                          const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> data(4, 0);
    PutU16(data, 0, firstWord);
    PutU16(data, 2, h);
    data.insert(data.end(), bytes.begin(), bytes.end());
    return data;
}

// Tables by id and key; a stored key byte of 0 matches any requested byte,
// as in the colour-table file.
class MemoryTableSource final : public HalftoneTableSource {
public:
    struct Entry {
        int32_t id;
        HalftoneKey key;
        std::vector<uint8_t> payload;
    };

    void Add(int32_t id, const HalftoneKey& key, std::vector<uint8_t> payload) {
        entries_.push_back({id, key, std::move(payload)});
    }
    // Matches every key.
    void Add(int32_t id, std::vector<uint8_t> payload) { Add(id, HalftoneKey{}, std::move(payload)); }

    using HalftoneTableSource::Fetch;
    std::vector<uint8_t> Fetch(uint32_t tableId, const uint8_t* bytes, int32_t length,
                               CtsUsageRecord* usage) override {
        const int32_t id = static_cast<int32_t>(tableId);
        HalftoneKey key{};
        std::copy(bytes, bytes + std::clamp(length, 0, kTableKeyLength), key.begin());
        fetches.push_back({id, key, {}});
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            if (e.id != id) continue;
            bool match = true;
            for (int b = 0; b < kTableKeyLength; ++b) {
                if (e.key[b] != 0 && e.key[b] != key[b]) match = false;
            }
            if (!match) continue;
            if (usage != nullptr && usage->count < CtsUsageRecord::kCapacity) {
                usage->entries[usage->count++] = static_cast<uint16_t>(i + 1);
            }
            return e.payload;
        }
        return {};
    }

    std::vector<Entry> fetches;  // every lookup, in order (payload empty)

private:
    std::vector<Entry> entries_;
};

}  // namespace tvra::test
