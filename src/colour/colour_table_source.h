// Where the colour stage's loaders fetch tables from: the colour-table file
// (with its override file) or the driver's memory image, opened once per
// loader through the colour-table reader. Every fetch is recorded in the
// usage record of the conversion options.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tvra {

class CCTSDecoder;
struct ConversionOptions;
struct CtsUsageRecord;

// A copy of the table the decoder finds (empty when there is none or memory
// is short); the decoder's buffer is released at once.
std::vector<uint8_t> CopyCtsTable(CCTSDecoder& decoder, uint32_t id, const uint8_t* key,
                                  int32_t keyLength, CtsUsageRecord* usage);

class ColourTableSource {
public:
    virtual ~ColourTableSource() = default;
    // The payload of the table with the id and key; empty when there is none.
    virtual std::vector<uint8_t> Fetch(uint32_t id, const uint8_t* key, int32_t keyLength) = 0;
};

// The colour-table file with the user-colour-table file as override, or the
// driver's memory image when it holds a valid one; null when neither opens.
std::unique_ptr<ColourTableSource> OpenColourTables(const char* ctsPath, const char* ucsPath,
                                                    ConversionOptions& options);
// The user-colour-table file alone, or the driver's memory image.
std::unique_ptr<ColourTableSource> OpenUserColourTables(const char* ucsPath,
                                                        ConversionOptions& options);

}  // namespace tvra
