// Reads an ORBX job back into its records, written from the language's
// description alone: the PJL wrapper, page-start, tagged data, band and
// end-of-page records, with every length and byte sum checked. The judge of
// the ORBX filter tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvra::testing {

struct OrbxBandRecordRead {
    bool longForm = false;
    bool segment = false;   // a later plane of a segmented band record
    int32_t bandNumber = 0;
    int32_t extent = 0;     // width in pixels (plain and multi-part layouts) or row bytes
    int32_t lines = 0;
    int32_t colourId = 0;   // 0 in the plain layout; the component code in the multi-part one
    int32_t code = 0;
    std::vector<uint8_t> data;
};

struct OrbxDataRecordRead {
    bool longForm = false;
    int32_t id = 0;
    int32_t type = 0;
    std::vector<uint8_t> data;
};

// A JBIG header record: the BIH that the band records after it leave out
// (code 0x15), with the number of band records the page held before it.
struct OrbxJbigHeaderRead {
    std::array<uint8_t, 20> bih{};
    size_t bandsBefore = 0;
};

// A packet of the packet stream (emulation 201).
struct OrbxPacketRead {
    int32_t counter = 0;
    int32_t rowBytes = 0;   // of the band last fed
    int32_t lines = 0;
    int32_t colourId = 0;
    int32_t code = 0;
    int32_t position = 0;   // 0 first, 1 later, 2 last
    std::vector<uint8_t> payload;  // padding included (zero bytes)
};

struct OrbxPageRead {
    bool turned = false;
    std::array<uint8_t, 17> pageRecord{};
    std::array<uint8_t, 17> extension{};  // record mode 3: the page extension after the page record
    // What the page record declares, as a printer reads it: the band area
    // (the page less its margins of 50 dots at 300 dpi, at the device
    // resolution, to within the record's 300-dpi rounding), the band height
    // (64 lines at 300 dpi, else 128) and the band count (area over band
    // height, rounded up).
    int32_t bandAreaLines = 0;
    int32_t bandHeight = 0;
    int32_t bandCount = 0;
    std::vector<OrbxBandRecordRead> bands;
    std::vector<OrbxDataRecordRead> dataRecords;
    std::vector<OrbxJbigHeaderRead> jbigHeaders;
    std::vector<OrbxPacketRead> packets;
    int32_t copies = -1;  // from the end-of-page record; -1 while the page is open
};

struct OrbxJobRead {
    std::string pjl;  // between the universal exit and the language line
    std::vector<OrbxPageRead> pages;
};

// recordMode 0 (plain), 1 (segmented), 2 (a record per plane) or 3 (a record
// per byte component, each page record followed by its extension); in the plain
// layout a generation of 0 has lengths without the sum and no sums. A band
// record must lie inside its page's band area (number below the band count,
// lines within the area), take the long form exactly when the page has more
// than 256 bands, and be the page's only record of its band and colour id
// (in the plain layout, which has none, a band's records follow each other).
std::optional<OrbxJobRead> ParseOrbxJob(const std::vector<uint8_t>& stream, int32_t recordMode,
                                        int32_t generation, std::string* error = nullptr);

// A job of the packet stream: page records, packets (header and sub-header
// checked, sums checked, padding to 32 bytes except in a first packet) and
// end-of-page records.
std::optional<OrbxJobRead> ParseOrbxPacketJob(const std::vector<uint8_t>& stream,
                                              std::string* error = nullptr);

// A plane's packet payloads joined, the last packet's zero padding left out.
std::vector<uint8_t> JoinPacketPayloads(const OrbxPageRead& page, int32_t colourId);

}  // namespace tvra::testing
