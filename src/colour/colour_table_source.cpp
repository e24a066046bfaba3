/*
 * Opens a colour-table decoder behind the ColourTableSource interface and hands out tables as
 * vectors the caller owns. Both public open functions go through one local Open, which differs
 * only in the paths it is given. Each Fetch then passes through CopyCtsTable, which frees the
 * decoder's buffer after copying it.
 */
#include "colour/colour_table_source.h"

#include <new>

#include "colour/cts_decoder.h"
#include "interface/conversion_options.h"

namespace tvra {
namespace {

class DecoderTableSource final : public ColourTableSource {
public:
    // The usage record lives inside the conversion options, so those must outlive this source.
    explicit DecoderTableSource(CtsUsageRecord* usage) : usage_(usage) {}
    ~DecoderTableSource() override {
        decoder_.CloseOverride();
        decoder_.ClosePrimary();
    }
    bool Open(const char* primary, const char* override, const ConversionOptions& options) {
        return decoder_.Open(primary, options.externalTable, options.externalTableSize, nullptr,
                             override) != 0;
    }
    std::vector<uint8_t> Fetch(uint32_t id, const uint8_t* key, int32_t keyLength) override {
        return CopyCtsTable(decoder_, id, key, keyLength, usage_);
    }

private:
    CCTSDecoder decoder_;
    CtsUsageRecord* usage_;
};

std::unique_ptr<ColourTableSource> Open(const char* primary, const char* override,
                                        ConversionOptions& options) {
    auto source = std::unique_ptr<DecoderTableSource>(new (std::nothrow) DecoderTableSource(&options.tableUsage));
    // When opening fails, the unique_ptr destroys the source, whose destructor still closes both
    // decoder files.
    if (source == nullptr || !source->Open(primary, override, options)) return nullptr;
    return source;
}

}  // namespace

std::vector<uint8_t> CopyCtsTable(CCTSDecoder& decoder, uint32_t id, const uint8_t* key,
                                  int32_t keyLength, CtsUsageRecord* usage) {
    size_t length = 0;
    uint8_t* table = decoder.GetTable(static_cast<int32_t>(id), key, keyLength, usage, &length);
    if (table == nullptr) return {};
    std::vector<uint8_t> copy;
    try {
        copy.assign(table, table + length);
    } catch (const std::bad_alloc&) {
        // Swallowing the exception lets control reach the release below, so the decoder's buffer
        // does not leak when the copy cannot be allocated.
        copy.clear();
    }
    ReleaseCtsTable(table);
    return copy;
}

std::unique_ptr<ColourTableSource> OpenColourTables(const char* ctsPath, const char* ucsPath,
                                                    ConversionOptions& options) {
    return Open(ctsPath, ucsPath, options);
}

std::unique_ptr<ColourTableSource> OpenUserColourTables(const char* ucsPath,
                                                        ConversionOptions& options) {
    // The user file takes the primary place here, leaving no override.
    return Open(ucsPath, nullptr, options);
}

}  // namespace tvra
