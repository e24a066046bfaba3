/*
 * Supplies halftone tables by id and key from the colour-table reader, behind an opener that tests
 * can replace. Opening yields a source that owns its decoder, or null on failure; fetching passes
 * the key on, and destroying the source closes the files.
 */
#include "halftone/halftone_table_source.h"

#include <new>

#include "colour/colour_table_source.h"
#include "colour/cts_decoder.h"
#include "halftone/byte_reader.h"
#include "interface/conversion_options.h"
#include "interface/pipeline_types.h"

namespace tvra {
namespace {

// The colour-table file (or memory image) through the colour-table reader;
// both files are closed when the set-up lets the source go.
class CtsFileTableSource final : public HalftoneTableSource {
public:
    bool Open(const ServiceContext& context) {
        // Without options the image is null with size 0, and only the two paths are handed over.
        const ConversionOptions* options = context.options;
        const uint8_t* image = options != nullptr ? options->externalTable : nullptr;
        const size_t imageSize = options != nullptr ? options->externalTableSize : 0;
        return decoder_.Open(context.ctsPath, image, imageSize, nullptr, context.ucsPath) != 0;
    }
    ~CtsFileTableSource() override {
        decoder_.ClosePrimary();
        decoder_.CloseOverride();
    }

    std::vector<uint8_t> Fetch(int32_t id, const HalftoneKey& key, CtsUsageRecord* usage) override {
        return CopyCtsTable(decoder_, static_cast<uint32_t>(id), key.data(), kTableKeyLength, usage);
    }

private:
    CCTSDecoder decoder_;
};

std::unique_ptr<HalftoneTableSource> OpenCtsFile(const ServiceContext& context) {
    // A failed allocation returns null just like a failed open, so callers have one case to check.
    auto source = std::unique_ptr<CtsFileTableSource>(new (std::nothrow) CtsFileTableSource());
    if (source == nullptr || !source->Open(context)) return nullptr;
    return source;
}

// A plain global without a lock: replace it only while no other thread opens a source.
HalftoneTableSourceOpener g_opener = &OpenCtsFile;

}  // namespace

std::unique_ptr<HalftoneTableSource> OpenHalftoneTableSource(const ServiceContext& context) {
    return g_opener(context);
}

void SetHalftoneTableSourceOpenerForTesting(HalftoneTableSourceOpener opener) {
    g_opener = opener != nullptr ? opener : &OpenCtsFile;
}

}  // namespace tvra
