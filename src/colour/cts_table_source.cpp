/*
 * Gives the stages vectors instead of raw decoder buffers. OpenCtsTables creates a source that
 * owns one decoder, and each Fetch runs through CopyCtsTable, which takes a buffer from the
 * decoder, copies it and releases it. Failures show up as a null source or an empty vector.
 */
#include "colour/cts_table_source.h"

#include <new>

#include "colour/cts_decoder.h"
#include "interface/conversion_options.h"

namespace tvra {
namespace {

// Both files are closed when the stage lets the source go.
class DecoderTableSource final : public CtsTableSource {
public:
    ~DecoderTableSource() override {
        decoder_.CloseOverride();
        decoder_.ClosePrimary();
    }
    bool Open(const char* primary, const char* override, const ConversionOptions* options) {
        // Without options there is no image, and a null image sends the decoder straight to the
        // file.
        const uint8_t* image = options != nullptr ? options->externalTable : nullptr;
        const size_t imageSize = options != nullptr ? options->externalTableSize : 0;
        return decoder_.Open(primary, image, imageSize, nullptr, override) != 0;
    }
    std::vector<uint8_t> Fetch(uint32_t id, const uint8_t* key, int32_t keyLength,
                               CtsUsageRecord* usage) override {
        return CopyCtsTable(decoder_, id, key, keyLength, usage);
    }

private:
    CCTSDecoder decoder_;
};

}  // namespace

std::vector<uint8_t> CopyCtsTable(CCTSDecoder& decoder, uint32_t id, const uint8_t* key,
                                  int32_t keyLength, CtsUsageRecord* usage) {
    size_t length = 0;
    uint8_t* table = decoder.GetTable(static_cast<int32_t>(id), key, keyLength, usage, &length);
    if (table == nullptr) return {};
    std::vector<uint8_t> copy;
    // The exception is caught here so that the release below is still reached; otherwise the
    // decoder's buffer would leak. The usage entry has been recorded by then, even if the copy
    // comes back empty.
    try {
        copy.assign(table, table + length);
    } catch (const std::bad_alloc&) {
        copy.clear();
    }
    ReleaseCtsTable(table);
    return copy;
}

std::unique_ptr<CtsTableSource> OpenCtsTables(const char* primary, const char* override,
                                              const ConversionOptions* options) {
    // The pointer keeps the derived type because Open is not part of CtsTableSource. If opening
    // fails, it destroys the source on return.
    auto source = std::unique_ptr<DecoderTableSource>(new (std::nothrow) DecoderTableSource());
    if (source == nullptr || !source->Open(primary, override, options)) return nullptr;
    return source;
}

}  // namespace tvra
