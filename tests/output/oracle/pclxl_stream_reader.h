// A reader of the PCL XL jobs the library writes: the PJL frame, then a
// tokenizer of the binary stream that checks every tag and length, that
// attributes come before their operator and are the operator's own, the
// nesting of session, pages, streams and images, that an image's ReadImage
// blocks add up to its source height, and that embedded data follows only
// ReadImage or ReadStream. Images of PackBits and delta-row data are
// decoded; JPEG data is handed on as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tvra::testing {

struct PclXlImage {
    int32_t cursorY = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    uint32_t destWidth = 0;
    uint32_t destHeight = 0;
    uint32_t pixelBytes = 1;   // by the page's colour space
    uint32_t method = 0;       // of its ReadImage block: 1, 2 or 3
    std::vector<uint8_t> data;  // the embedded bytes
    // Rows of sourceWidth x pixelBytes bytes padded to 4 (not for JPEG).
    std::vector<uint8_t> rows;
    // The object plane sent ahead of the image: lines of the plane width.
    std::vector<uint8_t> objectPlane;
    uint32_t objectPlaneWidth = 0;
    std::vector<size_t> objectRecordSizes;  // of each data record
};

struct PclXlPage {
    uint32_t colorSpace = 0;
    uint32_t mediaSize = 0xFFFF;  // none when a custom size or a name
    uint32_t copies = 0;
    std::vector<PclXlImage> images;
};

struct PclXlJob {
    std::string pjl;  // between the universal exit and the language line
    uint32_t xUnits = 0;
    uint32_t yUnits = 0;
    bool overlay = false;
    std::vector<PclXlPage> pages;
};

// Rows of an image line: its pixels padded to a multiple of 4 bytes.
inline uint32_t PclXlRowBytes(uint32_t width, uint32_t pixelBytes) {
    return (width * pixelBytes + 3) / 4 * 4;
}

std::optional<PclXlJob> ReadPclXlJob(std::span<const uint8_t> stream, std::string& why);

}  // namespace tvra::testing
