// The fine-edge service's state: the edge tables of the current conversion,
// fetched from the colour-table file at set-up (or the built-in ones), and a
// white line that stands in for lines a band does not carry.
#pragma once

#include <cstdint>
#include <memory>

#include "interface/creation_options.h"

namespace tvra {

struct ConversionOptions;
struct StageDescriptor;

class CFineEdge {
public:
    CFineEdge() = default;
    CFineEdge(const CFineEdge&) = delete;
    CFineEdge& operator=(const CFineEdge&) = delete;
    virtual ~CFineEdge();

    // Fetches the table that the stage's input and the conversion's output
    // need and decides whether the stage takes part (stage word 0). Returns
    // the extra lines the stage needs above and below a band.
    int32_t LoadEdgeTables(StageDescriptor& stage, ConversionOptions* options, const char* ctsPath,
                           const OptionGroup& slotOptions);

    // Both tables go (also a colour table kept from an earlier conversion).
    int32_t ReleaseTables();
    // Only the colour table goes.
    int32_t ReleaseColorTable();

    const uint8_t* GrayTable() const { return grayTable_; }
    const uint8_t* ColourTable() const { return colourTable_; }

    // A line of at least `bytes` bytes of 255; null when memory is short.
    // Grows only when a band is wider than every earlier one.
    const uint8_t* WhiteLine(int64_t bytes);

private:
    uint8_t* grayBuffer_ = nullptr;    // as fetched from the colour-table file
    uint8_t* colourBuffer_ = nullptr;
    const uint8_t* grayTable_ = nullptr;    // the buffer's table proper, or the built-in one
    const uint8_t* colourTable_ = nullptr;
    std::unique_ptr<uint8_t[]> whiteLine_;
    int64_t whiteBytes_ = 0;
};

}  // namespace tvra
